#include "LumivoLib.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <new>

#include "ConsoleTrace.h"
#include "CxImage.h"
#include "ImageFormatCodecs.h"
#include "ImageJpegTransform.h"
#include "LumivoLang.h"
#include "LumivoTavex.h"
#include "MemoryBudget.h"
#include "PathMatch.h"
#include "PlatformFiles.h"
#include "PlatformPathLock.h"

namespace {

// The type of the path by one table, whatever replaces it meanwhile.
int FileTypeBy(const TypeExtensionTable::Rows& rows, const char* lpszPath) {
  if (!lpszPath) return LUMIVOTYPE_NONE;
  const unsigned long ulAttributes = platform::FileAttributes(lpszPath);
  // The failure value has every flag set, the folder flag included: it is
  // no folder.
  if (ulAttributes == platform::kInvalidFileAttributes) return LUMIVOTYPE_NONE;
  if (ulAttributes & platform::kFileAttributeDirectory) return LUMIVOTYPE_FOLDER;
  for (const TYPEEXTENSIONINFO& info : rows)
    if (PathMatchesSpec(lpszPath, info.sExtension.c_str())) return info.iType;
  return LUMIVOTYPE_NONE;
}

}  // namespace

int GetFileType(const char* lpszPath) { return FileTypeBy(*TypeExtensionInfos.Get(), lpszPath); }

int GetFileTypeOfName(const char* lpszPath) {
  if (!lpszPath) return LUMIVOTYPE_NONE;
  for (const TYPEEXTENSIONINFO& info : *TypeExtensionInfos.Get())
    if (PathMatchesSpec(lpszPath, info.sExtension.c_str())) return info.iType;
  return LUMIVOTYPE_NONE;
}

int GetSelectionType(const std::vector<String>& vPaths) {
  if (vPaths.empty()) return LUMIVOTYPE_NONE;
  // One table for the whole selection.
  const std::shared_ptr<const TypeExtensionTable::Rows> lpRows = TypeExtensionInfos.Get();
  const int iFirst = FileTypeBy(*lpRows, vPaths.front().c_str());
  if (iFirst == LUMIVOTYPE_NONE) return LUMIVOTYPE_NONE;
  for (std::size_t i = 1; i < vPaths.size(); ++i)
    if (FileTypeBy(*lpRows, vPaths[i].c_str()) != iFirst) return LUMIVOTYPE_NONE;
  return iFirst;
}

namespace {

// A number read as its item allows: a settings file may hold any number,
// which reads as the nearest bound of the item's own range.
int WithinItemRange(TavexData* lpItem, int iValue) {
  int iMin = 0, iMax = 0;
  if (!TavexGetIntBounds(lpItem, iMin, iMax)) return iValue;
  return std::min(std::max(iValue, iMin), iMax);
}

int RowInt(TavexDataList* lpList, int iRow, const char* lpszCode) {
  return WithinItemRange(TavexGet(lpList->GetStorage(iRow), lpszCode),
                         lpList->GetItem(iRow, lpszCode).toi());
}

}  // namespace

bool FillMenuActionInfo(MENUACTIONINFO* lpMenuActionInfo) {
  CHECK_RETURN(lpMenuActionInfo && StorageIsReady(), false);
  MENUACTIONINFO& info = *lpMenuActionInfo;
  info.iQuality =
      WithinItemRange(TavexGet(RootStorage, "JPEGQuality"), StInt(RootStorage, "JPEGQuality"));
  info.bWorkWithCopy = StBool(ProfileStorage, "WorkWithCopy");
  info.bDoBackup = StBool(ProfileStorage, "WorkWithCopyDoBackup");
  info.sPrefix = StString(ProfileStorage, "WorkWithCopyPrefix");
  info.sSuffix = StString(ProfileStorage, "WorkWithCopySuffix");
  info.bResize = 0;
  info.iWidth = info.iHeight = 0;
  info.iFit = PROFILEFIT_STRETCH;
  info.bStripMetadata = 0;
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
  info.iQuality = RowInt(lpList, iRow, "ProfileQuality");
  info.bResize = lpList->GetItem(iRow, "ProfileResize").toi() != 0;
  info.iWidth = RowInt(lpList, iRow, "ProfileWidth");
  info.iHeight = RowInt(lpList, iRow, "ProfileHeight");
  info.iFit = lpList->GetItem(iRow, "ProfileFit").toi();
  info.bStripMetadata = lpList->GetItem(iRow, "ProfileStripMetadata").toi() != 0;
  return true;
}

