// The built plug-in copied into a fresh temporary folder, with the settings
// file a test gives it, and loaded as the component loader loads an
// in-process server; its entry points by name; unloaded when the object
// goes (each copy is a module of its own, started and stopped afresh).
// Also such a copy registered for the user.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "PlatformFiles.h"
#include "TestFiles.h"

namespace shelltest {

// The built plug-in: beside the test programs' working folder.
inline std::string BuiltPlugin() {
  char szPath[MAX_PATH] = "";
  GetFullPathNameA("Lumivo.dll", MAX_PATH, szPath, nullptr);
  return szPath;
}

class PluginCopy {
 public:
  // Copies the plug-in, writes its settings file when text is given, loads
  // it. Loaded() tells whether all went well.
  explicit PluginCopy(const std::string& sSettings = std::string()) {
    m_sModule = m_dir.file("Lumivo.dll");
    if (!CopyFileA(BuiltPlugin().c_str(), m_sModule.c_str(), FALSE)) return;
    // The libraries installed beside it, which it loads from its own folder.
    for (const char* lpszLibrary : {"libde265.dll", "libheif.dll"}) {
      char szLibrary[MAX_PATH] = "";
      GetFullPathNameA(lpszLibrary, MAX_PATH, szLibrary, nullptr);
      if (!CopyFileA(szLibrary, m_dir.file(lpszLibrary).c_str(), FALSE)) return;
    }
    if (!sSettings.empty() && !testsupport::WriteBytes(m_dir.file("Lumivo.INI"), sSettings)) return;
    m_hModule = LoadLibraryExA(m_sModule.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  ~PluginCopy() { Unload(); }
  PluginCopy(const PluginCopy&) = delete;
  PluginCopy& operator=(const PluginCopy&) = delete;

  bool Loaded() const { return m_hModule != nullptr; }
  HMODULE Module() const { return m_hModule; }
  const std::string& Path() const { return m_sModule; }
  std::string File(const std::string& sName) const { return m_dir.file(sName); }
  const testsupport::TempDir& Dir() const { return m_dir; }

  template <typename Fn>
  Fn Entry(const char* lpszName) const {
    if (!m_hModule) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(m_hModule, lpszName)));
  }

  // Loaded again with this settings file (whose text may name files of
  // the copy's folder); with none, as on a first run.
  bool Reload(const std::string& sSettings) {
    Unload();
    const std::string sFile = m_dir.file("Lumivo.INI");
    if (sSettings.empty()) {
      DeleteFileA(sFile.c_str());
    } else if (!testsupport::WriteBytes(sFile, sSettings)) {
      return false;
    }
    m_hModule = LoadLibraryExA(m_sModule.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return m_hModule != nullptr;
  }

  void Unload() {
    if (m_hModule) FreeLibrary(m_hModule);
    m_hModule = nullptr;
  }

 private:
  testsupport::TempDir m_dir;
  std::string m_sModule;
  HMODULE m_hModule = nullptr;
};

typedef HRESULT(STDAPICALLTYPE* DllGetClassObjectFn)(REFCLSID, REFIID, void**);
typedef HRESULT(STDAPICALLTYPE* DllCanUnloadNowFn)();
typedef HRESULT(STDAPICALLTYPE* DllRegisterServerFn)();
typedef HRESULT(STDAPICALLTYPE* DllInstallFn)(BOOL, LPCWSTR);
typedef int(CALLBACK* RundllEntryFn)(HWND, HINSTANCE, LPSTR, int);

// A registry value's text, or "<none>" when the key or value is missing.
inline std::string RegText(HKEY hRoot, const std::string& sKey, const char* lpszName = nullptr) {
  char szValue[1024] = "";
  DWORD dwSize = sizeof szValue;
  if (RegGetValueA(hRoot, sKey.c_str(), lpszName, RRF_RT_REG_SZ, nullptr, szValue, &dwSize) !=
      ERROR_SUCCESS)
    return "<none>";
  return szValue;
}

inline bool KeyExists(HKEY hRoot, const std::string& sKey) {
  HKEY hKey = nullptr;
  if (RegOpenKeyExA(hRoot, sKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
  RegCloseKey(hKey);
  return true;
}

// A copy of the plug-in registered for the user, with a folder of sample
// files beside it; the registration goes with the object.
class RegisteredPlugin {
 public:
  explicit RegisteredPlugin(const std::string& sSettings = std::string()) {
    if (!m_plugin.Reload(sSettings)) return;
    auto install = m_plugin.Entry<shelltest::DllInstallFn>("DllInstall");
    m_bRegistered = install && install(TRUE, L"user") == S_OK;
  }
  ~RegisteredPlugin() {
    auto install = m_plugin.Entry<shelltest::DllInstallFn>("DllInstall");
    if (install) install(FALSE, L"user");
  }
  bool Registered() const { return m_bRegistered; }
  PluginCopy& Plugin() { return m_plugin; }
  std::string Sample(const std::string& sName, const std::string& sBytes) {
    // Joined in UTF-8, as the plug-in and the host take paths; written
    // through the plug-in's file layer, which takes them so.
    const std::string sPath = m_plugin.Dir().path() + "\\" + sName;
    EXPECT_TRUE(platform::WriteFileAtomically(sPath.c_str(), sBytes.data(), sBytes.size()));
    return sPath;
  }

 private:
  PluginCopy m_plugin;
  bool m_bRegistered = false;
};

}  // namespace shelltest
