#include "LumivoLib.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "ConsoleTrace.h"
#include "CxImage.h"
#include "LumivoLang.h"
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

bool FillMenuActionInfo(MENUACTIONINFO* lpMenuActionInfo) {
  CHECK_RETURN(lpMenuActionInfo && StorageIsReady(), false);
  MENUACTIONINFO& info = *lpMenuActionInfo;
  info.iQuality = StInt(RootStorage, "JPEGQuality");
  info.bWorkWithCopy = StBool(ProfileStorage, "WorkWithCopy");
  info.bDoBackup = StBool(ProfileStorage, "WorkWithCopyDoBackup");
  info.sPrefix = StString(ProfileStorage, "WorkWithCopyPrefix");
  info.sSuffix = StString(ProfileStorage, "WorkWithCopySuffix");
  info.bResize = 0;
  info.iWidth = info.iHeight = 0;
  if (info.bWorkWithCopy && info.sPrefix.empty() && info.sSuffix.empty()) {
    CONSOLETRACE_FAILED("!(sPrefix.length() || sSuffix.length())");
    ShowError(nullptr, kTextNeedPrefixOrSuffix);
    return false;
  }
  // A copy's name stays a plain name beside its source.
  if (info.bWorkWithCopy && (!IsCopyNamePart(info.sPrefix) || !IsCopyNamePart(info.sSuffix))) {
    CONSOLETRACE_FAILED("!(IsCopyNamePart(sPrefix) && IsCopyNamePart(sSuffix))");
    ShowError(nullptr, kTextBadPrefixOrSuffix);
    return false;
  }
  // Rotations never take the profile's values.
  TavexData* lpProfiles = TavexGet(RootStorage, "ProfilesList");
  if (info.iAngle != 0 || !lpProfiles || lpProfiles->GetSubType() != TAVEXSUBTYPELIST) return true;
  TavexDataList* lpList = static_cast<TavexDataList*>(lpProfiles);
  const int iRow = lpList->GetItemIndex(static_cast<unsigned long>(
      static_cast<unsigned int>(StInt(ProfileStorage, "ProfileReference"))));
  if (iRow < 0 || iRow >= lpList->GetNbItems()) return true;
  info.iQuality = lpList->GetItem(iRow, "ProfileQuality").toi();
  info.bResize = lpList->GetItem(iRow, "ProfileResize").toi() != 0;
  info.iWidth = lpList->GetItem(iRow, "ProfileWidth").toi();
  info.iHeight = lpList->GetItem(iRow, "ProfileHeight").toi();
  return true;
}

SIZE CompleteSize(SIZE source, int iWidth, int iHeight) {
  SIZE result = {iWidth, iHeight};
  // Unsigned arithmetic, as wide as the largest sides need.
  const unsigned long long ullWidth = static_cast<unsigned int>(source.cx);
  const unsigned long long ullHeight = static_cast<unsigned int>(source.cy);
  if (iWidth != 0 && iHeight != 0) return result;
  if (iWidth == 0 && iHeight != 0) {
    result.cx = ullHeight
                    ? static_cast<LONG>(ullWidth * static_cast<unsigned int>(iHeight) / ullHeight)
                    : 0;
  } else if (iWidth != 0) {
    result.cy =
        ullWidth ? static_cast<LONG>(ullHeight * static_cast<unsigned int>(iWidth) / ullWidth) : 0;
  }
  return result;
}

SIZE FitInSize(SIZE size, WORD wMaxWidth, WORD wMaxHeight) {
  // 64-bit products: the 32-bit ones of large sides would overflow.
  long long llWidth = size.cx, llHeight = size.cy;
  if (llWidth > wMaxWidth) {
    llHeight = wMaxWidth * llHeight / llWidth;
    llWidth = wMaxWidth;
  }
  if (llHeight > wMaxHeight) {
    llWidth = wMaxHeight * llWidth / llHeight;
    llHeight = wMaxHeight;
  }
  return {static_cast<LONG>(llWidth), static_cast<LONG>(llHeight)};
}