SIZE CompleteSize(SIZE source, int iWidth, int iHeight) {
  // The source's sides are unsigned; every product fits in 64 bits, and a
  // result beyond the 32-bit range saturates.
  const long long llWidth = static_cast<unsigned int>(source.cx);
  const long long llHeight = static_cast<unsigned int>(source.cy);
  long long llResultWidth = iWidth, llResultHeight = iHeight;
  if (iWidth == 0 && iHeight != 0)
    llResultWidth = llHeight ? llWidth * iHeight / llHeight : 0;
  else if (iWidth != 0 && iHeight == 0)
    llResultHeight = llWidth ? llHeight * iWidth / llWidth : 0;
  const long long llMax = 2147483647LL, llMin = -llMax - 1;
  return {static_cast<LONG>(std::min(std::max(llResultWidth, llMin), llMax)),
          static_cast<LONG>(std::min(std::max(llResultHeight, llMin), llMax))};
}

SIZE ProfileSize(SIZE source, int iWidth, int iHeight, int iFit) {
  const long long llWidth = static_cast<unsigned int>(source.cx);
  const long long llHeight = static_cast<unsigned int>(source.cy);
  if ((iFit != PROFILEFIT_FIT && iFit != PROFILEFIT_FILL) || iWidth <= 0 || iHeight <= 0 ||
      llWidth == 0 || llHeight == 0)
    return CompleteSize(source, iWidth, iHeight);
  if (iFit == PROFILEFIT_FIT && llWidth <= iWidth && llHeight <= iHeight) return source;
  // The side the box limits: the width when the picture is the wider
  // (fit), the other one to fill; the other side in proportion, rounded.
  const bool bWider = llWidth * iHeight >= llHeight * iWidth;
  long long llResultWidth = iWidth, llResultHeight = iHeight;
  if (bWider == (iFit == PROFILEFIT_FIT))
    llResultHeight = std::max(1LL, (2 * llHeight * iWidth + llWidth) / (2 * llWidth));
  else
    llResultWidth = std::max(1LL, (2 * llWidth * iHeight + llHeight) / (2 * llHeight));
  const long long llMax = 2147483647LL;
  return {static_cast<LONG>(std::min(llResultWidth, llMax)),
          static_cast<LONG>(std::min(llResultHeight, llMax))};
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
    // The source's own extension, letters as written (none when it had
    // none), unless the rotation writes another format.
    const DWORD dwFormat = static_cast<DWORD>(GetImageFormat(parts.sExtension));
    const DWORD dwOutput = RotationOutputFormat(dwFormat);
    if (dwOutput != dwFormat)
      sOutput += dwOutput == CXIMAGE_FORMAT_PNG ? ".png" : ".jpg";
    else if (parts.bDot)
      sOutput += "." + parts.sExtension;
  } else {
    sOutput += info.bExtract ? ".bmp" : ".jpg";
  }
  return sOutput;
}

// Whether the request resamples the picture, and to what size.
bool Resamples(const MENUACTIONINFO& info) {
  return info.iAngle == 0 && info.bResize && (info.iWidth != 0 || info.iHeight != 0);
}

SIZE ResampledSize(const CXIMAGESOURCEINFO& source, const MENUACTIONINFO& info) {
  return ProfileSize({static_cast<LONG>(source.dwWidth), static_cast<LONG>(source.dwHeight)},
                     info.iWidth, info.iHeight, info.iFit);
}

// Whether the resampled size is the profile's own, whatever the picture.
bool TakesTheBox(const MENUACTIONINFO& info) {
  return info.iWidth != 0 && info.iHeight != 0 && info.iFit != PROFILEFIT_FIT &&
         info.iFit != PROFILEFIT_FILL;
}

// Whether a picture resampled to that size is then cut to the box.
bool CropsToTheBox(const SIZE& size, const MENUACTIONINFO& info) {
  return info.iFit == PROFILEFIT_FILL && info.iWidth > 0 && info.iHeight > 0 &&
         (size.cx != info.iWidth || size.cy != info.iHeight);
}

