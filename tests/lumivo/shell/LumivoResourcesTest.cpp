// The resources of the real Lumivo.dll, read with the module loaded as a
// data file (none of its code runs): the menu icons, the icon groups, the
// type library, the registrar's script, the empty dialog, the string and
// the version.
// clang-format off
#include <windows.h>
#include <oleauto.h>
// clang-format on

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "LumivoResource.h"
#include "LumivoShell.h"

namespace {

// Compares what is stored in the built DLL with the constants of the headers and with numbers and
// texts written out here, so that a change on either side shows. The fixture maps the module anew
// for each test, and most tests find their resources through that handle, either as raw bytes or
// through the system's loaders. The type library and version tests open the file by name instead.
// The name has no folder, so the DLL must be found from where the tests run.
const char kModule[] = "Lumivo.dll";
// The interface's identifier, written out because it is looked up in the type library by this
// value.
const wchar_t kInterfaceText[] = L"{AF52E709-013A-432C-9A69-619D537E499F}";

class LumivoResources : public ::testing::Test {
 protected:
  void SetUp() override {
    // As a data file the module is mapped without running its DllMain or loading its imports,
    // while the resource functions still accept the handle.
    m_hModule = LoadLibraryExA(kModule, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m_hModule, nullptr) << GetLastError();
  }
  void TearDown() override {
    // TearDown also runs after a SetUp that failed, and then there is no module to free.
    if (m_hModule) FreeLibrary(m_hModule);
  }

  // The bytes of a resource, empty when it is missing.
  std::string Bytes(int iId, const char* lpszType) const {
    // lpszType is either a type's name, such as "REGISTRY", or a number wrapped by
    // MAKEINTRESOURCEA.
    HRSRC hInfo = FindResourceA(m_hModule, MAKEINTRESOURCEA(iId), lpszType);
    if (!hInfo) return std::string();
    HGLOBAL hData = LoadResource(m_hModule, hInfo);
    const char* lpData = hData ? static_cast<const char*>(LockResource(hData)) : nullptr;
    // The length comes from the resource, since the data may hold zero bytes. The copy stays valid
    // after the module is freed.
    return lpData ? std::string(lpData, SizeofResource(m_hModule, hInfo)) : std::string();
  }