namespace {

#ifdef _WIN32
const char kSeparators[] = "\\/";
#else
const char kSeparators[] = "/";
#endif

// A file path cut into its folder (with its separator, empty for a bare
// name), its base name and its extension (after the last '.' of the name;
// a name without one has it all as base name and no extension).
struct PATHPARTS {
  String sFolder;
  String sBase;
  String sExtension;
  bool bDot = false;
};

PATHPARTS SplitFilePath(const String& sPath) {
  PATHPARTS parts;
  const String::size_type nSeparator = sPath.find_last_of(kSeparators);
  const String::size_type nName = nSeparator == String::npos ? 0 : nSeparator + 1;
  parts.sFolder = sPath.substr(0, nName);
  const String sName = sPath.substr(nName);
  parts.bDot = sName.rsplit('.', parts.sBase, parts.sExtension);
  if (!parts.bDot) parts.sBase = sName;
  return parts;
}

// The output path of a source under the request's naming rules.
String OutputPath(const PATHPARTS& parts, const MENUACTIONINFO& info) {
  String sOutput = parts.sFolder;
  if (info.bWorkWithCopy) sOutput += info.sPrefix;
  sOutput += parts.sBase;
  if (info.bWorkWithCopy) sOutput += info.sSuffix;
  if (info.iAngle != 0) {
    // The source's own extension, letters as written; none when it had none.
    if (parts.bDot) sOutput += "." + parts.sExtension;
  } else {
    sOutput += info.bExtract ? ".bmp" : ".jpg";
  }
  return sOutput;
}

// Loads the source for the request: a resampling lets a JPEG decode at the
// reduced size it still needs. Null when it is no picture (or memory ran
// out); the whole picture's size in `source`.
std::unique_ptr<CxImage> LoadSource(const String& sPath, DWORD dwFormat, const MENUACTIONINFO& info,
                                    CXIMAGESOURCEINFO& source) {
  const bool bResample =
      info.iAngle == 0 && info.bResize && (info.iWidth != 0 || info.iHeight != 0);
  std::unique_ptr<CxImage> image;
  if (bResample) {
    image.reset(new (std::nothrow) CxImage());
    const DWORD dwWidth = info.iWidth > 0 ? static_cast<DWORD>(info.iWidth) : 0;
    const DWORD dwHeight = info.iHeight > 0 ? static_cast<DWORD>(info.iHeight) : 0;
    if (image) image->LoadReduced(sPath.c_str(), dwFormat, dwWidth, dwHeight, &source);
  } else {
    image.reset(new (std::nothrow) CxImage(sPath.c_str(), dwFormat));
    if (image) source = {image->GetWidth(), image->GetHeight(), image->GetBpp()};
  }
  if (!image || !image->IsValid()) image.reset();
  return image;
}

// Transforms and saves the picture as the request says; the save's result.
bool TransformAndSave(CxImage& image, const CXIMAGESOURCEINFO& source, const String& sOutput,
                      DWORD dwSourceFormat, const MENUACTIONINFO& info) {
  if (info.iAngle != 0) {
    if (!image.Rotate2(static_cast<float>(info.iAngle))) return false;
    return image.Save(sOutput.c_str(), dwSourceFormat);
  }
  if (info.bResize) {
    const SIZE size =
        CompleteSize({static_cast<LONG>(source.dwWidth), static_cast<LONG>(source.dwHeight)},
                     info.iWidth, info.iHeight);
    // A size the library refuses (both sides 0) leaves the picture as it is.
    if (size.cx > 0 && size.cy > 0 &&
        (static_cast<DWORD>(size.cx) != image.GetWidth() ||
         static_cast<DWORD>(size.cy) != image.GetHeight()))
      image.Resample2(size.cx, size.cy, CxImage::IM_BICUBIC, CxImage::OM_REPEAT);
  }
  if (info.bExtract) return image.Save(sOutput.c_str(), CXIMAGE_FORMAT_BMP);
  image.IncreaseBpp(24);
  image.SetJpegQuality(static_cast<BYTE>(std::min(std::max(info.iQuality, 0), 100)));
  return image.Save(sOutput.c_str(), CXIMAGE_FORMAT_JPG);
}

}  // namespace