// Loads the source for the request: resampled as it loads when the picture
// will be resampled to a size the image layer accepts (a JPEG then decodes
// at a reduced size, its rows going straight into the resampler). Null
// when it is no picture (or memory ran out); the whole picture's size in
// `source`.
std::unique_ptr<CxImage> LoadSource(const String& sPath, DWORD dwFormat, const MENUACTIONINFO& info,
                                    CXIMAGESOURCEINFO& source) {
  SIZE target = {0, 0};
  if (Resamples(info)) {
    // With one side 0, or a box the proportions are kept in, the target
    // follows the picture's proportions: its header gives them.
    CXIMAGESOURCEINFO header = {};
    if (TakesTheBox(info) || CxImage::ReadInfo(sPath.c_str(), dwFormat, header))
      target = ResampledSize(header, info);
  }
  std::unique_ptr<CxImage> image;
  if (CxImage::AcceptsSize(target.cx, target.cy)) {
    image.reset(new (std::nothrow) CxImage());
    if (image)
      image->LoadResampled(sPath.c_str(), dwFormat, static_cast<DWORD>(target.cx),
                           static_cast<DWORD>(target.cy), &source);
  } else {
    image.reset(new (std::nothrow) CxImage(sPath.c_str(), dwFormat));
    if (image) source = {image->GetWidth(), image->GetHeight(), image->GetBpp()};
  }
  if (!image || !image->IsValid()) image.reset();
  return image;
}

// Rotates or resamples the picture as the request says and readies it for
// its format. False when that cannot be done, a size the image layer
// refuses included: a picture is never written at a size nobody asked for.
bool Transform(CxImage& image, const CXIMAGESOURCEINFO& source, const MENUACTIONINFO& info) {
  if (info.iAngle != 0) return image.Rotate2(static_cast<float>(info.iAngle));
  if (Resamples(info)) {
    const SIZE size = ResampledSize(source, info);
    if (!CxImage::AcceptsSize(size.cx, size.cy)) return false;
    if ((static_cast<DWORD>(size.cx) != image.GetWidth() ||
         static_cast<DWORD>(size.cy) != image.GetHeight()) &&
        !image.Resample2(size.cx, size.cy, CxImage::IM_BICUBIC, CxImage::OM_REPEAT))
      return false;
    if (CropsToTheBox(size, info) &&
        !image.Crop((size.cx - info.iWidth) / 2, (size.cy - info.iHeight) / 2, info.iWidth,
                    info.iHeight))
      return false;
  }
  if (!info.bExtract) {
    image.IncreaseBpp(24);
    image.SetJpegQuality(static_cast<BYTE>(std::min(std::max(info.iQuality, 0), 100)));
    if (info.bStripMetadata) image.DropMetadata();
  }
  return true;
}

// The format the output is written in.
DWORD OutputFormat(DWORD dwSourceFormat, const MENUACTIONINFO& info) {
  if (info.iAngle != 0) return RotationOutputFormat(dwSourceFormat);
  return info.bExtract ? CXIMAGE_FORMAT_BMP : CXIMAGE_FORMAT_JPG;
}

// What a conversion writes at the output's path once the paths it takes
// are known to be free: a loaded picture, transformed and encoded then, or
// the bytes of a file made already.
class Output {
 public:
  virtual ~Output() = default;
  // Readies what is written; false when it cannot be.
  virtual bool Make() = 0;
  virtual bool Save(const String& sPath, DWORD dwFormat) = 0;
  virtual bool SaveBeside(const String& sPath, DWORD dwFormat, platform::FileReplacement& file) = 0;
};

class ImageOutput final : public Output {
 public:
  // iJpegQuality: the quality a JPEG is written at instead of the
  // request's, 0 for the request's.
  ImageOutput(CxImage& image, const CXIMAGESOURCEINFO& source, const MENUACTIONINFO& info,
              int iJpegQuality = 0)
      : m_image(image), m_source(source), m_info(info), m_iJpegQuality(iJpegQuality) {}
  bool Make() override {
    if (!Transform(m_image, m_source, m_info)) return false;
    if (m_iJpegQuality > 0) m_image.SetJpegQuality(static_cast<BYTE>(m_iJpegQuality));
    return true;
  }
  bool Save(const String& sPath, DWORD dwFormat) override {
    return m_image.Save(sPath.c_str(), dwFormat);
  }
  bool SaveBeside(const String& sPath, DWORD dwFormat, platform::FileReplacement& file) override {
    return m_image.SaveBeside(sPath.c_str(), dwFormat, file);
  }

