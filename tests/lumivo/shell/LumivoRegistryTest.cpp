// Registration of the handler, for every user and for the current user,
// read back from the registry.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <shobjidl.h>
// clang-format on

#include <functional>
#include <string>

#include "LumivoShell.h"
#include "PluginCopy.h"

namespace {

using shelltest::KeyExists;
using shelltest::RegText;

// Calls the module's exported registration functions and reads the outcome back from the real
// registry, so a run changes keys of the machine and of the current user. The fixture loads a copy
// of the module, looks up its three exports before a test and undoes both registrations after it.
// The tests register, compare the values with the path of that copy, unregister and expect the
// keys to be gone. The class paths are relative: they are used as they stand under
// HKEY_CLASSES_ROOT and behind kUser under HKEY_CURRENT_USER.
const std::string kClass = "CLSID\\" LUMIVO_CLSID_TEXT;
const std::string kCommandClass = "CLSID\\" LUMIVO_EXPLORER_COMMAND_CLSID_TEXT;
const std::string kApproved =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
const std::string kUser = "Software\\Classes\\";

std::string Handler(const std::string& sRoot) {
  return sRoot + "\\shellex\\ContextMenuHandlers\\" LUMIVO_HANDLER_KEY;
}

// The number of subkeys of a key (-1 when it is missing).
int SubKeyCount(HKEY hRoot, const std::string& sKey) {
  HKEY hKey = nullptr;
  // The -1 keeps a missing key apart from a key without subkeys, which gives 0.
  if (RegOpenKeyExA(hRoot, sKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return -1;
  DWORD dwCount = 0;
  // Only subkeys are asked for; the values of the key do not add to the count.
  RegQueryInfoKeyA(hKey, nullptr, nullptr, nullptr, &dwCount, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr);
  RegCloseKey(hKey);
  return static_cast<int>(dwCount);
}

class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_plugin.Loaded());
    m_register = m_plugin.Entry<shelltest::DllRegisterServerFn>("DllRegisterServer");
    m_unregister = m_plugin.Entry<shelltest::DllRegisterServerFn>("DllUnregisterServer");
    m_install = m_plugin.Entry<shelltest::DllInstallFn>("DllInstall");
    ASSERT_TRUE(m_register && m_unregister && m_install);
  }
  // Runs even when an ASSERT ended the test early, so that no keys are carried into the next test.
  // Both ways of registering are undone, whichever the test used.
  void TearDown() override {
    m_unregister();
    m_install(FALSE, L"user");
  }

  shelltest::PluginCopy m_plugin;
  // These point into the module m_plugin loaded and may be called only while it stays loaded.
  shelltest::DllRegisterServerFn m_register = nullptr;
  shelltest::DllRegisterServerFn m_unregister = nullptr;
  shelltest::DllInstallFn m_install = nullptr;
};

TEST_F(Registration, ForEveryUserTwiceLeavesOneSetAndRemovalLeavesNoneOfOurs) {
  ASSERT_EQ(m_register(), S_OK);
  // The second call meets the keys of the first and must succeed over them.
  ASSERT_EQ(m_register(), S_OK);
  EXPECT_EQ(RegText(HKEY_CLASSES_ROOT, kClass), m_plugin.Path());
  EXPECT_EQ(RegText(HKEY_CLASSES_ROOT, kClass + "\\InprocServer32"), m_plugin.Path());
  EXPECT_EQ(RegText(HKEY_CLASSES_ROOT, kClass + "\\InprocServer32", "ThreadingModel"), "Both");
  // The one subkey is InprocServer32, so nothing else may be registered below the class.
  EXPECT_EQ(SubKeyCount(HKEY_CLASSES_ROOT, kClass), 1);
  EXPECT_EQ(RegText(HKEY_CLASSES_ROOT, Handler("*")), LUMIVO_CLSID_TEXT);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kApproved, LUMIVO_CLSID_TEXT), m_plugin.Path());
  // The registration for every user covers files only.
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, Handler("Folder")));

  ASSERT_EQ(m_unregister(), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClass));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, Handler("*")));
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kApproved, LUMIVO_CLSID_TEXT), "<none>");
  // Removing what is not there is no error.
  EXPECT_EQ(m_unregister(), S_OK);
}