int ReduceFile(LUMIVOWINDOW hOwner, const String& sPath, const MENUACTIONINFO* lpMenuActionInfo) {
  CHECK_RETURN(lpMenuActionInfo, 0);
  const MENUACTIONINFO& info = *lpMenuActionInfo;
  const String sBackup = sPath + ".bak";
  const PATHPARTS parts = SplitFilePath(sPath);
  const DWORD dwFormat = static_cast<DWORD>(GetImageFormat(parts.sExtension));
  int iResult = 0;
  for (;;) {
    String sMessage;
    {
      CXIMAGESOURCEINFO source = {};
      const std::unique_ptr<CxImage> image = LoadSource(sPath, dwFormat, info, source);
      if (!image) {
        sMessage = LangFormat(kTextCantRead, sPath.c_str());
      } else {
        // Overwrite mode: the source steps aside under its backup name (the
        // picture is in memory); it comes back when the new file cannot be
        // written, so that a retry finds it and an ignore leaves it whole.
        bool bMoved = false;
        if (!info.bWorkWithCopy) {
          platform::RemoveFile(sBackup.c_str());
          bMoved = platform::MoveEntry(sPath.c_str(), sBackup.c_str());
        }
        const String sOutput = OutputPath(parts, info);
        if (!info.bWorkWithCopy && info.bDoBackup && !bMoved) {
          // Without its backup the source would be lost under the new file.
          sMessage = LangFormat(kTextCantWrite, sBackup.c_str());
        } else if (TransformAndSave(*image, source, sOutput, dwFormat, info)) {
          iResult = 1;
          if (!info.bWorkWithCopy && !info.bDoBackup) platform::RemoveFile(sBackup.c_str());
        } else {
          if (bMoved) platform::MoveEntry(sBackup.c_str(), sPath.c_str());
          sMessage = LangFormat(kTextCantWrite, sOutput.c_str());
        }
      }
    }
    if (sMessage.empty()) break;
    const int iAnswer = AskAbortRetryIgnore(hOwner, sMessage);
    if (iAnswer == LUMIVOANSWER_RETRY) continue;
    iResult = iAnswer == LUMIVOANSWER_IGNORE ? 1 : 0;
    break;
  }
  String sTrace;
  sTrace.format("ReduceFile(%s)==%d", sPath.c_str(), iResult);
  TraceLog(sTrace.c_str());
  return iResult;
}

int CollectFolderFiles(LUMIVOWINDOW hOwner, const String& sFolder, std::vector<String>& vFiles) {
  String sFolderText = sFolder;
  if (sFolderText.empty() || !std::strchr(kSeparators, sFolderText.back()))
    sFolderText += platform::kPathSeparator;
  std::vector<std::string> vNames;
  while (!platform::ListFolder(sFolderText.c_str(), vNames)) {
    const int iAnswer =
        AskAbortRetryIgnore(hOwner, LangFormat(kTextCantParseFolder, (sFolderText + "*").c_str()));
    if (iAnswer != LUMIVOANSWER_RETRY) return iAnswer == LUMIVOANSWER_IGNORE ? 1 : 0;
  }
  for (const std::string& sName : vNames) {
    String sEntry = sFolderText + sName;
    const unsigned long ulAttributes = platform::FileAttributes(sEntry.c_str());
    if (ulAttributes != platform::kInvalidFileAttributes &&
        (ulAttributes & platform::kFileAttributeDirectory)) {
      if (!CollectFolderFiles(hOwner, sEntry, vFiles)) return 0;
    } else {
      vFiles.push_back(std::move(sEntry));
    }
  }
  return 1;
}

int ReduceFolder(LUMIVOWINDOW hOwner, const String& sFolder,
                 const MENUACTIONINFO* lpMenuActionInfo) {
  CHECK_RETURN(lpMenuActionInfo, 0);
  // The whole tree is listed before anything is written into it.
  std::vector<String> vFiles;
  if (!CollectFolderFiles(hOwner, sFolder, vFiles)) return 0;
  for (const String& sFile : vFiles)
    if (!ReduceFile(hOwner, sFile, lpMenuActionInfo)) return 0;
  return 1;
}
