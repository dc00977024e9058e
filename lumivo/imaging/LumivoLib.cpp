#include "LumivoLib.h"

#include "LumivoTavex.h"
#include "PathMatch.h"
#include "PlatformFiles.h"

namespace {

struct IMAGEFORMAT {
  const char* lpszExtension;
  int iFormat;
};
const IMAGEFORMAT kImageFormats[] = {
    {"bmp", 1},  {"gif", 2},  {"jpg", 3},  {"jpeg", 3}, {"png", 4},  {"ico", 5},
    {"tiff", 6}, {"tif", 6},  {"tga", 7},  {"pcx", 8},  {"wbmp", 9}, {"wmf", 10},
    {"emf", 10}, {"jp2", 11}, {"j2k", 11}, {"jpc", 12}, {"j2c", 12}, {"pgx", 13},
    {"pnm", 14}, {"pgm", 14}, {"ppm", 14}, {"ras", 15},
};

}  // namespace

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

int GetImageFormat(String sExtension) {
  sExtension.lower();
  for (const IMAGEFORMAT& format : kImageFormats)
    if (sExtension.compare(format.lpszExtension) == 0) return format.iFormat;
  return 0;
}
