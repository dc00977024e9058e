#include "PathMatch.h"

#include <cstring>

#include "CaseFold.h"

namespace {

bool SameLetter(char a, char b) { return casefold::Upper(a) == casefold::Upper(b); }

// One pattern, from lpszPattern up to lpszEnd, against the whole path. A
// star that fails is retried one character further; only the last star
// needs retrying, as any earlier one could only take more of what the last
// one already covers.
bool MatchOne(const char* lpszPath, const char* lpszPattern, const char* lpszEnd) {
  const char* lpStar = nullptr;      // just after the last star met
  const char* lpStarPath = nullptr;  // where that star's run ends for now
  while (*lpszPath) {
    if (lpszPattern < lpszEnd && *lpszPattern == '*') {
      lpStar = ++lpszPattern;
      lpStarPath = lpszPath;
    } else if (lpszPattern < lpszEnd &&
               (*lpszPattern == '?' || SameLetter(*lpszPattern, *lpszPath))) {
      ++lpszPattern;
      ++lpszPath;
    } else if (lpStar) {
      lpszPattern = lpStar;
      lpszPath = ++lpStarPath;
    } else {
      return false;
    }
  }
  while (lpszPattern < lpszEnd && *lpszPattern == '*') ++lpszPattern;
  return lpszPattern == lpszEnd;
}

}  // namespace

bool PathMatchesSpec(const char* lpszPath, const char* lpszSpec) {
  if (!lpszPath || !lpszSpec) return false;
  if (std::strcmp(lpszSpec, "*.*") == 0) return true;
  const char* lpszPattern = lpszSpec;
  while (*lpszPattern) {
    while (*lpszPattern == ' ') ++lpszPattern;
    const char* lpszEnd = lpszPattern;
    while (*lpszEnd && *lpszEnd != ';') ++lpszEnd;
    if (MatchOne(lpszPath, lpszPattern, lpszEnd)) return true;
    lpszPattern = *lpszEnd == ';' ? lpszEnd + 1 : lpszEnd;
  }
  return false;
}
