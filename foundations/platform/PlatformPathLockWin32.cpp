// Path keys and path locks with the Win32 API: full paths folded to upper
// case, named mutexes in the session's namespace.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform.h"
#include "PlatformFiles.h"
#include "PlatformPathLock.h"

namespace platform {

namespace {

// The mutex of a path: one name per key, short whatever the path's length.
std::string MutexName(const std::string& sKey) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : sKey) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char szName[64];
  std::snprintf(szName, sizeof szName, "Local\\Vantoro.PathLock.%016llx",
                static_cast<unsigned long long>(hash));
  return szName;
}

}  // namespace

std::string PathKey(const char* lpszPath) {
  if (!lpszPath || !*lpszPath) return std::string();
  std::string sFull = FullPathName(lpszPath);
  std::replace(sFull.begin(), sFull.end(), '/', '\\');
  // Folded as wide characters: the system's own case mapping of every
  // letter, as the file system ignores case.
  std::wstring sWide;
  if (!Utf8ToWide(sFull.c_str(), sWide) || sWide.empty()) return sFull;
  CharUpperBuffW(&sWide[0], static_cast<DWORD>(sWide.size()));
  std::string sKey;
  return WideToUtf8(sWide.c_str(), sKey) ? sKey : sFull;
}

bool PathLock::Acquire(const std::vector<std::string>& vPaths) {
  Release();
  std::vector<std::string> vNames;
  for (const std::string& sPath : vPaths) vNames.push_back(MutexName(PathKey(sPath.c_str())));
  std::sort(vNames.begin(), vNames.end());
  vNames.erase(std::unique(vNames.begin(), vNames.end()), vNames.end());
  for (const std::string& sName : vNames) {
    HANDLE hMutex = CreateMutexA(nullptr, FALSE, sName.c_str());
    if (!hMutex) {
      Release();
      return false;
    }
    // A holder that ended without releasing leaves the mutex abandoned:
    // it is ours then, as a free one.
    const DWORD dwWait = WaitForSingleObject(hMutex, INFINITE);
    if (dwWait != WAIT_OBJECT_0 && dwWait != WAIT_ABANDONED) {
      const DWORD dwError = GetLastError();
      CloseHandle(hMutex);
      Release();
      SetLastError(dwError);
      return false;
    }
    m_vHandles.push_back(hMutex);
  }
  return true;
}

void PathLock::Release() {
  for (auto it = m_vHandles.rbegin(); it != m_vHandles.rend(); ++it) {
    ReleaseMutex(*it);
    CloseHandle(*it);
  }
  m_vHandles.clear();
}

}  // namespace platform
