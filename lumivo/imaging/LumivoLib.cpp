#include "LumivoLib.h"

#include "LumivoTavex.h"
#include "PathMatch.h"
#include "PlatformFiles.h"

int GetFileType(const char* lpszPath) {
  if (!lpszPath) return LUMIVOTYPE_NONE;
  const unsigned long ulAttributes = platform::FileAttributes(lpszPath);
  // The failure value has every flag set, the folder flag included: it is
  // no folder.
  if (ulAttributes == platform::kInvalidFileAttributes) return LUMIVOTYPE_NONE;
  if (ulAttributes & platform::kFileAttributeDirectory) return LUMIVOTYPE_FOLDER;
  for (const TYPEEXTENSIONINFO& info : TypeExtensionInfos)
    if (PathMatchesSpec(lpszPath, info.sExtension.c_str())) return info.iType;
  return LUMIVOTYPE_NONE;
}

int GetSelectionType(const std::vector<String>& vPaths) {
  if (vPaths.empty()) return LUMIVOTYPE_NONE;
  const int iFirst = GetFileType(vPaths.front().c_str());
  if (iFirst == LUMIVOTYPE_NONE) return LUMIVOTYPE_NONE;
  for (std::size_t i = 1; i < vPaths.size(); ++i)
    if (GetFileType(vPaths[i].c_str()) != iFirst) return LUMIVOTYPE_NONE;
  return iFirst;
}