TEST_F(Registration, ForTheUserWritesUnderTheUsersClassesOnlyAndRemovesExactlyThat) {
  ASSERT_EQ(m_install(TRUE, L"user"), S_OK);
  // The command word is matched without regard to case.
  ASSERT_EQ(m_install(TRUE, L"USER"), S_OK);
  EXPECT_EQ(RegText(HKEY_CURRENT_USER, kUser + kClass + "\\InprocServer32"), m_plugin.Path());
  EXPECT_EQ(RegText(HKEY_CURRENT_USER, kUser + kClass + "\\InprocServer32", "ThreadingModel"),
            "Both");
  EXPECT_EQ(SubKeyCount(HKEY_CURRENT_USER, kUser + kClass), 1);
  EXPECT_EQ(RegText(HKEY_CURRENT_USER, kUser + Handler("*")), LUMIVO_CLSID_TEXT);
  EXPECT_EQ(RegText(HKEY_CURRENT_USER, kUser + Handler("Folder")), LUMIVO_CLSID_TEXT);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, Handler("*")));
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kApproved, LUMIVO_CLSID_TEXT), "<none>");

  // The machine's registration and removal leave the user's alone.
  ASSERT_EQ(m_register(), S_OK);
  ASSERT_EQ(m_unregister(), S_OK);
  EXPECT_EQ(RegText(HKEY_CURRENT_USER, kUser + Handler("*")), LUMIVO_CLSID_TEXT);

  ASSERT_EQ(m_install(FALSE, L"user"), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kUser + kClass));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kUser + Handler("*")));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kUser + Handler("Folder")));
  // The folders of the handlers stay: other handlers live there.
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kUser + "*\\shellex\\ContextMenuHandlers"));
}

// The class of the first-level menu entry, beside the handler's, for every
// user and for the user: an apartment's object that COM creates.
TEST_F(Registration, TheFirstLevelEntrysClassComesAndGoesWithTheHandlers) {
  struct Way {
    const char* lpszName;
    HKEY hRoot;
    // The prefix of the class path: empty under HKEY_CLASSES_ROOT, kUser under HKEY_CURRENT_USER.
    std::string sClasses;
    std::function<HRESULT()> add, remove;
  } const ways[] = {
      {"every user", HKEY_CLASSES_ROOT, "", [this] { return m_register(); },
       [this] { return m_unregister(); }},
      {"the user", HKEY_CURRENT_USER, kUser, [this] { return m_install(TRUE, L"user"); },
       [this] { return m_install(FALSE, L"user"); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.lpszName);
    ASSERT_EQ(way.add(), S_OK);
    const std::string sServer = way.sClasses + kCommandClass + "\\InprocServer32";
    EXPECT_EQ(RegText(way.hRoot, sServer), m_plugin.Path());
    EXPECT_EQ(RegText(way.hRoot, sServer, "ThreadingModel"), "Apartment");
    EXPECT_EQ(SubKeyCount(way.hRoot, way.sClasses + kCommandClass), 1);
    if (way.hRoot == HKEY_CLASSES_ROOT) {
      // COM finds it (under Wine only what is registered for every user).
      const HRESULT hrOle = OleInitialize(nullptr);
      IExplorerCommand* lpCommand = nullptr;
      EXPECT_EQ(CoCreateInstance(CLSID_LumivoExplorerCommand, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IExplorerCommand, reinterpret_cast<void**>(&lpCommand)),
                S_OK);
      if (lpCommand) {
        EXPCMDFLAGS flags = 0;
        EXPECT_EQ(lpCommand->GetFlags(&flags), S_OK);
        EXPECT_EQ(flags, static_cast<EXPCMDFLAGS>(ECF_HASSUBCOMMANDS));
        lpCommand->Release();
      }
      // With the object released, COM can let go of the module here; this has to come before OLE
      // is shut down.
      CoFreeUnusedLibraries();
      // S_FALSE, the answer when OLE was already initialised on this thread, is a success too and
      // needs its own OleUninitialize.
      if (SUCCEEDED(hrOle)) OleUninitialize();
    }
    ASSERT_EQ(way.remove(), S_OK);
    EXPECT_FALSE(KeyExists(way.hRoot, way.sClasses + kCommandClass));
  }
}

TEST_F(Registration, OtherInstallCommandsAreRefusedAndWriteNothing) {
  // No command, an empty one, an unknown word, and the right word with a trailing space: the whole
  // text has to match.
  const wchar_t* const aCommands[] = {nullptr, L"", L"machine", L"user "};
  for (const wchar_t* lpszCommand : aCommands) {
    EXPECT_EQ(m_install(TRUE, lpszCommand), E_INVALIDARG);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kUser + kClass));
  }
}

}  // namespace
