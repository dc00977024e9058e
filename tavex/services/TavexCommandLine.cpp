#include "TavexCommandLine.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "CParser.h"
#include "ConsoleTrace.h"
#include "Tavex.h"
#include "TavexData.h"
#include "TavexDataNumeric.h"
#include "UtilkitString.h"

namespace {

// The size of the buffer of one token of the text form.
const int kTokenSize = 256;

bool UsageItem(TavexData* lpTavexData, void*, void*) {
  CHECK_RETURN(lpTavexData, false);
  const String sCode = lpTavexData->GetCode();
  const String sValue = lpTavexData->ToUserString();
  const String sName = lpTavexData->GetName();
  String sEntry;
  switch (lpTavexData->GetType()) {
    case TAVEXTYPEINT:
    case TAVEXTYPEDOUBLE:
      sEntry.format("-%s=%s [num\xE9rique]\r\n\t\t%s\r\n", sCode.c_str(), sValue.c_str(),
                    sName.c_str());
      break;
    case TAVEXTYPESTRING:
      sEntry.format("-%s=%s [texte]\r\n\t\t%s\r\n", sCode.c_str(), sValue.c_str(), sName.c_str());
      break;
    default:
      return true;  // storages and lists: their items speak for them
  }
  ConsoleTraceText(sEntry.c_str(), 0);
  return true;
}

}  // namespace

bool TavexParseCommandLine(TavexDataStorage* lpTavexDataStorage, int argc, char** argv) {
  CHECK_RETURN(lpTavexDataStorage, false);
  if (argc < 2) return true;
  CHECK_RETURN(argv, false);
  bool bResult = true;
  for (int i = 1; i < argc; ++i) {
    CHECK_RETURN(argv[i], false);
    char* lpszName = argv[i];
    if (*lpszName != '-') continue;
    ++lpszName;
    char* lpszValue = std::strchr(lpszName, '=');
    if (lpszValue) *lpszValue++ = '\0';
    // An empty code names no option, not an item that happens to have no
    // code.
    TavexData* lpTavexData = *lpszName ? TavexGet(lpTavexDataStorage, lpszName) : nullptr;
    if (!lpTavexData) {
      bResult = false;
      continue;
    }
    if (lpszValue) {
      lpTavexData->Reset();
      CHECK_RETURN(lpTavexData->FromString(lpszValue), false);
    } else if (lpTavexData->GetType() == TAVEXTYPEINT &&
               lpTavexData->GetSubType() == TAVEXSUBTYPEBOOL) {
      TavexSetIntValue(lpTavexData, 1);
    } else {
      lpTavexData->Reset();
    }
  }
  return bResult;
}

bool TavexParseCommandLine(TavexDataStorage* lpTavexDataStorage, char* lpszLine) {
  CHECK_RETURN(lpTavexDataStorage, false);
  if (!lpszLine) return true;
  char szToken[kTokenSize];
  CParser parser(lpszLine);
  int fakeargc = 1;  // entry 0 stands for the program name
  while (parser.Next(szToken, kTokenSize)) ++fakeargc;

  std::unique_ptr<char*[]> fakeargv(new (std::nothrow) char*[fakeargc]);
  if (!fakeargv) {
    CONSOLETRACE_FAILED("!(fakeargv = new char*[fakeargc])");
    return false;
  }
  std::unique_ptr<char[]> lpBuffers(
      new (std::nothrow) char[static_cast<std::size_t>(fakeargc) * kTokenSize]);
  CHECK_RETURN(lpBuffers, false);
  for (int k = 0; k < fakeargc; ++k) {
    fakeargv[k] = lpBuffers.get() + static_cast<std::size_t>(k) * kTokenSize;
    fakeargv[k][0] = '\0';
  }
  parser.Load(lpszLine);
  for (int k = 1; k < fakeargc; ++k) parser.Next(fakeargv[k], kTokenSize);

  TavexParseCommandLine(lpTavexDataStorage, fakeargc, fakeargv.get());
  return true;
}

bool TavexUsage(TavexDataStorage* lpTavexDataStorage) {
  CHECK_RETURN(lpTavexDataStorage, false);
  return lpTavexDataStorage->IterateStructure(UsageItem, nullptr, nullptr);
}
