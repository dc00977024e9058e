// Reading and writing a settings tree as an INI file, through the
// profile-file engine: the file is parsed once, every key is looked up or
// changed in memory, and a changed file is written back in one atomic step.
#include "TavexIni.h"

#include <vector>

#include "ConsoleTrace.h"
#include "TavexData.h"
#include "TavexDataList.h"
#include "TavexDataStorage.h"
#include "TavexProfile.h"
#include "UtilkitString.h"

namespace {

bool IsMultilineText(TavexData* lpTavexData) {
  return lpTavexData->GetSubType() == TAVEXSUBTYPEMULTILINETEXT;
}

// A multi-line text on one line: "\\" for a backslash, "\r" and "\n" for
// the line breaks.
String EscapeLineBreaks(const String& sText) {
  String sEscaped;
  sEscaped.reserve(sText.size() + sText.size() / 8);
  for (char c : sText) {
    switch (c) {
      case '\\':
        sEscaped += "\\\\";
        break;
      case '\r':
        sEscaped += "\\r";
        break;
      case '\n':
        sEscaped += "\\n";
        break;
      default:
        sEscaped += c;
    }
  }
  return sEscaped;
}

// The inverse; a backslash before any other character, or at the end, is
// an ordinary character.
String UnescapeLineBreaks(const String& sText) {
  String sPlain;
  sPlain.reserve(sText.size());
  for (String::size_type i = 0; i < sText.size(); ++i) {
    const char c = sText[i];
    const char cNext = i + 1 < sText.size() ? sText[i + 1] : '\0';
    if (c == '\\' && (cNext == '\\' || cNext == 'r' || cNext == 'n')) {
      sPlain += cNext == '\\' ? '\\' : (cNext == 'r' ? '\r' : '\n');
      ++i;
    } else {
      sPlain += c;
    }
  }
  return sPlain;
}

// The item's value as it stands in the file: in quotes when a lookup would
// lose its blanks or its own quotes otherwise, so that it reads back whole.
String IniValue(TavexData* lpTavexData) {
  String sValue = lpTavexData->ToString();
  if (IsMultilineText(lpTavexData)) sValue = EscapeLineBreaks(sValue);
  return TavexProfileFile::ProtectValue(sValue.c_str());
}

// The section of the item's line: "@" and its parent's path.
String IniSection(TavexData* lpTavexData) {
  TavexDataStorage* lpParent = lpTavexData->GetParent();
  return lpParent ? "@" + lpParent->GetPath() : String("@");
}

// A list longer than a text form may ask for would be written, then read
// back empty: such a list is not written at all.
bool RowCountFits(TavexData* lpTavexData) {
  if (lpTavexData->GetSubType() != TAVEXSUBTYPELIST) return true;
  TavexDataList* lpTavexDataList = dynamic_cast<TavexDataList*>(lpTavexData);
  const int iRows = lpTavexDataList ? lpTavexDataList->GetNbItems() : 0;
  CHECK_RETURN(iRows <= TavexDataList::TAVEXLIST_MAXROWS, false);
  return true;
}

// A list as read: the next row identifier its line gave.
struct LISTREAD {
  TavexDataList* lpTavexDataList;
  unsigned int uNextRowId;
};

struct ReadContext {
  const TavexProfileFile* lpProfile;
  unsigned int fFlags;
  std::vector<LISTREAD> vLists;
};

// Building a list's rows from the model hands out identifiers, which the
// rows then replace by their own from the file: the counter is put back to
// the file's, so that reading and writing a file again changes nothing.
void RestoreRowCounters(const std::vector<LISTREAD>& vLists) {
  for (const LISTREAD& listRead : vLists)
    listRead.lpTavexDataList->SettleNextRowId(listRead.uNextRowId);
}

bool TavexReadINIFileCallback(TavexData* lpTavexData, void* lpContext, void*) {
  CHECK_RETURN(lpTavexData, false);
  ReadContext* lpReadContext = static_cast<ReadContext*>(lpContext);
  const unsigned int fFlags = lpReadContext->fFlags;
  // The default is what the item holds when the file has nothing for it;
  // a list thereby loses its rows and rebuilds them from its line.
  lpTavexData->Reset();
  const String sSection = IniSection(lpTavexData);
  const String sCode = lpTavexData->GetCode();
  const String sDefault = IniValue(lpTavexData);
  String sValue =
      lpReadContext->lpProfile->GetString(sSection.c_str(), sCode.c_str(), sDefault.c_str());
  if (IsMultilineText(lpTavexData)) sValue = UnescapeLineBreaks(sValue);
  if (!lpTavexData->FromString(sValue)) CHECK_RETURN(!(fFlags & 0x00000001), false);
  if (lpTavexData->GetSubType() == TAVEXSUBTYPELIST) {
    // Reset left it without rows: each row it has now took one identifier.
    TavexDataList* lpTavexDataList = dynamic_cast<TavexDataList*>(lpTavexData);
    if (lpTavexDataList)
      lpReadContext->vLists.push_back(
          LISTREAD{lpTavexDataList, lpTavexDataList->GetNextRowId() -
                                        static_cast<unsigned int>(lpTavexDataList->GetNbItems())});
  }
  return true;
}

bool TavexWriteINIFileCallback(TavexData* lpTavexData, void* lpContext, void*) {
  CHECK_RETURN(lpTavexData, false);
  TavexProfileFile* lpProfile = static_cast<TavexProfileFile*>(lpContext);
  if (!RowCountFits(lpTavexData)) return false;
  const String sSection = IniSection(lpTavexData);
  const String sCode = lpTavexData->GetCode();
  const String sValue = IniValue(lpTavexData);
  if (!TavexProfileFile::CanSetString(sSection.c_str(), sCode.c_str(), sValue.c_str()))
    return false;
  return lpProfile->SetString(sSection.c_str(), sCode.c_str(), sValue.c_str());
}

// Appends the item's line, "code=value\r\n", to the text (the first context
// pointer, a String).
bool TavexWriteINIFileFastAndDangerousStorageChildrenCallback(TavexData* lpTavexData,
                                                              void* lpContext, void*) {
  CHECK_RETURN(lpTavexData, false);
  String* lpsText = static_cast<String*>(lpContext);
  CHECK_RETURN(lpsText, false);
  if (!RowCountFits(lpTavexData)) return false;
  const String sSection = IniSection(lpTavexData);
  const String sCode = lpTavexData->GetCode();
  const String sValue = IniValue(lpTavexData);
  CHECK_RETURN(TavexProfileFile::CanSetString(sSection.c_str(), sCode.c_str(), sValue.c_str()),
               false);
  *lpsText += sCode;
  *lpsText += '=';
  *lpsText += sValue;
  *lpsText += "\r\n";
  return true;
}

// For each storage and list: its section header, then the lines of its
// direct children (for a list, its rows).
bool TavexWriteINIFileFastAndDangerousCallback(TavexData* lpTavexData, void* lpContext, void*) {
  CHECK_RETURN(lpTavexData, false);
  if (!(lpTavexData->GetType() & TAVEXTYPESTORAGE)) return true;
  TavexDataStorage* lpTavexDataStorage = dynamic_cast<TavexDataStorage*>(lpTavexData);
  CHECK_RETURN(lpTavexDataStorage, false);
  String* lpsText = static_cast<String*>(lpContext);
  const String sSection = "@" + lpTavexDataStorage->GetPath();
  CHECK_RETURN(sSection.find_first_of("\r\n") == String::npos, false);
  *lpsText += '[';
  *lpsText += sSection;
  *lpsText += "]\r\n";
  if (!lpTavexDataStorage->IterateChildren(TavexWriteINIFileFastAndDangerousStorageChildrenCallback,
                                           lpsText, nullptr)) {
    CONSOLETRACE_FAILED(
        "!(lpTavexDataStorage->IterateChildren( "
        "TavexWriteINIFileFastAndDangerousStorageChildrenCallback, hFile))");
    return false;
  }
  return true;
}

}  // namespace