  HMODULE m_hModule = nullptr;
};

// A null BSTR counts as an empty text. The string is only read, so freeing it stays with the
// caller.
std::wstring Wide(BSTR bstr) { return bstr ? std::wstring(bstr, SysStringLen(bstr)) : L""; }

// A text that does not parse is recorded as a failure but does not stop the calling test. The text
// needs its braces.
GUID Guid(const wchar_t* lpszText) {
  GUID guid = {};
  EXPECT_EQ(CLSIDFromString(lpszText, &guid), S_OK) << lpszText;
  return guid;
}

// Widens character by character without a code page, which is enough for the plain ASCII of the
// identifiers.
std::wstring WideText(const char* lpszText) {
  return std::wstring(lpszText, lpszText + std::strlen(lpszText));
}

// Every menu icon is 16 x 16 in 24 bits, on a white background (its upper
// left pixel), both through LoadImage and LoadBitmap.
TEST_F(LumivoResources, MenuIconsAreSixteenPixelBitmapsOnWhite) {
  const int aIds[] = {IDB_COPY,       IDB_PROMPT,      IDB_REDUCE,  IDB_OPTIONS,
                      IDB_WALLPAPER,  IDB_EXTRACT,     IDB_RENAME,  IDB_ABOUT,
                      IDB_ROTATELEFT, IDB_ROTATERIGHT, IDB_HOMEPAGE};
  const int aExpected[] = {202, 203, 204, 205, 206, 207, 209, 210, 213, 214, 217};
  // The two lists are read by the same index, so they must be equally long: 11 numbers each, and
  // aExpected[i] belongs to aIds[i].
  ASSERT_EQ(sizeof aIds, sizeof aExpected);
  HDC hDC = CreateCompatibleDC(nullptr);
  ASSERT_NE(hDC, nullptr);
  for (size_t i = 0; i < sizeof aIds / sizeof aIds[0]; ++i) {
    SCOPED_TRACE(aIds[i]);
    EXPECT_EQ(aIds[i], aExpected[i]);
    // LR_CREATEDIBSECTION keeps the colour depth of the resource; otherwise the bitmap would take
    // on the display's format and the check for 24 bits would say nothing about the file. The zero
    // sizes ask for the stored size.
    HBITMAP hBitmap = static_cast<HBITMAP>(
        LoadImageA(m_hModule, MAKEINTRESOURCEA(aIds[i]), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(hBitmap, nullptr);
    BITMAP bitmap = {};
    ASSERT_EQ(GetObjectA(hBitmap, sizeof bitmap, &bitmap), static_cast<int>(sizeof bitmap));
    EXPECT_EQ(bitmap.bmWidth, 16);
    EXPECT_EQ(bitmap.bmHeight, 16);
    EXPECT_EQ(bitmap.bmBitsPixel, 24);
    HGDIOBJ hOld = SelectObject(hDC, hBitmap);
    EXPECT_EQ(GetPixel(hDC, 0, 0), RGB(255, 255, 255));
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(hDC, hOld);
    DeleteObject(hBitmap);

    // LoadBitmapA gives a bitmap in the display's format, so only the size is checked here, not
    // the depth.
    HBITMAP hLoaded = LoadBitmapA(m_hModule, MAKEINTRESOURCEA(aIds[i]));
    ASSERT_NE(hLoaded, nullptr);
    ASSERT_EQ(GetObjectA(hLoaded, sizeof bitmap, &bitmap), static_cast<int>(sizeof bitmap));
    EXPECT_EQ(bitmap.bmWidth, 16);
    EXPECT_EQ(bitmap.bmHeight, 16);
    DeleteObject(hLoaded);
  }
  DeleteDC(hDC);
  // Only those: the numbers between them hold no bitmap.
  for (int iId : {201, 208, 211, 212, 215, 216, 218}) {
    SCOPED_TRACE(iId);
    // Numbers count per resource type: 201, 208 and 215 do exist as icon groups and 216 as a
    // dialog, but not as bitmaps.
    EXPECT_EQ(FindResourceA(m_hModule, MAKEINTRESOURCEA(iId), MAKEINTRESOURCEA(2)), nullptr);
  }
}

// The three icon groups, each in both sizes.
TEST_F(LumivoResources, IconGroupsHoldBothSizes) {
  struct Case {
    int iId;
    int iExpected;
  };
  const Case aCases[] = {{IDI_PRODUCT, 201}, {IDI_LUMIVO, 208}, {IDI_DOCUMENT, 215}};
  for (const Case& c : aCases) {
    EXPECT_EQ(c.iId, c.iExpected);
    EXPECT_NE(FindResourceA(m_hModule, MAKEINTRESOURCEA(c.iId), MAKEINTRESOURCEA(14)), nullptr);
    for (int iSize : {16, 32})
      EXPECT_EQ(dialogtest::LoadedIconSize(m_hModule, c.iId, iSize), std::make_pair(iSize, iSize))
          << c.iId;
  }
}

// TYPELIB 1 is the library LUMIVOLib with the handler's class, whose
// default interface is ILumivoMenu.
TEST_F(LumivoResources, TypeLibraryNamesTheClassAndItsInterface) {
  EXPECT_FALSE(Bytes(1, "TYPELIB").empty());
  wchar_t szPath[MAX_PATH];
  ASSERT_NE(GetFullPathNameW(L"Lumivo.dll", MAX_PATH, szPath, nullptr), 0u);
  ITypeLib* pLib = nullptr;
  // REGKIND_NONE loads the library without registering it, so the test leaves the registry as it
  // is.
  ASSERT_EQ(LoadTypeLibEx(szPath, REGKIND_NONE, &pLib), S_OK);

  BSTR bstrName = nullptr;
  // The index -1 asks for the name of the library itself rather than of one of its types.
  ASSERT_EQ(pLib->GetDocumentation(-1, &bstrName, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Wide(bstrName), L"LUMIVOLib");
  SysFreeString(bstrName);
  TLIBATTR* pLibAttr = nullptr;
  ASSERT_EQ(pLib->GetLibAttr(&pLibAttr), S_OK);
  EXPECT_TRUE(IsEqualGUID(pLibAttr->guid, Guid(WideText(LUMIVO_LIBID_TEXT).c_str())));
  // The attributes belong to the library and must go back through this call, after their last use.
  pLib->ReleaseTLibAttr(pLibAttr);

  struct Case {
    std::wstring sGuid;
    TYPEKIND kind;
    const wchar_t* lpszName;
    const wchar_t* lpszDoc;
  };
  const Case aCases[] = {
      {WideText(LUMIVO_CLSID_TEXT), TKIND_COCLASS, L"LumivoMenu", L"LumivoMenu Class"},
      {kInterfaceText, TKIND_INTERFACE, L"ILumivoMenu", L"ILumivoMenu Interface"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.lpszName);
    ITypeInfo* pInfo = nullptr;
    ASSERT_EQ(pLib->GetTypeInfoOfGuid(Guid(c.sGuid.c_str()), &pInfo), S_OK);
    TYPEATTR* pAttr = nullptr;
    ASSERT_EQ(pInfo->GetTypeAttr(&pAttr), S_OK);
    EXPECT_EQ(pAttr->typekind, c.kind);
    // Copied out because pAttr may not be read once it has been released on the next line.
    const WORD cImplTypes = pAttr->cImplTypes;
    pInfo->ReleaseTypeAttr(pAttr);
    BSTR bstrDoc = nullptr;
    ASSERT_EQ(pInfo->GetDocumentation(MEMBERID_NIL, &bstrName, &bstrDoc, nullptr, nullptr), S_OK);
    EXPECT_EQ(Wide(bstrName), c.lpszName);
    EXPECT_EQ(Wide(bstrDoc), c.lpszDoc);
    SysFreeString(bstrName);
    SysFreeString(bstrDoc);
    if (c.kind == TKIND_COCLASS) {
      // The class implements the interface, by default.
      ASSERT_EQ(cImplTypes, 1);
      HREFTYPE hRef = 0;
      // The reference only has a meaning for pInfo, which is why pInfo also resolves it into a
      // type below.
      ASSERT_EQ(pInfo->GetRefTypeOfImplType(0, &hRef), S_OK);
      INT fFlags = 0;
      ASSERT_EQ(pInfo->GetImplTypeFlags(0, &fFlags), S_OK);
      EXPECT_TRUE(fFlags & IMPLTYPEFLAG_FDEFAULT);
      ITypeInfo* pImpl = nullptr;
      ASSERT_EQ(pInfo->GetRefTypeInfo(hRef, &pImpl), S_OK);
      ASSERT_EQ(pImpl->GetDocumentation(MEMBERID_NIL, &bstrName, nullptr, nullptr, nullptr), S_OK);
      EXPECT_EQ(Wide(bstrName), L"ILumivoMenu");
      SysFreeString(bstrName);
      pImpl->Release();
    }
    pInfo->Release();
  }
  pLib->Release();
}

// REGISTRY 102 is the registrar's script of the handler's keys.
TEST_F(LumivoResources, RegistrationScriptDeclaresTheHandler) {
  const std::string sScript = Bytes(IDR_LUMIVOMENU, "REGISTRY");
  ASSERT_FALSE(sScript.empty());
  EXPECT_EQ(IDR_LUMIVOMENU, 102);
  // Searched for as plain text, so quotes and spacing count. This checks the script's wording
  // only, not what registration writes: LumivoRegistryTest reads "Both" as the threading model of
  // the registered class.
  const char* aNeedles[] = {
      "HKCR",
      LUMIVO_CLSID_TEXT,
      LUMIVO_LIBID_TEXT,
      "Lumivo.LumivoMenu.1 = s 'LumivoMenu Class'",
      "Lumivo.LumivoMenu = s 'LumivoMenu Class'",
      "CurVer = s 'Lumivo.LumivoMenu.1'",
      "VersionIndependentProgID = s 'Lumivo.LumivoMenu'",
      "'Programmable'",
      "InprocServer32 = s '%MODULE%'",
      "val ThreadingModel = s 'Apartment'",
      "NoRemove *",
      "NoRemove Folder",
      "ForceRemove LumivoMenu = s '" LUMIVO_CLSID_TEXT "'",
  };
  for (const char* lpszNeedle : aNeedles)
    EXPECT_NE(sScript.find(lpszNeedle), std::string::npos) << lpszNeedle;
  // The handler's key under both roots.
  size_t iFirst = sScript.find("NoRemove ContextMenuHandlers");
  // Without this stop, npos + 1 would wrap to 0 and the second search would start from the
  // beginning.
  ASSERT_NE(iFirst, std::string::npos);
  EXPECT_NE(sScript.find("NoRemove ContextMenuHandlers", iFirst + 1), std::string::npos);
}

// Dialog 216 is an extended template without caption or controls.
TEST_F(LumivoResources, EmptyDialogHasNoCaptionNorControls) {
  EXPECT_EQ(IDD_EMPTY, 216);
  const std::string sTemplate = Bytes(IDD_EMPTY, MAKEINTRESOURCEA(5));  // RT_DIALOG
  // The fixed head of an extended template: version and signature (4 bytes), help id (4), extended
  // style (4), style (4), item count (2), position and size (8) make 26. The style is therefore at
  // 12 and the count at 16.
  ASSERT_GE(sTemplate.size(), 26u);
  WORD aHead[2];
  std::memcpy(aHead, sTemplate.data(), sizeof aHead);
  EXPECT_EQ(aHead[0], 1);       // version
  EXPECT_EQ(aHead[1], 0xFFFF);  // extended
  DWORD dwStyle = 0;
  std::memcpy(&dwStyle, sTemplate.data() + 12, sizeof dwStyle);
  // A popup with a thin border: WS_CAPTION is the border and the dialog
  // frame together.
  EXPECT_NE(dwStyle & WS_POPUP, 0u);
  // Both bits of WS_CAPTION together would mean a title bar. With the border alone the masked
  // value is 0x00800000, not 0x00C00000.
  EXPECT_NE(dwStyle & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
  // Starts at 1 so that the expected 0 can only come from the template.
  WORD cItems = 1;
  std::memcpy(&cItems, sTemplate.data() + 16, sizeof cItems);
  EXPECT_EQ(cItems, 0);
}

TEST_F(LumivoResources, StringHundredIsTheModuleName) {
  EXPECT_EQ(IDS_LUMIVO, 100);
  char szText[64] = "";
  // The length returned leaves out the terminating zero: six letters.
  EXPECT_EQ(LoadStringA(m_hModule, IDS_LUMIVO, szText, sizeof szText), 6);
  EXPECT_STREQ(szText, "Lumivo");
}

// File and product version 1.3.0.5, in numbers and in the French block's
// texts.
TEST_F(LumivoResources, VersionIsOneThreeZeroFive) {
  DWORD dwHandle = 0;
  const DWORD cbInfo = GetFileVersionInfoSizeA(kModule, &dwHandle);
  ASSERT_NE(cbInfo, 0u) << GetLastError();
  std::vector<char> info(cbInfo);
  ASSERT_TRUE(GetFileVersionInfoA(kModule, 0, cbInfo, info.data()));

  void* lpValue = nullptr;
  UINT cbValue = 0;
  // The root block holds the fixed numbers. The pointers VerQueryValueA gives lead into info, so
  // info must outlive their use.
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", &lpValue, &cbValue));
  ASSERT_GE(cbValue, sizeof(VS_FIXEDFILEINFO));
  const VS_FIXEDFILEINFO* pFixed = static_cast<const VS_FIXEDFILEINFO*>(lpValue);
  EXPECT_EQ(pFixed->dwSignature, 0xFEEF04BDu);
  // Each half packs two 16-bit numbers: 1 and 3 give 0x00010003, 0 and 5 give 0x00000005.
  EXPECT_EQ(pFixed->dwFileVersionMS, 0x00010003u);
  EXPECT_EQ(pFixed->dwFileVersionLS, 0x00000005u);
  EXPECT_EQ(pFixed->dwProductVersionMS, 0x00010003u);
  EXPECT_EQ(pFixed->dwProductVersionLS, 0x00000005u);
  EXPECT_EQ(pFixed->dwFileType, static_cast<DWORD>(VFT_DLL));

  ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &lpValue, &cbValue));
  // Four bytes are exactly one pair of language and code page, so there is a single translation.
  ASSERT_EQ(cbValue, 4u);
  WORD aTranslation[2];
  std::memcpy(aTranslation, lpValue, sizeof aTranslation);
  EXPECT_EQ(aTranslation[0], 0x040C);
  EXPECT_EQ(aTranslation[1], 1252);

  struct Case {
    const char* lpszName;
    const char* lpszValue;
  };
  const Case aCases[] = {
      {"FileVersion", "1.3.0.5"},
      {"ProductVersion", "1.3.0.5"},
      {"ProductName", "Vantoro"},
      {"FileDescription", "Extension du menu contextuel Vantoro"},
      {"InternalName", "Lumivo"},
      {"OriginalFilename", "Lumivo.dll"},
      {"CompanyName", "Vantoro"},
      {"LegalCopyright", "Copyright (C) Vantoro. Tous droits r\xE9serv\xE9s."},
  };
  for (const Case& c : aCases) {
    // The block's name is that pair in hexadecimal: 040c for the language and 04e4 for code page
    // 1252.
    const std::string sKey = std::string("\\StringFileInfo\\040c04e4\\") + c.lpszName;
    ASSERT_TRUE(VerQueryValueA(info.data(), sKey.c_str(), &lpValue, &cbValue)) << sKey;
    EXPECT_STREQ(static_cast<const char*>(lpValue), c.lpszValue) << sKey;
  }
}

}  // namespace