 private:
  CxImage& m_image;
  const CXIMAGESOURCEINFO& m_source;
  const MENUACTIONINFO& m_info;
  int m_iJpegQuality;
};

class BytesOutput final : public Output {
 public:
  explicit BytesOutput(std::vector<unsigned char>&& bytes) : m_bytes(std::move(bytes)) {}
  bool Make() override { return !m_bytes.empty(); }
  bool Save(const String& sPath, DWORD) override {
    return platform::WriteFileAtomically(sPath.c_str(), Data(), m_bytes.size());
  }
  bool SaveBeside(const String& sPath, DWORD, platform::FileReplacement& file) override {
    file.Discard();
    return file.Begin(sPath.c_str()) && file.Write(Data(), m_bytes.size());
  }

 private:
  const char* Data() const { return reinterpret_cast<const char*>(m_bytes.data()); }
  std::vector<unsigned char> m_bytes;
};

bool Exists(const String& sPath) {
  return platform::FileAttributes(sPath.c_str()) != platform::kInvalidFileAttributes;
}

bool IsFolder(const String& sPath) {
  const unsigned long ulAttributes = platform::FileAttributes(sPath.c_str());
  return ulAttributes != platform::kInvalidFileAttributes &&
         (ulAttributes & platform::kFileAttributeDirectory);
}

// The moves of one file's conversion, undone in the reverse order when a
// later step fails; the entries set aside (old files that are to go) are
// removed once everything is in place.
class Moves {
 public:
  Moves() = default;
  Moves(const Moves&) = delete;
  Moves& operator=(const Moves&) = delete;

  bool Move(const String& sFrom, const String& sTo) {
    if (!platform::MoveEntry(sFrom.c_str(), sTo.c_str())) return false;
    m_vMoves.push_back({sFrom, sTo, Kind::Moved});
    return true;
  }
  // The file kept under a second name: a link where the file system has
  // them (the path never stands empty, and the new file replaces it),
  // else moved there. bStays says which.
  bool Keep(const String& sPath, const String& sKept, bool& bStays) {
    bStays = platform::LinkFile(sPath.c_str(), sKept.c_str());
    if (bStays) {
      m_vMoves.push_back({sPath, sKept, Kind::Linked});
      return true;
    }
    return Move(sPath, sKept);
  }
  // Under a free name beside it, until it can go.
  bool SetAside(const String& sPath) {
    for (int i = 1; i < 100; ++i) {
      String sAside;
      sAside.format("%s.%d.old", sPath.c_str(), i);
      if (Exists(sAside)) continue;
      if (!platform::MoveEntry(sPath.c_str(), sAside.c_str())) return false;
      m_vMoves.push_back({sPath, sAside, Kind::Aside});
      return true;
    }
    return false;
  }
  void Undo() {
    for (auto it = m_vMoves.rbegin(); it != m_vMoves.rend(); ++it) {
      if (it->kind == Kind::Linked) {
        if (!platform::RemoveFile(it->sTo.c_str())) CONSOLETRACE_FAILED("!(RemoveFile(sTo))");
      } else if (!platform::MoveEntry(it->sTo.c_str(), it->sFrom.c_str())) {
        CONSOLETRACE_FAILED("!(MoveEntry(sTo, sFrom))");
      }
    }
    m_vMoves.clear();
  }
  void RemoveSetAside() {
    for (const MOVE& move : m_vMoves)
      if (move.kind == Kind::Aside && !platform::RemoveFile(move.sTo.c_str()))
        CONSOLETRACE_FAILED("!(RemoveFile(sAside))");
    m_vMoves.clear();
  }

 private:
  enum class Kind { Moved, Linked, Aside };
  struct MOVE {
    String sFrom, sTo;
    Kind kind;
  };
  std::vector<MOVE> m_vMoves;
};

// What becomes of a file already at a path the conversion must take.
enum class Taken {
  Free,     // nothing there
  Replace,  // it may be replaced (or set aside until the end)
  Keep,     // it stays: the source is left as it is
  Folder,   // a folder, never replaced: the path cannot be written
};

