// The module as an in-process server: its class object, the object count,
// its start at first use and end at unload (log lines), and the entry
// point that writes a template language file.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>

#include "DialogTestSupport.h"
#include "LumivoShell.h"
#include "PluginCopy.h"
#include "TavexDialog.h"

namespace {

using shelltest::PluginCopy;

// Drives a freshly loaded copy of the module through its exports and judges it by return codes,
// reference counts, log lines and the windows it opens. For the log tests, the settings built here
// send the log to trace.log among the copy's own files; the copy is reloaded with them, used, and
// the lines are read back. The entry points that open a window block until it closes, so a
// watchdog that answers it has to be set up before the call.
std::string LogSettings(const PluginCopy& plugin) {
  return "[@Root.Advanced]\r\nOptionLog=1\r\nOptionLogFileName=" + plugin.File("trace.log") +
         "\r\n";
}

// The texts of the log lines, without their dates, after the byte order
// mark that starts a new log.
std::vector<std::string> LogLines(const PluginCopy& plugin) {
  std::string bytes;
  std::vector<std::string> lines;
  // No log file gives an empty list, which is how a test sees that nothing has been logged yet.
  if (!testsupport::ReadBytes(plugin.File("trace.log"), bytes)) return lines;
  EXPECT_EQ(bytes.compare(0, 3, "\xEF\xBB\xBF"), 0) << "no byte order mark";
  std::size_t start = 3;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    // A last line without a line break runs to the end of the file.
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    // "dd/mm/yyyy hh:mm:ss text"
    lines.push_back(line.size() > 20 ? line.substr(20) : line);
    start = end + 2;
  }
  return lines;
}

TEST(LumivoServer, ClassObjectOnlyForTheHandlersClass) {
  PluginCopy plugin;
  ASSERT_TRUE(plugin.Loaded());
  auto getClassObject = plugin.Entry<shelltest::DllGetClassObjectFn>("DllGetClassObject");
  auto canUnload = plugin.Entry<shelltest::DllCanUnloadNowFn>("DllCanUnloadNow");
  ASSERT_TRUE(getClassObject && canUnload);

  // A pointer that is not null beforehand shows that the failing call itself clears it.
  void* lpObject = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject(CLSID_ShellLink, IID_IClassFactory, &lpObject),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(lpObject, nullptr);
  lpObject = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject(CLSID_LumivoMenu, IID_IDispatch, &lpObject), E_NOINTERFACE);
  EXPECT_EQ(lpObject, nullptr);
  // A factory whose first question failed is gone.
  EXPECT_EQ(canUnload(), S_OK);
}

