// Registration of the context-menu handler and of the class of the
// first-level menu entry (whose place in the menu the file manager's
// package gives): for every user (the class and
// the files' handler under HKEY_CLASSES_ROOT, the approval under
// HKEY_LOCAL_MACHINE; administrator rights), or for the current user
// alone (HKEY_CURRENT_USER\Software\Classes, files and folders).
#include <cwchar>

#include "LumivoModule.h"
#include "LumivoShell.h"
#include "Platform.h"
#include "PlatformFiles.h"
#include "UtilkitString.h"

namespace {

const char kApprovedKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
const char kClassKey[] = "CLSID\\" LUMIVO_CLSID_TEXT;
const char kCommandClassKey[] = "CLSID\\" LUMIVO_EXPLORER_COMMAND_CLSID_TEXT;
const char kUserClasses[] = "Software\\Classes\\";
// The selections the per-user registration serves: files, and folders.
const char* const kUserHandlerRoots[] = {"*", "Folder"};

void SetString(HKEY hRoot, const String& sKey, const char* lpszName, const String& sValue) {
  HKEY hKey = nullptr;
  if (RegCreateKeyExA(hRoot, sKey, 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr) !=
      ERROR_SUCCESS)
    return;
  // The values are UTF-8 (the module's path may hold any character): in
  // UTF-16, as the system reads them.
  std::wstring sWide, sName;
  if (platform::Utf8ToWide(sValue.c_str(), sWide) &&
      (!lpszName || platform::Utf8ToWide(lpszName, sName)))
    RegSetValueExW(hKey, lpszName ? sName.c_str() : nullptr, 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(sWide.c_str()),
                   static_cast<DWORD>((sWide.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(hKey);
}

void DeleteSubKey(HKEY hRoot, const String& sParent, const char* lpszName) {
  HKEY hKey = nullptr;
  if (RegOpenKeyExA(hRoot, sParent, 0, KEY_WRITE, &hKey) != ERROR_SUCCESS) return;
  RegDeleteKeyA(hKey, lpszName);
  RegCloseKey(hKey);
}

void DeleteValue(HKEY hRoot, const String& sKey, const char* lpszName) {
  HKEY hKey = nullptr;
  if (RegOpenKeyExA(hRoot, sKey, 0, KEY_WRITE, &hKey) != ERROR_SUCCESS) return;
  RegDeleteValueA(hKey, lpszName);
  RegCloseKey(hKey);
}

// The class keys and their server under a classes root: the context-menu
// handler, and the first-level menu entry (an apartment's object, as the
// file manager's package declares it).
void WriteClass(HKEY hRoot, const String& sClasses, const String& sModule) {
  SetString(hRoot, sClasses + kClassKey, nullptr, sModule);
  SetString(hRoot, sClasses + kClassKey + "\\InprocServer32", nullptr, sModule);
  SetString(hRoot, sClasses + kClassKey + "\\InprocServer32", "ThreadingModel", "Both");
  SetString(hRoot, sClasses + kCommandClassKey, nullptr, sModule);
  SetString(hRoot, sClasses + kCommandClassKey + "\\InprocServer32", nullptr, sModule);
  SetString(hRoot, sClasses + kCommandClassKey + "\\InprocServer32", "ThreadingModel", "Apartment");
}

void RemoveClass(HKEY hRoot, const String& sClasses) {
  DeleteSubKey(hRoot, sClasses + kClassKey, "InprocServer32");
  DeleteSubKey(hRoot, sClasses + kClassKey, "ProgID");
  DeleteSubKey(hRoot, sClasses + "CLSID", LUMIVO_CLSID_TEXT);
  DeleteSubKey(hRoot, sClasses + kCommandClassKey, "InprocServer32");
  DeleteSubKey(hRoot, sClasses + "CLSID", LUMIVO_EXPLORER_COMMAND_CLSID_TEXT);
}

String HandlersKey(const String& sClasses, const char* lpszRoot) {
  return sClasses + lpszRoot + "\\shellex\\ContextMenuHandlers";
}

void RemoveForUser() {
  for (const char* lpszRoot : kUserHandlerRoots)
    DeleteSubKey(HKEY_CURRENT_USER, HandlersKey(kUserClasses, lpszRoot), LUMIVO_HANDLER_KEY);
  RemoveClass(HKEY_CURRENT_USER, kUserClasses);
  DeleteValue(HKEY_CURRENT_USER, kApprovedKey, LUMIVO_CLSID_TEXT);
}

void RegisterForUser(const String& sModule) {
  RemoveForUser();
  WriteClass(HKEY_CURRENT_USER, kUserClasses, sModule);
  for (const char* lpszRoot : kUserHandlerRoots) {
    SetString(HKEY_CURRENT_USER, HandlersKey(kUserClasses, lpszRoot) + "\\" LUMIVO_HANDLER_KEY,
              nullptr, LUMIVO_CLSID_TEXT);
  }
  SetString(HKEY_CURRENT_USER, kApprovedKey, LUMIVO_CLSID_TEXT, sModule);
}

}  // namespace

STDAPI DllUnregisterServer() {
  DeleteSubKey(HKEY_CLASSES_ROOT, HandlersKey("", "*"), LUMIVO_HANDLER_KEY);
  RemoveClass(HKEY_CLASSES_ROOT, "");
  DeleteValue(HKEY_LOCAL_MACHINE, kApprovedKey, LUMIVO_CLSID_TEXT);
  return S_OK;
}

STDAPI DllRegisterServer() {
  DllUnregisterServer();
  const String sModule = platform::ModuleFileName(LumivoInstance);
  WriteClass(HKEY_CLASSES_ROOT, "", sModule);
  SetString(HKEY_CLASSES_ROOT, HandlersKey("", "*") + "\\" LUMIVO_HANDLER_KEY, nullptr,
            LUMIVO_CLSID_TEXT);
  SetString(HKEY_LOCAL_MACHINE, kApprovedKey, LUMIVO_CLSID_TEXT, sModule);
  return S_OK;
}

// "user": the per-user registration (bInstall) or its removal; any other
// command line is refused.
STDAPI DllInstall(BOOL bInstall, LPCWSTR pszCmdLine) {
  if (!pszCmdLine || _wcsicmp(pszCmdLine, L"user") != 0) return E_INVALIDARG;
  if (bInstall) {
    const String sModule = platform::ModuleFileName(LumivoInstance);
    if (sModule.empty()) return E_FAIL;
    RegisterForUser(sModule);
  } else {
    RemoveForUser();
  }
  return S_OK;
}