// A backup name: a file there holds an original, so it is replaced only
// when the user says so, and never when this conversion put it there.
Taken BackupName(LUMIVOWINDOW hOwner, const String& sPath, ReduceRecord& record) {
  if (!Exists(sPath)) return Taken::Free;
  if (IsFolder(sPath)) return Taken::Folder;
  if (record.WasMade(sPath)) return Taken::Keep;
  return record.MayReplace(hOwner, sPath) ? Taken::Replace : Taken::Keep;
}

// Files above this size are not read, as the image layer reads none.
const std::size_t kMaxJpegFileSize = 512u * 1024u * 1024u;

// The formats the image layer writes with its own encoders or the
// system's, whatever its codecs.
bool WrittenWithoutCodec(DWORD dwFormat) {
  return dwFormat == CXIMAGE_FORMAT_BMP || dwFormat == CXIMAGE_FORMAT_JPG ||
         dwFormat == CXIMAGE_FORMAT_PNG || dwFormat == CXIMAGE_FORMAT_GIF ||
         dwFormat == CXIMAGE_FORMAT_TIF;
}

// One attempt at a file read: the checks of the paths it takes, the new
// picture made and written whole beside its place, the moves, the new
// picture put in place, what is to go removed last. An empty result when the file is
// done or left (sLeft names the file that kept it), else the message.
String WriteOutputs(LUMIVOWINDOW hOwner, Output& picture, const String& sPath,
                    const String& sOutput, DWORD dwFormat, const MENUACTIONINFO& info,
                    ReduceRecord& record, String& sLeft) {
  const bool bSame = platform::SamePath(sPath.c_str(), sOutput.c_str());
  const bool bBackup = !info.bWorkWithCopy && info.bDoBackup;
  const String sBackup = sPath + ".bak";
  Taken backup = Taken::Free, outputBackup = Taken::Free, output = Taken::Free;
  String sOutputBackup;  // the backup an existing output gets
  if (bBackup) {
    backup = BackupName(hOwner, sBackup, record);
    if (backup == Taken::Folder) return LangFormat(kTextCantWrite, sBackup.c_str());
    if (backup == Taken::Keep) {
      sLeft = sBackup;
      return String();
    }
  }
  if (!bSame && Exists(sOutput)) {
    if (IsFolder(sOutput)) return LangFormat(kTextCantWrite, sOutput.c_str());
    // An output of this conversion may go when its source is still there
    // (copy mode) or kept: two sources of one output name, the last wins.
    if (record.WasMade(sOutput) && (info.bWorkWithCopy || bBackup)) {
      output = Taken::Replace;
    } else if (bBackup) {
      sOutputBackup = sOutput + ".bak";
      outputBackup = BackupName(hOwner, sOutputBackup, record);
      if (outputBackup == Taken::Folder) return LangFormat(kTextCantWrite, sOutputBackup.c_str());
      if (outputBackup == Taken::Keep) {
        sLeft = sOutputBackup;
        return String();
      }
    } else if (record.MayReplace(hOwner, sOutput)) {
      output = Taken::Replace;
    } else {
      sLeft = sOutput;
      return String();
    }
  }
  if (!picture.Make()) return LangFormat(kTextCantWrite, sOutput.c_str());
  const DWORD dwOutputFormat = OutputFormat(dwFormat, info);
  if (!bBackup && sOutputBackup.empty()) {
    // Nothing moves first: the new picture takes the output's path in one
    // step, and without backups the source goes once it is there.
    if (!picture.Save(sOutput, dwOutputFormat)) return LangFormat(kTextCantWrite, sOutput.c_str());
    record.Made(sOutput);
    if (!info.bWorkWithCopy && !bSame && !platform::RemoveFile(sPath.c_str()))
      CONSOLETRACE_FAILED("!(RemoveFile(sPath))");
    return String();
  }
  platform::FileReplacement file;
  if (!picture.SaveBeside(sOutput, dwOutputFormat, file))
    return LangFormat(kTextCantWrite, sOutput.c_str());
  // What is kept under a backup name stays at the output's path too where
  // it can (a file manager looking at the folder meanwhile never finds the
  // file gone); the new picture then replaces it there.
  Moves moves;
  bool bOutputStays = false;
  if (backup == Taken::Replace && !moves.SetAside(sBackup))
    return LangFormat(kTextCantWrite, sBackup.c_str());
  if (!sOutputBackup.empty() &&
      ((outputBackup == Taken::Replace && !moves.SetAside(sOutputBackup)) ||
       !moves.Keep(sOutput, sOutputBackup, bOutputStays))) {
    moves.Undo();
    return LangFormat(kTextCantWrite, sOutputBackup.c_str());
  }
  // The source in its output's place (bSame: no output backup above).
  if (bBackup && !(bSame ? moves.Keep(sPath, sBackup, bOutputStays) : moves.Move(sPath, sBackup))) {
    moves.Undo();
    return LangFormat(kTextCantWrite, sBackup.c_str());
  }
  const bool bCommitted = bOutputStays               ? file.CommitOver()
                          : output == Taken::Replace ? file.Commit()
                                                     : file.CommitNew();
  if (!bCommitted) {
    moves.Undo();
    return LangFormat(kTextCantWrite, sOutput.c_str());
  }
  moves.RemoveSetAside();
  record.Made(sOutput);
  if (bBackup) record.Made(sBackup);
  if (!sOutputBackup.empty()) record.Made(sOutputBackup);
  return String();
}