TEST(LumivoServer, ObjectCountFollowsFactoriesAndMenus) {
  PluginCopy plugin;
  ASSERT_TRUE(plugin.Loaded());
  auto getClassObject = plugin.Entry<shelltest::DllGetClassObjectFn>("DllGetClassObject");
  auto canUnload = plugin.Entry<shelltest::DllCanUnloadNowFn>("DllCanUnloadNow");
  ASSERT_TRUE(getClassObject && canUnload);
  EXPECT_EQ(canUnload(), S_OK);

  IClassFactory* lpFactory = nullptr;
  ASSERT_EQ(
      getClassObject(CLSID_LumivoMenu, IID_IClassFactory, reinterpret_cast<void**>(&lpFactory)),
      S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  // The count follows objects, not locks: no LockServer(FALSE) comes after this, and the module
  // still reports at the end that it can be unloaded.
  EXPECT_EQ(lpFactory->LockServer(TRUE), S_OK);

  // Any outer object will do, since aggregation is refused as such.
  IUnknown* lpOuter = lpFactory;
  void* lpObject = reinterpret_cast<void*>(1);
  EXPECT_EQ(lpFactory->CreateInstance(lpOuter, IID_IUnknown, &lpObject), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(lpObject, nullptr);
  EXPECT_EQ(lpFactory->CreateInstance(nullptr, IID_IDispatch, &lpObject), E_NOINTERFACE);

  IShellExtInit* lpInit = nullptr;
  ASSERT_EQ(
      lpFactory->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void**>(&lpInit)),
      S_OK);
  // The factory is gone with this, so from here on the menu object alone keeps the module in use.
  EXPECT_EQ(lpFactory->Release(), 0u);
  EXPECT_EQ(canUnload(), S_FALSE);

  // Both views answer for the object; IUnknown is the initialisation view.
  IContextMenu3* lpMenu3 = nullptr;
  ASSERT_EQ(lpInit->QueryInterface(IID_IContextMenu3, reinterpret_cast<void**>(&lpMenu3)), S_OK);
  IUnknown* lpUnknown = nullptr;
  ASSERT_EQ(lpMenu3->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&lpUnknown)), S_OK);
  // COM's identity rule: asking for IUnknown through any interface of an object must lead to the
  // same pointer.
  EXPECT_EQ(static_cast<void*>(lpUnknown), static_cast<void*>(lpInit));
  void* lpNone = reinterpret_cast<void*>(1);
  EXPECT_EQ(lpMenu3->QueryInterface(IID_IDispatch, &lpNone), E_NOINTERFACE);
  EXPECT_EQ(lpNone, nullptr);
  lpUnknown->Release();
  lpMenu3->Release();
  EXPECT_EQ(canUnload(), S_FALSE);
  // The references of lpUnknown and lpMenu3 are already given back, so this is the last one and
  // the object ends here.
  EXPECT_EQ(lpInit->Release(), 0u);
  EXPECT_EQ(canUnload(), S_OK);
}

TEST(LumivoServer, StartsAtFirstUseNotAtLoadAndTracesItsEnd) {
  PluginCopy plugin;
  // Loads the module again with logging on, so its start has not happened yet when the log is
  // first read.
  ASSERT_TRUE(plugin.Reload(LogSettings(plugin)));
  EXPECT_TRUE(LogLines(plugin).empty());

  auto getClassObject = plugin.Entry<shelltest::DllGetClassObjectFn>("DllGetClassObject");
  ASSERT_NE(getClassObject, nullptr);
  // Two rounds, though the log must show the start only once.
  for (int i = 0; i < 2; ++i) {
    IClassFactory* lpFactory = nullptr;
    ASSERT_EQ(
        getClassObject(CLSID_LumivoMenu, IID_IClassFactory, reinterpret_cast<void**>(&lpFactory)),
        S_OK);
    lpFactory->Release();
  }
  const std::string sStart = "InitInstance " LUMIVO_PRODUCT_TITLE " [" + plugin.Path() + "]";
  EXPECT_EQ(LogLines(plugin), (std::vector<std::string>{"LoadTypeExtensionInfos", sStart}));

  // The closing lines are written during unloading, so the log is read again only after it.
  plugin.Unload();
  EXPECT_EQ(LogLines(plugin),
            (std::vector<std::string>{"LoadTypeExtensionInfos", sStart, "Exiting Instance",
                                      "ExitInstance", "StorageExit"}));
}

// The box LumivoMakeLangFile shows: its text and whether it has the error
// icon (else the information icon).
struct LangFileBox {
  // Stays empty, with both flags false, when the export is missing or no box appears.
  std::string sText;
  bool bError = false;
  bool bInformation = false;
};

