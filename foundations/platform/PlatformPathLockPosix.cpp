// Path keys and path locks outside Windows: full paths as they are written
// (the file system tells letter cases apart), a lock table of the process.
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "PlatformPathLock.h"

namespace platform {

namespace {

struct LockTable {
  std::mutex mutex;
  std::condition_variable released;
  std::set<std::string> held;
};

LockTable& Table() {
  static LockTable table;
  return table;
}

}  // namespace

std::string PathKey(const char* lpszPath) {
  if (!lpszPath || !*lpszPath) return std::string();
  std::string sPath(lpszPath);
  if (sPath[0] != '/') {
    std::string sFolder(4096, '\0');
    if (::getcwd(&sFolder[0], sFolder.size())) {
      sFolder.resize(sFolder.find('\0'));
      sPath = sFolder + "/" + sPath;
    }
  }
  // The full path as the system would write it: no "." or empty parts,
  // ".." taking the part before it away.
  std::vector<std::string> vParts;
  std::string::size_type nStart = 0;
  while (nStart <= sPath.size()) {
    std::string::size_type nEnd = sPath.find('/', nStart);
    if (nEnd == std::string::npos) nEnd = sPath.size();
    const std::string sPart = sPath.substr(nStart, nEnd - nStart);
    if (sPart == "..") {
      if (!vParts.empty()) vParts.pop_back();
    } else if (!sPart.empty() && sPart != ".") {
      vParts.push_back(sPart);
    }
    nStart = nEnd + 1;
  }
  std::string sKey;
  for (const std::string& sPart : vParts) sKey += "/" + sPart;
  return sKey.empty() ? "/" : sKey;
}

bool PathLock::Acquire(const std::vector<std::string>& vPaths) {
  Release();
  std::vector<std::string> vKeys;
  for (const std::string& sPath : vPaths) vKeys.push_back(PathKey(sPath.c_str()));
  std::sort(vKeys.begin(), vKeys.end());
  vKeys.erase(std::unique(vKeys.begin(), vKeys.end()), vKeys.end());
  LockTable& table = Table();
  std::unique_lock<std::mutex> lock(table.mutex);
  for (const std::string& sKey : vKeys) {
    table.released.wait(lock, [&] { return table.held.count(sKey) == 0; });
    table.held.insert(sKey);
    m_vKeys.push_back(sKey);
  }
  return true;
}

void PathLock::Release() {
  if (m_vKeys.empty()) return;
  LockTable& table = Table();
  {
    std::lock_guard<std::mutex> lock(table.mutex);
    for (const std::string& sKey : m_vKeys) table.held.erase(sKey);
  }
  m_vKeys.clear();
  table.released.notify_all();
}

}  // namespace platform