// A JPEG turned losslessly (TurnJpeg) when its blocks allow it: the bytes
// to write; empty when they do not, or when it is no whole JPEG.
// iQuality receives the quality the file was encoded at.
std::vector<unsigned char> TurnedJpeg(const String& sPath, const MENUACTIONINFO& info,
                                      int& iQuality) {
  std::vector<unsigned char> turned;
  iQuality = 0;
  std::string file;
  if (platform::ReadWholeFile(sPath.c_str(), file, kMaxJpegFileSize) !=
      platform::FileReadStatus::Ok)
    return turned;
  const unsigned char* lpBytes = reinterpret_cast<const unsigned char*>(file.data());
  iQuality = cximage::EstimateJpegQuality(lpBytes, file.size());
  if (cximage::TurnJpeg(lpBytes, file.size(), info.iAngle / 90, turned) !=
      cximage::JpegTurnResult::Done)
    turned.clear();
  return turned;
}

// One attempt at a file: read, then written by WriteOutputs. A rotation
// of a JPEG moves its coefficients; one whose edge blocks cannot move
// whole is decoded, turned and encoded again at its own quality. An empty
// result or the message, as WriteOutputs gives them.
String ConvertFile(LUMIVOWINDOW hOwner, const String& sPath, const String& sOutput, DWORD dwFormat,
                   const MENUACTIONINFO& info, ReduceRecord& record, String& sLeft) {
  int iQuality = 0;
  if (info.iAngle != 0 && dwFormat == CXIMAGE_FORMAT_JPG) {
    std::vector<unsigned char> turned = TurnedJpeg(sPath, info, iQuality);
    if (!turned.empty()) {
      BytesOutput output(std::move(turned));
      return WriteOutputs(hOwner, output, sPath, sOutput, dwFormat, info, record, sLeft);
    }
  }
  CXIMAGESOURCEINFO source = {};
  const std::unique_ptr<CxImage> image = LoadSource(sPath, dwFormat, info, source);
  if (!image) return LangFormat(kTextCantRead, sPath.c_str());
  ImageOutput output(*image, source, info, iQuality);
  return WriteOutputs(hOwner, output, sPath, sOutput, dwFormat, info, record, sLeft);
}

}  // namespace

DWORD RotationOutputFormat(DWORD dwSourceFormat) {
  // A metafile cannot hold turned pixels faithfully.
  if (dwSourceFormat == CXIMAGE_FORMAT_WMF) return CXIMAGE_FORMAT_PNG;
  if (dwSourceFormat == CXIMAGE_FORMAT_HEIF || dwSourceFormat == CXIMAGE_FORMAT_AVIF)
    return CXIMAGE_FORMAT_JPG;
  // A format read by a codec of the layer that writes nothing, nor does
  // the system.
  const cximage::FormatCodec* lpCodec = cximage::FindFormatCodec(static_cast<int>(dwSourceFormat));
  if (lpCodec && !lpCodec->encode && !WrittenWithoutCodec(dwSourceFormat))
    return CXIMAGE_FORMAT_JPG;
  return dwSourceFormat;
}