LangFileBox MakeLangFile(const PluginCopy& plugin) {
  auto makeLangFile = plugin.Entry<shelltest::RundllEntryFn>("LumivoMakeLangFile");
  LangFileBox box;
  if (!makeLangFile) return box;
  dialogtest::Watchdog watchdog;
  // Runs while makeLangFile is held up by its box.
  watchdog.OnWindow("#32770", LUMIVO_PRODUCT_TITLE, [&box](HWND hBox) {
    box.sText = dialogtest::MessageBoxText(hBox);
    HICON hShown = nullptr;
    for (HWND hChild = GetWindow(hBox, GW_CHILD); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT)) {
      // The icon sits in a static control of the box, recognised by the type bits of its style.
      if ((GetWindowLongA(hChild, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
        hShown = reinterpret_cast<HICON>(SendMessageA(hChild, STM_GETICON, 0, 0));
    }
    // The system's icons are shared, so loading one again gives the same handle and the handles
    // can be compared.
    box.bError = hShown && hShown == LoadIconA(nullptr, IDI_ERROR);
    box.bInformation = hShown && hShown == LoadIconA(nullptr, IDI_INFORMATION);
    // Posted rather than sent, so this handler returns before the box closes.
    PostMessageA(hBox, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(makeLangFile(nullptr, nullptr, const_cast<char*>(""), SW_SHOW), 0);
  // Nothing pending means that the expected box did appear and was answered.
  EXPECT_EQ(watchdog.Pending(), 0u);
  return box;
}

TEST(LumivoServer, SetupShowsTheOptionsAndReturnsOnceTheyAreClosed) {
  PluginCopy plugin;
  ASSERT_TRUE(plugin.Loaded());
  auto setup = plugin.Entry<shelltest::RundllEntryFn>("LumivoSetup");
  ASSERT_NE(setup, nullptr);
  dialogtest::Watchdog watchdog;
  // A null class accepts a window of any class; the title alone decides.
  watchdog.OnWindow(nullptr, "Vantoro", [](HWND hDialog) {
    // Cancelled: nothing is written.
    PostMessageA(hDialog, WM_TAVEXENDDIALOG, 2, 0);
  });
  EXPECT_EQ(setup(nullptr, nullptr, const_cast<char*>(""), SW_SHOW), 0);
  EXPECT_EQ(watchdog.Pending(), 0u);
  EXPECT_FALSE(testsupport::FileExists(plugin.File("Lumivo.INI")));
}

TEST(LumivoServer, LanguageTemplateWrittenOrTheErrorBox) {
  {
    PluginCopy plugin;
    ASSERT_TRUE(plugin.Loaded());
    // Without a LanguageFile setting there is no name to write to, so the text ends after the
    // colon.
    const LangFileBox box = MakeLangFile(plugin);
    EXPECT_EQ(box.sText, "Fichier de langue g\xE9n\xE9r\xE9:\n");
    EXPECT_TRUE(box.bError);
  }
  {
    PluginCopy plugin;
    // A full path has to be used and shown exactly as it is set.
    const std::string sLanguage = plugin.File("english.lng");
    ASSERT_TRUE(plugin.Reload("[@Root]\r\nLanguageFile=" + sLanguage + "\r\n"));
    const LangFileBox box = MakeLangFile(plugin);
    EXPECT_EQ(box.sText, "Fichier de langue g\xE9n\xE9r\xE9:\n" + sLanguage);
    EXPECT_TRUE(box.bInformation);
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadBytes(sLanguage, bytes));
    EXPECT_NE(bytes.find("[LanguageFile]"), std::string::npos);
    EXPECT_NE(bytes.find("ImageInMenu="), std::string::npos);
  }
  {
    // A relative name: beside the module, whatever the working folder.
    PluginCopy plugin;
    ASSERT_TRUE(plugin.Reload("[@Root]\r\nLanguageFile=english.lng\r\n"));
    const LangFileBox box = MakeLangFile(plugin);
    EXPECT_EQ(box.sText, "Fichier de langue g\xE9n\xE9r\xE9:\n" + plugin.File("english.lng"));
    EXPECT_TRUE(box.bInformation);
    EXPECT_TRUE(testsupport::FileExists(plugin.File("english.lng")));
    // The test's own working folder must not receive the file.
    EXPECT_FALSE(testsupport::FileExists("english.lng"));
  }
}

}  // namespace
