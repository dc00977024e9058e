// The reference of the one-pass replacement: at each position of the text,
// an occurrence of the search text (exact case, or ignoring letter case in
// the Western code page) is replaced and the scan goes on behind it;
// otherwise the byte is kept.
#pragma once

#include <cstddef>
#include <string>

#include "CaseFold.h"

namespace testsupport {

inline std::string PlainReplace(const std::string& text, const std::string& find,
                                const std::string& with, bool bIgnoreCase, long long& count) {
  std::string out;
  count = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    bool bHit = text.size() - at >= find.size();
    for (std::size_t k = 0; bHit && k < find.size(); ++k)
      bHit = bIgnoreCase ? casefold::Lower(text[at + k]) == casefold::Lower(find[k])
                         : text[at + k] == find[k];
    if (bHit) {
      out += with;
      at += find.size();
      ++count;
    } else {
      out += text[at++];
    }
  }
  return out;
}

}  // namespace testsupport