bool ReduceRecord::MayReplace(LUMIVOWINDOW hOwner, const String& sPath) {
  std::lock_guard<std::mutex> question(m_question);
  if (m_iForAll == 0) {
    const int iAnswer = AskReplace(hOwner, LangFormat(kTextReplaceExisting, sPath.c_str()));
    if (iAnswer != LUMIVOANSWER_YESTOALL && iAnswer != LUMIVOANSWER_NOTOALL)
      return iAnswer == LUMIVOANSWER_YES;
    m_iForAll = iAnswer;
  }
  return m_iForAll == LUMIVOANSWER_YESTOALL;
}

void ReduceRecord::Made(const String& sPath) {
  const std::string sKey = platform::PathKey(sPath.c_str());
  std::lock_guard<std::mutex> lock(m_mutex);
  m_made.insert(sKey);
}

bool ReduceRecord::WasMade(const String& sPath) const {
  const std::string sKey = platform::PathKey(sPath.c_str());
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_made.count(sKey) != 0;
}

void ReduceRecord::Ended(const String& sPath, int iResult) {
  const std::string sKey = platform::PathKey(sPath.c_str());
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ended.insert(sKey);
    ++m_nEnded;
    if (iResult == 0) m_bAborted = true;
  }
  m_jobEnded.notify_all();
}

bool ReduceRecord::HasEnded(const String& sPath) const {
  const std::string sKey = platform::PathKey(sPath.c_str());
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_ended.count(sKey) != 0;
}

bool ReduceRecord::Aborted() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bAborted;
}

std::size_t ReduceRecord::EndedCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nEnded;
}

void ReduceRecord::WaitForEnd(std::size_t nEndedSeen, unsigned int uMilliseconds) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_jobEnded.wait_for(lock, std::chrono::milliseconds(uMilliseconds),
                      [&] { return m_nEnded != nEndedSeen; });
}

std::vector<std::size_t> ReduceWaitsFor(const std::vector<String>& vFiles,
                                        const MENUACTIONINFO& info) {
  std::map<std::string, std::size_t> sources;
  std::vector<std::string> vKeys;
  for (std::size_t i = 0; i < vFiles.size(); ++i) {
    vKeys.push_back(platform::PathKey(vFiles[i].c_str()));
    sources.emplace(vKeys.back(), i);
  }
  std::vector<std::size_t> vWaitsFor(vFiles.size(), kNoFile);
  for (std::size_t i = 0; i < vFiles.size(); ++i) {
    const std::string sOutput =
        platform::PathKey(OutputPath(SplitFilePath(vFiles[i]), info).c_str());
    const auto it = sources.find(sOutput);
    if (it != sources.end() && sOutput != vKeys[i]) vWaitsFor[i] = it->second;
  }
  return vWaitsFor;
}