bool TavexReadINIFile(TavexDataStorage* lpTavexDataStorage, const char* lpszFileName,
                      unsigned int fFlags) {
  CHECK_RETURN(lpTavexDataStorage, false);
  CHECK_RETURN(lpszFileName, false);
  // A file that is missing or cannot be read gives every item its default.
  TavexProfileFile profile;
  profile.Load(lpszFileName);
  ReadContext context{&profile, fFlags, {}};
  const bool bWalked = lpTavexDataStorage->Iterate(TavexReadINIFileCallback, &context, nullptr);
  RestoreRowCounters(context.vLists);
  return bWalked;
}

bool TavexWriteINIFile(TavexDataStorage* lpTavexDataStorage, const char* lpszFileName,
                       unsigned int /*fFlags*/) {
  CHECK_RETURN(lpTavexDataStorage, false);
  CHECK_RETURN(lpszFileName && *lpszFileName, false);
  // A file that cannot be read is not replaced by one that would lose its
  // contents.
  TavexProfileFile profile;
  if (!profile.Load(lpszFileName)) return false;
  if (!lpTavexDataStorage->Iterate(TavexWriteINIFileCallback, &profile, nullptr)) return false;
  return profile.Save();
}

bool TavexWriteINIFileFastAndDangerous(TavexDataStorage* lpTavexDataStorage,
                                       const char* lpszFileName, unsigned int /*fFlags*/) {
  CHECK_RETURN(lpTavexDataStorage, false);
  CHECK_RETURN(lpszFileName && *lpszFileName, false);
  String sText = "[@]\r\n";
  if (!TavexWriteINIFileFastAndDangerousStorageChildrenCallback(lpTavexDataStorage, &sText,
                                                                nullptr)) {
    CONSOLETRACE_FAILED(
        "!(TavexWriteINIFileFastAndDangerousStorageChildrenCallback(lpTavexDataStorage, hFile, "
        "0))");
    return false;
  }
  if (!lpTavexDataStorage->Iterate(TavexWriteINIFileFastAndDangerousCallback, &sText, nullptr))
    return false;
  if (!TavexProfileFile::SaveTextAtomically(lpszFileName, sText.data(), sText.size())) {
    CONSOLETRACE_FAILED("!(hFile != ((HANDLE)(LONG_PTR)-1))");
    return false;
  }
  return true;
}
