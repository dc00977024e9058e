// Paths compared as the file system compares them, and files kept to one
// holder at a time: a conversion holds the paths it reads and writes, so
// that two conversions of the same files (in one program or in several)
// never work on one file at the same time.
//
// Paths are 8-bit strings in the system's ANSI code page.
#pragma once

#include <string>
#include <vector>

namespace platform {

// A text that is the same for two paths exactly when the file system takes
// them for one entry: the full path (relative paths completed from the
// current folder), on Windows with its separators made backslashes and its
// letters folded to one case. Links and short names are not followed.
std::string PathKey(const char* lpszPath);

// Whether two paths name one entry, as PathKey tells.
inline bool SamePath(const char* lpszPath, const char* lpszOther) {
  return PathKey(lpszPath) == PathKey(lpszOther);
}

// Holds a set of paths, for every process of the user's session on
// Windows (a named mutex per path, named from its PathKey; one a process
// left without releasing, ended or killed, counts as free), for the
// process elsewhere. The paths are taken in one order whatever order they
// are given in, so that two holders of overlapping sets cannot wait for
// each other for good. Released by the thread that acquired them, at the
// latest when the object goes.
class PathLock {
 public:
  PathLock() = default;
  ~PathLock() { Release(); }
  PathLock(const PathLock&) = delete;
  PathLock& operator=(const PathLock&) = delete;

  // Waits until nobody else holds any of the paths, then holds them all
  // (releasing what it held before). False, holding nothing, when the
  // system cannot give a lock.
  bool Acquire(const std::vector<std::string>& vPaths);
  void Release();

 private:
#ifdef _WIN32
  std::vector<void*> m_vHandles;
#else
  std::vector<std::string> m_vKeys;
#endif
};

}  // namespace platform