int ReduceFile(LUMIVOWINDOW hOwner, const String& sPath, const MENUACTIONINFO* lpMenuActionInfo) {
  CHECK_RETURN(lpMenuActionInfo, 0);
  const MENUACTIONINFO& info = *lpMenuActionInfo;
  // A file converted on its own is a conversion of its own.
  ReduceRecord ownRecord;
  ReduceRecord& record = info.lpRecord ? *info.lpRecord : ownRecord;
  const PATHPARTS parts = SplitFilePath(sPath);
  const DWORD dwFormat = static_cast<DWORD>(GetImageFormat(parts.sExtension));
  const String sOutput = OutputPath(parts, info);
  int iResult = 0;
  for (;;) {
    String sMessage, sLeft;
    {
      // The picture waits, asleep, for its share of the process's memory
      // budget before it is read; then, from before the source is read
      // until the outputs are in place, no other conversion works on these
      // files. Neither is held while the Abort, Retry, Ignore box asks.
      const MemoryReservation reservation(sPath, dwFormat, info);
      platform::PathLock lock;
      if (!lock.Acquire({sPath, sOutput})) {
        CONSOLETRACE_FAILED("!(PathLock::Acquire)");
        sMessage = LangFormat(kTextCantWrite, sOutput.c_str());
      } else {
        sMessage = ConvertFile(hOwner, sPath, sOutput, dwFormat, info, record, sLeft);
      }
    }
    if (sMessage.empty()) {
      iResult = 1;
      if (!sLeft.empty()) {
        String sTrace;
        sTrace.format("ReduceFile(%s) left, %s kept", sPath.c_str(), sLeft.c_str());
        ConsoleTraceText(sTrace.c_str(), '$');
        TraceLog(sTrace.c_str());
      }
      break;
    }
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

int WalkFolderFiles(const String& sFolder, const MENUACTIONINFO* lpMenuActionInfo,
                    FolderWalkSink& sink) {
  String sFolderText = sFolder;
  if (sFolderText.empty() || !std::strchr(kSeparators, sFolderText.back()))
    sFolderText += platform::kPathSeparator;
  std::vector<std::string> vNames;
  while (!platform::ListFolder(sFolderText.c_str(), vNames)) {
    const int iAnswer =
        sink.AskCantParseFolder(LangFormat(kTextCantParseFolder, (sFolderText + "*").c_str()));
    if (iAnswer != LUMIVOANSWER_RETRY) return iAnswer == LUMIVOANSWER_IGNORE ? 1 : 0;
  }
  // Each entry looked at once, in listing order: a link is left, a folder
  // entered in its turn, a file handed on in its turn.
  enum class Kind { Link, Folder, File };
  std::vector<Kind> vKinds;
  std::vector<String> vFiles;  // this folder's files, for their waits
  vKinds.reserve(vNames.size());
  for (const std::string& sName : vNames) {
    const String sEntry = sFolderText + sName;
    // What a link points to may be outside the selection, or hold the link.
    if (platform::IsLinkOrJunction(sEntry.c_str())) {
      ConsoleTrace("LIEN [%s] non suivi&", sEntry.c_str());
      vKinds.push_back(Kind::Link);
      continue;
    }
    const unsigned long ulAttributes = platform::FileAttributes(sEntry.c_str());
    if (ulAttributes != platform::kInvalidFileAttributes &&
        (ulAttributes & platform::kFileAttributeDirectory)) {
      vKinds.push_back(Kind::Folder);
    } else {
      vKinds.push_back(Kind::File);
      vFiles.push_back(sEntry);
    }
  }
  // An output lands beside its source: only files of one folder wait for
  // each other.
  std::vector<std::size_t> vWaitsFor(vFiles.size(), kNoFile);
  std::vector<bool> vAwaited(vFiles.size(), false);
  if (lpMenuActionInfo) {
    vWaitsFor = ReduceWaitsFor(vFiles, *lpMenuActionInfo);
    for (const std::size_t k : vWaitsFor)
      if (k != kNoFile) vAwaited[k] = true;
  }
  std::size_t nFile = 0;
  for (std::size_t i = 0; i < vNames.size(); ++i) {
    if (vKinds[i] == Kind::Folder) {
      if (!WalkFolderFiles(sFolderText + vNames[i], lpMenuActionInfo, sink)) return 0;
    } else if (vKinds[i] == Kind::File) {
      const std::size_t k = vWaitsFor[nFile];
      const bool bAwaited = vAwaited[nFile];
      if (!sink.Found(vFiles[nFile], k == kNoFile ? String() : vFiles[k], bAwaited)) return 0;
      ++nFile;
    }
  }
  return 1;
}

namespace {

// A walk's files gathered in a list, its question asked in a box.
class CollectingSink final : public FolderWalkSink {
 public:
  CollectingSink(LUMIVOWINDOW hOwner, std::vector<String>& vFiles)
      : m_hOwner(hOwner), m_vFiles(vFiles) {}
  bool Found(String sPath, String, bool) override {
    m_vFiles.push_back(std::move(sPath));
    return true;
  }
  int AskCantParseFolder(const String& sText) override {
    return AskAbortRetryIgnore(m_hOwner, sText);
  }

 private:
  LUMIVOWINDOW m_hOwner;
  std::vector<String>& m_vFiles;
};

}  // namespace

int CollectFolderFiles(LUMIVOWINDOW hOwner, const String& sFolder, std::vector<String>& vFiles) {
  CollectingSink sink(hOwner, vFiles);
  return WalkFolderFiles(sFolder, nullptr, sink);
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
