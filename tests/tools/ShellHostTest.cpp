// The shell host: its data object, the handler discovery in the registry,
// the menu description, and a small handler of the tests
// (tests/tools/handler) hosted in this process and by shellhost.exe.
// clang-format off
#include <windows.h>  // first: the other system headers need it
#include <shellapi.h>
// clang-format on

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellHostCore.h"
#include "TestFiles.h"

using shellhost::ComPtr;
using shellhost::ContextMenu;
using shellhost::HandlerEntry;

namespace {

// The handler DLL compares against the same number in CLSID_ShellHostTestHandler, and
// kTestHandlerList spells it out again, so a new value has to go into all three places.
const char kTestClsid[] = "{5B0F4E2A-7C1D-4E8B-9A33-2D6C1F0A9E51}";
// Classes nobody registers.
const char kNobodyClsid[] = "{0D6A1C3E-55B2-4F7A-8E19-6C0B7D2E4A90}";
// The discovery test also uses this as a key name and looks it up by its first group, "{2E7F9B14",
// which must change along with it.
const char kOtherClsid[] = "{2E7F9B14-3A6D-4C85-B0E2-91F4D8A6C735}";
// Relative to a classes root: used as it stands below HKEY_CLASSES_ROOT, and behind
// "Software\Classes\" below HKEY_CURRENT_USER. The trailing backslash lets a key name be appended
// directly.
const char kHandlersKey[] = "*\\shellex\\ContextMenuHandlers\\";

// A key written for a test and deleted with everything below it.
class TestKey {
 public:
  // With lpszName null the text becomes the key's default value; with a name it becomes a value of
  // that name and the default stays unset. A constructor cannot report failure here, so tests
  // assert made() before they rely on the key.
  TestKey(HKEY hRoot, const std::string& path, const std::string& value,
          const char* lpszName = nullptr)
      : m_hRoot(hRoot), m_path(path) {
    HKEY hKey = nullptr;
    m_bMade = RegCreateKeyExA(hRoot, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &hKey,
                              nullptr) == ERROR_SUCCESS;
    if (m_bMade) {
      // REG_SZ data is counted in bytes with its terminating null, hence size() + 1. An empty
      // value is therefore written as one byte.
      m_bMade =
          RegSetValueExA(hKey, lpszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
      RegCloseKey(hKey);
    }
  }
  // Runs even if made() is false, because the key may exist although its value could not be
  // written. Only the last component of the path goes: parent keys that RegCreateKeyExA created on
  // the way stay, and an owner that wants them gone deletes them itself.
  ~TestKey() { RegDeleteTreeA(m_hRoot, m_path.c_str()); }
  // A copy would delete the key at its own end while the original still counts on it.
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;
  bool made() const { return m_bMade; }

 private:
  HKEY m_hRoot;
  std::string m_path;
  bool m_bMade = false;
};

// The tests' thread in a single-threaded apartment, as the file manager's.
class Apartment {
 public:
  // Tests that use COM objects declare the apartment first. Locals are destroyed in reverse order,
  // so the interface pointers declared after it are released before OleUninitialize runs.
  Apartment() : m_hr(OleInitialize(nullptr)) {}
  ~Apartment() {
    // S_FALSE, for a thread that was already initialized, counts as success and must be balanced
    // too; after a failure there is nothing to undo.
    if (SUCCEEDED(m_hr)) OleUninitialize();
  }
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;

 private:
  HRESULT m_hr;
};

std::string Absolute(const char* relative) { return shellhost::AbsolutePath(relative); }

// The test handler registered for every file, per user only.
class RegisteredTestHandler {
 public:
  // Two keys are needed: the default value of InprocServer32 tells COM which DLL holds the class,
  // and the default value below ContextMenuHandlers tells the discovery which class to create.
  RegisteredTestHandler()
      : m_server(HKEY_CURRENT_USER,
                 std::string("Software\\Classes\\CLSID\\") + kTestClsid + "\\InprocServer32",
                 Absolute(SHELLHOST_TEST_HANDLER)),
        m_handler(HKEY_CURRENT_USER,
                  std::string("Software\\Classes\\") + kHandlersKey + "ShellHostTestHandler",
                  kTestClsid) {}
  ~RegisteredTestHandler() {
    // m_server's path ends in InprocServer32, so its destructor would leave the class key above it
    // behind. This body runs before the members are destroyed; m_server then finds its key already
    // gone, and its delete simply fails unnoticed.
    RegDeleteTreeA(HKEY_CURRENT_USER,
                   (std::string("Software\\Classes\\CLSID\\") + kTestClsid).c_str());
  }
  bool made() const { return m_server.made() && m_handler.made(); }
  // Goes through FindHandlers instead of filling an entry by hand, so the test depends on the
  // discovery as well. If the key is not found the entry is empty, which the caller notices by
  // comparing sKeyName.
  HandlerEntry entry() const {
    for (const HandlerEntry& entry : shellhost::FindHandlers({"*"}))
      if (entry.sKeyName == "ShellHostTestHandler") return entry;
    return HandlerEntry();
  }

 private:
  TestKey m_server;
  TestKey m_handler;
};

// Keeps the order of discovery and gives "key name, space, class" for each match. Filtering by
// prefix keeps handlers that happen to be installed on the machine out of the comparison; rfind
// with position 0 can match at the start only.
std::vector<std::string> KeyNames(const std::vector<HandlerEntry>& entries, const char* prefix) {
  std::vector<std::string> names;
  for (const HandlerEntry& entry : entries)
    if (entry.sKeyName.rfind(prefix, 0) == 0) names.push_back(entry.sKeyName + " " + entry.sClsid);
  return names;
}

// The code keeps its initial value if the process was never started, so it cannot be mistaken for
// 0, 1 or 2, the exit codes the tests expect.
struct ProcessResult {
  DWORD code = 0xFFFFFFFF;
  std::string out;
};

// Runs shellhost.exe with the arguments, its standard output read through
// a pipe; a process that does not end within 60 s is ended (the test
// fails).
ProcessResult RunHost(const std::string& arguments) {
  ProcessResult result;
  // TRUE makes both pipe handles inheritable, which the child needs for its standard output.
  SECURITY_ATTRIBUTES security = {sizeof(security), nullptr, TRUE};
  HANDLE hRead = nullptr;
  HANDLE hWrite = nullptr;
  if (!CreatePipe(&hRead, &hWrite, &security, 0)) return result;
  // The read end belongs to this process alone, so its inheritance is taken back before the child
  // is created.
  SetHandleInformation(hRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = hWrite;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  // The path is quoted because it may contain spaces. CreateProcessA takes a writable buffer,
  // hence &command[0] below instead of c_str().
  std::string command = "\"" + Absolute(SHELLHOST_EXE) + "\" " + arguments;
  PROCESS_INFORMATION process = {};
  // The handles in startup reach the child only if inheritance is switched on here, the fifth
  // argument.
  const BOOL bStarted = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                       nullptr, &startup, &process);
  // Our copy of the write end must be closed before reading. While it is open the pipe has a
  // writer, and ReadFile would wait for more instead of failing once the child is gone.
  CloseHandle(hWrite);
  if (!bStarted) {
    CloseHandle(hRead);
    ADD_FAILURE() << "shellhost.exe does not start: " << GetLastError();
    return result;
  }
  char buffer[4096];
  DWORD cbRead = 0;
  // Read to the end before waiting for the process: a child whose output fills the pipe blocks in
  // its write, and would not end while we waited without reading.
  while (ReadFile(hRead, buffer, sizeof(buffer), &cbRead, nullptr) && cbRead > 0)
    result.out.append(buffer, cbRead);
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "shellhost.exe " << arguments << " did not end";
    TerminateProcess(process.hProcess, 99);
    // TerminateProcess only starts the ending. Waiting again lets GetExitCodeProcess return 99 and
    // not the code of a process still running.
    WaitForSingleObject(process.hProcess, 10000);
  }
  GetExitCodeProcess(process.hProcess, &result.code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(hRead);
  // The program writes text: its line ends are "\n" or "\r\n".
  std::string text;
  // Dropping every carriage return lets the expected texts be written with "\n" alone.
  for (char c : result.out)
    if (c != '\r') text += c;
  result.out = text;
  return result;
}

// Ids start at 1 and follow the handler's offsets: offset 0 is the sub-menu item (id 1), 1 is
// Alpha (id 2), 2 is Beta (id 3). "ids 3" is the number the handler returns from QueryContextMenu.
// The size 48x20 exists only in its answer to WM_MEASUREITEM, so this line also shows that the
// message reached it.
const char kTestHandlerList[] =
    "handler {5B0F4E2A-7C1D-4E8B-9A33-2D6C1F0A9E51} ShellHostTestHandler ids 3\n"
    "0 id=1 string \"Test handler\" submenu\n"
    "  0 id=2 string \"Alpha\"\n"
    "  1 id=0 separator\n"
    "  2 id=3 ownerdraw \"\" ownerdraw=48x20\n";

}  // namespace

// Reads the data object back with the shell's own DragQueryFile functions, then checks who owns
// the memory, names that are not valid UTF-16, and the two ways of refusing a request.
TEST(ShellHostDataObject, GivesThePathsAsDropFilesAndRefusesOtherFormats) {
  Apartment apartment;
  // In UTF-8, handed on in UTF-16 as the file manager hands them.
  const std::vector<std::string> paths = {
      "C:\\Photos\\Plage.jpg", "C:\\Photos\\\xC3\x89t\xC3\xA9 \xE2\x98\x95.png", "D:\\Notes"};
  const std::vector<std::wstring> wide = {L"C:\\Photos\\Plage.jpg",
                                          L"C:\\Photos\\\u00C9t\u00E9 \u2615.png", L"D:\\Notes"};
  // What the A functions give back for the same paths. The bytes C9 and E9 suppose a Western code
  // page such as 1252; U+2615 has no character there and becomes "?".
  const std::vector<std::string> ansi = {"C:\\Photos\\Plage.jpg", "C:\\Photos\\\xC9t\xE9 ?.png",
                                         "D:\\Notes"};
  ComPtr<IDataObject> data;
  ASSERT_EQ(S_OK, shellhost::CreateHDropDataObject(paths, data.Put()));

  FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(S_OK, data->QueryGetData(&format));
  STGMEDIUM first = {};
  ASSERT_EQ(S_OK, data->GetData(&format, &first));
  EXPECT_EQ(static_cast<DWORD>(TYMED_HGLOBAL), first.tymed);
  // A null pUnkForRelease means the receiver owns the memory and ReleaseStgMedium frees it, as is
  // done below for each medium received.
  EXPECT_EQ(nullptr, first.pUnkForRelease);
  auto hDrop = static_cast<HDROP>(first.hGlobal);
  {
    const DROPFILES* pDrop = static_cast<const DROPFILES*>(GlobalLock(first.hGlobal));
    ASSERT_NE(nullptr, pDrop);
    // The list must be in UTF-16; in an ANSI list the U+2615 of the second path would already be
    // lost.
    EXPECT_TRUE(pDrop->fWide);
    GlobalUnlock(first.hGlobal);
  }
  // Index 0xFFFFFFFF asks for the number of files. It is asserted because the loop below indexes
  // three entries.
  ASSERT_EQ(3u, DragQueryFileW(hDrop, 0xFFFFFFFF, nullptr, 0));
  for (UINT i = 0; i < 3; ++i) {
    wchar_t path[MAX_PATH] = {};
    EXPECT_EQ(wide[i].size(), DragQueryFileW(hDrop, i, path, MAX_PATH));
    EXPECT_TRUE(wide[i] == path) << paths[i];
    char narrow[MAX_PATH] = {};
    DragQueryFileA(hDrop, i, narrow, MAX_PATH);
    EXPECT_EQ(ansi[i], narrow);
  }
  // Each call hands out a copy of its own, which the caller frees.
  STGMEDIUM second = {};
  ASSERT_EQ(S_OK, data->GetData(&format, &second));
  EXPECT_NE(first.hGlobal, second.hGlobal);
  // The first copy is freed before the second is read, so memory shared between the two would show
  // up in the query that follows.
  ReleaseStgMedium(&first);
  char path[MAX_PATH] = {};
  // This path is plain ASCII, so its length is the same in UTF-8 and in the ANSI code page and
  // paths[2].size() can serve as the expected length.
  EXPECT_EQ(paths[2].size(), DragQueryFileA(static_cast<HDROP>(second.hGlobal), 2, path, MAX_PATH));
  ReleaseStgMedium(&second);

  // UTF-16 that is no text (a lone surrogate, which names may hold) goes
  // as it is, from its UTF-8 form (WTF-8) or given in UTF-16.
  const std::wstring bad = L"C:\\Photos\\bad\xD800.jpg";
  // The three bytes come from the ordinary UTF-8 pattern applied to D800: the top four bits D give
  // ED, the middle six bits 20 (hex) give A0, the last six bits 0 give 80. Strict UTF-8 forbids
  // this sequence, so a strict converter would not bring the name back.
  EXPECT_EQ("C:\\Photos\\bad\xED\xA0\x80.jpg", shellhost::NarrowHostText(bad));
  EXPECT_TRUE(shellhost::WidenHostText(shellhost::NarrowHostText(bad)) == bad);
  // Form 0 passes the narrow text, form 1 the UTF-16 text, through the two overloads of
  // CreateHDropDataObject; both must yield the same path.
  for (int iForm = 0; iForm < 2; ++iForm) {
    ComPtr<IDataObject> badData;
    ASSERT_EQ(S_OK,
              iForm
                  ? shellhost::CreateHDropDataObject(std::vector<std::wstring>{bad}, badData.Put())
                  : shellhost::CreateHDropDataObject(
                        std::vector<std::string>{shellhost::NarrowHostText(bad)}, badData.Put()));
    STGMEDIUM medium = {};
    ASSERT_EQ(S_OK, badData->GetData(&format, &medium));
    wchar_t badPath[MAX_PATH] = {};
    EXPECT_EQ(bad.size(), DragQueryFileW(static_cast<HDROP>(medium.hGlobal), 0, badPath, MAX_PATH));
    EXPECT_TRUE(bad == badPath);
    ReleaseStgMedium(&medium);
  }

  FORMATETC text = {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  // The two refusals are told apart: a wrong clipboard format gives DV_E_FORMATETC, while the
  // right format asked for in a stream gives DV_E_TYMED.
  EXPECT_EQ(DV_E_FORMATETC, data->QueryGetData(&text));
  EXPECT_EQ(DV_E_FORMATETC, data->GetData(&text, &medium));
  FORMATETC stream = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
  EXPECT_EQ(DV_E_TYMED, data->GetData(&stream, &medium));
}

TEST(ShellHostDiscovery, ReadsTheUsersClassesFirstAndListsAClassOnce) {
  Apartment apartment;
  const std::string user = std::string("Software\\Classes\\") + kHandlersKey;
  // The same class under two key names, one per root: the user's is kept.
  TestKey userKey(HKEY_CURRENT_USER, user + "ShellHostTestNobody", kNobodyClsid);
  // "ShellHostTestA" sorts before the user's "ShellHostTestNobody", so merely taking the first
  // name in alphabetical order would keep the wrong key. Making this key needs the right to write
  // below HKEY_CLASSES_ROOT.
  TestKey machineDuplicate(HKEY_CLASSES_ROOT, std::string(kHandlersKey) + "ShellHostTestA",
                           kNobodyClsid);
  TestKey machineOther(HKEY_CLASSES_ROOT, std::string(kHandlersKey) + "ShellHostTestOther",
                       kOtherClsid);
  // A key without a default value whose name is the class.
  TestKey named(HKEY_CURRENT_USER, user + kOtherClsid, "", "Unused");
  ASSERT_TRUE(userKey.made() && machineDuplicate.made() && machineOther.made() && named.made());

  const std::vector<HandlerEntry> entries = shellhost::FindHandlers({"*"});
  // The prefix fits three of the four keys, and just the user's may remain: ShellHostTestA repeats
  // its class, and ShellHostTestOther repeats the class of the key named by its CLSID.
  EXPECT_EQ((std::vector<std::string>{std::string("ShellHostTestNobody ") + kNobodyClsid}),
            KeyNames(entries, "ShellHostTest"));
  // The class named by the key itself comes from the user's classes, so
  // the machine's key of the same class is left out.
  EXPECT_EQ((std::vector<std::string>{std::string(kOtherClsid) + " " + kOtherClsid}),
            KeyNames(entries, "{2E7F9B14"));
  EXPECT_TRUE(KeyNames(entries, "ShellHostTestOther").empty());
  // Folders read other classes.
  EXPECT_TRUE(KeyNames(shellhost::FindHandlers({"Folder", "Directory"}), "ShellHostTest").empty());

  // A class nobody registered fails at its creation.
  ContextMenu menu;
  // Only the test's own entry is built, so that handlers installed on the machine are not loaded
  // into this process.
  std::vector<HandlerEntry> nobody;
  for (const HandlerEntry& entry : entries)
    if (entry.sKeyName == "ShellHostTestNobody") nobody.push_back(entry);
  // Build succeeds although the one handler cannot be created: the failure goes into the
  // description, here with REGDB_E_CLASSNOTREG, 0x80040154.
  ASSERT_TRUE(menu.Build({"C:\\windows\\win.ini"}, nobody));
  EXPECT_EQ(
      std::string("handler ") + kNobodyClsid + " ShellHostTestNobody failed create 0x80040154\n",
      menu.Describe());
}

TEST(ShellHostDiscovery, ClassesOfASelection) {
  testsupport::TempDir dir;
  const std::string file = dir.file("a.txt");
  ASSERT_TRUE(testsupport::WriteBytes(file, "a"));
  EXPECT_EQ((std::vector<std::string>{"*"}), shellhost::SelectionClasses({file}));
  EXPECT_EQ((std::vector<std::string>{"Folder", "Directory"}),
            shellhost::SelectionClasses({dir.path()}));
  // The directory comes first in the selection, yet "*" comes first in the answer: the order of
  // the classes does not follow the order of the paths.
  EXPECT_EQ((std::vector<std::string>{"*", "Folder", "Directory"}),
            shellhost::SelectionClasses({dir.path(), file}));
}

// Uses plain menus made here, without any handler, so it needs no apartment. Each item shows one
// kind or state, and the sub-menu's lines are indented by two spaces.
TEST(ShellHostDescription, DescribesEveryKindOfItem) {
  HMENU hMenu = CreatePopupMenu();
  HMENU hSub = CreatePopupMenu();
  // Width and height differ so that swapping them would show in "bitmap=16x12".
  HBITMAP hBitmap = CreateBitmap(16, 12, 1, 32, nullptr);
  HBITMAP hCheck = CreateBitmap(13, 13, 1, 1, nullptr);
  ASSERT_TRUE(hMenu && hSub && hBitmap && hCheck);
  AppendMenuA(hMenu, MF_STRING, 5, "One");
  AppendMenuA(hMenu, MF_SEPARATOR, 0, nullptr);
  // E9 is a byte of the ANSI code page, and the expected text holds the same byte: the description
  // is not in UTF-8 here.
  AppendMenuA(hSub, MF_STRING | MF_CHECKED, 7, "Inner \xE9t\xE9");
  AppendMenuA(hSub, MF_STRING | MF_GRAYED, 8, "Off");
  AppendMenuA(hSub, MF_BITMAP, 9, reinterpret_cast<const char*>(hBitmap));
  AppendMenuA(hSub, MF_STRING, 10, "Marks");
  SetMenuItemBitmaps(hSub, 10, MF_BYCOMMAND, hCheck, hCheck);
  // Nothing answers WM_MEASUREITEM for this item, hence the expected size 0x0.
  AppendMenuA(hSub, MF_OWNERDRAW, 11, nullptr);
  // A sub-menu item without an id of its own.
  MENUITEMINFOA sub = {};
  sub.cbSize = sizeof(sub);
  // MIIM_ID is left out, so the item keeps id 0 and is described as "id=0".
  sub.fMask = MIIM_STRING | MIIM_SUBMENU;
  sub.hSubMenu = hSub;
  sub.dwTypeData = const_cast<char*>("Sub");
  // TRUE makes 2 a position, not a command id, which puts the item after the separator.
  InsertMenuItemA(hMenu, 2, TRUE, &sub);
  AppendMenuA(hMenu, MF_STRING, 12, "Main");
  SetMenuDefaultItem(hMenu, 12, FALSE);

  EXPECT_EQ(
      "0 id=5 string \"One\"\n"
      "1 id=0 separator\n"
      "2 id=0 string \"Sub\" submenu\n"
      "  0 id=7 string \"Inner \xE9t\xE9\" checked\n"
      "  1 id=8 string \"Off\" disabled\n"
      "  2 id=9 bitmap \"\" bitmap=16x12\n"
      "  3 id=10 string \"Marks\" checkbitmaps\n"
      "  4 id=11 ownerdraw \"\" ownerdraw=0x0\n"
      "3 id=12 string \"Main\" default\n",
      shellhost::DescribeMenu(hMenu));
  // DestroyMenu also destroys hSub, which is attached to hMenu. Bitmaps are not owned by a menu
  // and are deleted one by one, after the menu that shows them.
  DestroyMenu(hMenu);
  DeleteObject(hBitmap);
  DeleteObject(hCheck);
}

// Follows one handler from the registry to its unloading. The DLL is loaded into this process, so
// its exported functions can tell what it really received, beyond what the host reports.
TEST(ShellHostHandler, BuildsDescribesInvokesAndUnloadsAHandlerRegisteredPerUser) {
  Apartment apartment;
  RegisteredTestHandler registered;
  ASSERT_TRUE(registered.made());
  const HandlerEntry entry = registered.entry();
  ASSERT_EQ("ShellHostTestHandler", entry.sKeyName);
  testsupport::TempDir dir;
  const std::string file = dir.file("a.txt");
  ASSERT_TRUE(testsupport::WriteBytes(file, "a"));
  const char* module = "shellhost_test_handler.dll";
  {
    // The block ends the menu's life, and with it the handler's objects, before the check that the
    // DLL has been unloaded.
    ContextMenu menu;
    ASSERT_TRUE(menu.Build({file, dir.path()}, {entry}));
    EXPECT_EQ(kTestHandlerList, menu.Describe());
    // GetModuleHandleA does not raise the module's load count, so looking at it here does not keep
    // it loaded.
    HMODULE hModule = GetModuleHandleA(module);
    ASSERT_NE(nullptr, hModule);
    using CountFn = int (*)();
    auto lastFileCount = reinterpret_cast<CountFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(hModule, "TestHandlerLastFileCount")));
    auto lastInvoked = reinterpret_cast<CountFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(hModule, "TestHandlerLastInvoked")));
    ASSERT_TRUE(lastFileCount && lastInvoked);
    // The handler counted the file and the directory when it was initialized from the data object.
    EXPECT_EQ(2, lastFileCount());

    EXPECT_EQ("Alpha help", menu.HelpText(2));
    // The handler refuses help text for Beta, and the refusal comes out as an empty string.
    EXPECT_EQ("", menu.HelpText(3));
    UINT id = 0;
    std::string name;
    // Verbs are found without regard to case, and the name comes back in the handler's own
    // spelling.
    ASSERT_TRUE(menu.FindCommand("beta_verb", &id, &name));
    EXPECT_EQ(3u, id);
    EXPECT_EQ("BETA_VERB", name);
    // A number is taken as a menu id: 2 is Alpha, the handler's offset 1.
    ASSERT_TRUE(menu.FindCommand("2", &id, &name));
    EXPECT_EQ(2u, id);
    EXPECT_EQ("ALPHA_VERB", name);
    ASSERT_TRUE(menu.FindCommand("Alpha", &id, &name));
    EXPECT_EQ(2u, id);
    // The sub-menu item and ids the menu does not hold are no commands.
    EXPECT_FALSE(menu.FindCommand("1", &id, &name));
    EXPECT_FALSE(menu.FindCommand("4", &id, &name));
    EXPECT_FALSE(menu.FindCommand("GAMMA_VERB", &id, &name));

    EXPECT_EQ(S_OK, menu.Invoke(3, nullptr));
    // Id 3 less the first id 1 is offset 2, which the handler records.
    EXPECT_EQ(2, lastInvoked());
    EXPECT_EQ(E_INVALIDARG, menu.Invoke(40, nullptr));
  }
  // Its objects released, the module said it could go, and went.
  EXPECT_EQ(nullptr, GetModuleHandleA(module));

  shellhost::ResourceCounts before;
  shellhost::ResourceCounts after;
  std::string list;
  // RepeatCycle gets only the selection, so it finds the handler through the registry, possibly
  // with others; the list is therefore searched and not compared whole. Equal counts before and
  // after 20 cycles show that no GDI, user or kernel handle is left over per cycle.
  ASSERT_TRUE(shellhost::RepeatCycle({file}, 20, &list, &before, &after));
  EXPECT_NE(std::string::npos, list.find("ShellHostTestHandler ids 3\n"));
  EXPECT_EQ(before.gdi, after.gdi);
  EXPECT_EQ(before.user, after.user);
  EXPECT_EQ(before.handles, after.handles);
}

// The keys are in the user's registry, so the child process sees them as well. The exit codes
// expected are 0 for success, 1 for a command that is not found, and 2 for unusable arguments or a
// missing file.
TEST(ShellHostProgram, ListsInvokesAndRefusesWhatItCannotFind) {
  RegisteredTestHandler registered;
  ASSERT_TRUE(registered.made());
  testsupport::TempDir dir;
  const std::string file = dir.file("a.txt");
  ASSERT_TRUE(testsupport::WriteBytes(file, "a"));
  const std::string quoted = " \"" + file + "\"";

  ProcessResult list = RunHost("--list" + quoted);
  EXPECT_EQ(0u, list.code);
  // Other handlers of the prefix may come first: ids are numbered after
  // theirs, so only the handler line is compared.
  EXPECT_NE(std::string::npos, list.out.find("ShellHostTestHandler ids 3\n")) << list.out;

  ProcessResult invoked = RunHost("--invoke ALPHA_VERB" + quoted);
  EXPECT_EQ(0u, invoked.code);
  // The id after "invoked " is not compared, because other handlers may shift it; the verb and the
  // result after it are.
  EXPECT_EQ(0u, invoked.out.rfind("invoked ", 0)) << invoked.out;
  EXPECT_NE(std::string::npos, invoked.out.find(" ALPHA_VERB 0x00000000\n")) << invoked.out;

  EXPECT_EQ(1u, RunHost("--invoke 32000" + quoted).code);
  EXPECT_EQ(1u, RunHost("--invoke NO_SUCH_VERB" + quoted).code);
  EXPECT_EQ(2u, RunHost("--invoke").code);
  EXPECT_EQ(2u, RunHost("--list \"" + dir.file("missing.txt") + "\"").code);
  EXPECT_EQ(2u, RunHost("--frobnicate").code);
}

// --- The first-level menu ------------------------------------------------------

namespace {

// Must match CLSID_ShellHostTestCommand in the handler DLL and the first line of kTestCommandList.
const char kTestCommandClsid[] = "{9C4E1B7A-2F3D-4A6E-8B51-7D0E2C9F1A64}";

// The test handler's first-level command, its class registered per user
// only (as the file manager's package leaves it to COM).
class RegisteredTestCommand {
 public:
  // There is no key below ContextMenuHandlers: this class is not discovered, its CLSID is handed
  // to the menu or to the program directly.
  RegisteredTestCommand()
      : m_server(HKEY_CURRENT_USER,
                 std::string("Software\\Classes\\CLSID\\") + kTestCommandClsid + "\\InprocServer32",
                 Absolute(SHELLHOST_TEST_HANDLER)) {}
  ~RegisteredTestCommand() {
    RegDeleteTreeA(HKEY_CURRENT_USER,
                   (std::string("Software\\Classes\\CLSID\\") + kTestCommandClsid).c_str());
  }
  bool made() const { return m_server.made(); }

 private:
  TestKey m_server;
};

// Ids here count from 0 in the order of the walk: the command itself is 0 and its four rows are 1
// to 4, five in all. Unlike in the context menu, the separator uses up an id, and so does the
// hidden row.
const char kTestCommandList[] =
    "handler {9C4E1B7A-2F3D-4A6E-8B51-7D0E2C9F1A64} IExplorerCommand ids 5\n"
    "0 id=0 string \"Test command\" submenu\n"
    "  0 id=1 string \"Alpha\" icon=shellhost_test_handler.dll,-1\n"
    "  1 id=2 separator\n"
    "  2 id=3 string \"Hidden\" hidden\n"
    "  3 id=4 string \"Gamma\" disabled\n";

}  // namespace

// The item array holds the selection's paths whole, whatever their script.
TEST(ShellHostModern, TheItemArrayGivesEachPathBack) {
  Apartment apartment;
  testsupport::TempDir dir;
  // The names mix an accented Latin letter with Greek ones, so code page 1252 cannot hold them
  // both; the files are therefore created through the wide function.
  const std::vector<std::string> paths = {dir.file("caf\xC3\xA9.txt"),
                                          dir.file("\xCE\xB1\xCE\xB2\xCE\xB3.txt"), dir.path()};
  // Just the first two are created. The third path is the temporary directory, which exists
  // already.
  for (size_t i = 0; i < 2; ++i) {
    HANDLE hFile = CreateFileW(shellhost::WidenHostText(paths[i]).c_str(), GENERIC_WRITE, 0,
                               nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
    CloseHandle(hFile);
  }
  ComPtr<IShellItemArray> items;
  ASSERT_EQ(S_OK, shellhost::CreateShellItemArray(paths, items.Put()));
  DWORD count = 0;
  ASSERT_EQ(S_OK, items->GetCount(&count));
  ASSERT_EQ(paths.size(), count);
  for (DWORD i = 0; i < count; ++i) {
    ComPtr<IShellItem> item;
    ASSERT_EQ(S_OK, items->GetItemAt(i, item.Put()));
    LPWSTR pszPath = nullptr;
    ASSERT_EQ(S_OK, item->GetDisplayName(SIGDN_FILESYSPATH, &pszPath));
    EXPECT_EQ(shellhost::WidenHostText(paths[i]), pszPath);
    // The string returned by GetDisplayName belongs to the caller and is COM task memory.
    CoTaskMemFree(pszPath);
  }
  ComPtr<IShellItemArray> none;
  EXPECT_NE(S_OK, shellhost::CreateShellItemArray({dir.file("missing.txt")}, none.Put()));
}

// Checks the same stages as the context menu's test, but for a command that is created by its
// CLSID and asked for its sub-commands.
TEST(ShellHostModern, DescribesFindsAndInvokesTheCommandsOfAClassRegisteredPerUser) {
  Apartment apartment;
  RegisteredTestCommand registered;
  ASSERT_TRUE(registered.made());
  testsupport::TempDir dir;
  const std::string file = dir.file("a.txt");
  ASSERT_TRUE(testsupport::WriteBytes(file, "a"));
  const char* module = "shellhost_test_handler.dll";
  {
    shellhost::ExplorerMenu menu;
    ASSERT_TRUE(menu.Build({file, dir.path()}, kTestCommandClsid));
    EXPECT_EQ(kTestCommandList, menu.Describe());
    EXPECT_EQ("Alpha tip", menu.ToolTip(1));
    EXPECT_EQ("", menu.ToolTip(4));
    UINT id = 0;
    std::string name;
    ASSERT_TRUE(menu.FindCommand("Alpha", &id, &name));
    EXPECT_EQ(1u, id);
    EXPECT_EQ("Alpha", name);
    ASSERT_TRUE(menu.FindCommand("1", &id, &name));
    EXPECT_EQ(1u, id);
    // The command with sub-commands, a separator, a hidden or disabled
    // command and ids of none cannot be invoked.
    for (const char* command : {"0", "2", "3", "Hidden", "4", "Gamma", "5", "Beta"})
      EXPECT_FALSE(menu.FindCommand(command, &id, &name)) << command;

    // Never shown; it exists so that the command can be seen to receive its window. The handle
    // passed to Invoke travels through the site's IOleWindow into the DLL, where lastOwner reads
    // it.
    HWND hOwner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    EXPECT_EQ(S_OK, menu.Invoke(1, hOwner));
    HMODULE hModule = GetModuleHandleA(module);
    ASSERT_NE(nullptr, hModule);
    using CountFn = int (*)();
    using OwnerFn = HWND (*)();
    auto lastInvoked = reinterpret_cast<CountFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(hModule, "TestHandlerLastInvoked")));
    auto lastFileCount = reinterpret_cast<CountFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(hModule, "TestHandlerLastFileCount")));
    auto lastOwner = reinterpret_cast<OwnerFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(hModule, "TestHandlerLastOwner")));
    ASSERT_TRUE(lastInvoked && lastFileCount && lastOwner);
    // Sub-commands record 10 plus their row, and Alpha is row 0 although its id is 1.
    EXPECT_EQ(10, lastInvoked());
    EXPECT_EQ(2, lastFileCount());
    EXPECT_EQ(hOwner, lastOwner());
    DestroyWindow(hOwner);
    EXPECT_EQ(E_INVALIDARG, menu.Invoke(40, nullptr));
  }
  // Its objects released, the module said it could go, and went.
  EXPECT_EQ(nullptr, GetModuleHandleA(module));

  shellhost::ExplorerMenu none;
  // In contrast to ContextMenu, Build returns false when the class cannot be created, yet Describe
  // still gives the reason.
  EXPECT_FALSE(none.Build({file}, kNobodyClsid));
  EXPECT_EQ(std::string("handler ") + kNobodyClsid + " IExplorerCommand failed create 0x80040154\n",
            none.Describe());
}

TEST(ShellHostProgram, ModernListsInvokesAndRefusesWhatItCannotFind) {
  RegisteredTestCommand registered;
  ASSERT_TRUE(registered.made());
  testsupport::TempDir dir;
  const std::string file = dir.file("a.txt");
  ASSERT_TRUE(testsupport::WriteBytes(file, "a"));
  const std::string quoted = " \"" + file + "\"";
  const std::string modern = std::string("--modern=") + kTestCommandClsid;

  ProcessResult list = RunHost(modern + " --list" + quoted);
  EXPECT_EQ(0u, list.code);
  // The whole output can be compared here, since --modern names a single class and no other
  // handler adds lines or shifts ids. The next check shows that listing is also what happens
  // without --list.
  EXPECT_EQ(kTestCommandList, list.out);
  EXPECT_EQ(kTestCommandList, RunHost(modern + quoted).out);

  for (const char* command : {"Alpha", "1"}) {
    ProcessResult invoked = RunHost("--answer-ok " + modern + " --invoke " + command + quoted);
    EXPECT_EQ(0u, invoked.code) << command;
    // Title and id lead to the same command, so both runs print the same line.
    EXPECT_EQ("invoked 1 Alpha 0x00000000\n", invoked.out) << command;
  }
  EXPECT_EQ(1u, RunHost(modern + " --invoke Hidden" + quoted).code);
  EXPECT_EQ(1u, RunHost(modern + " --invoke 3" + quoted).code);
  ProcessResult nobody = RunHost(std::string("--modern=") + kNobodyClsid + quoted);
  // An unregistered class gives 1, like a command that is not found; 2 is kept for the arguments
  // and paths checked below.
  EXPECT_EQ(1u, nobody.code);
  EXPECT_NE(std::string::npos, nobody.out.find(" failed create 0x80040154\n")) << nobody.out;
  EXPECT_EQ(2u, RunHost(modern + " --invoke").code);
  EXPECT_EQ(2u, RunHost(modern + " --list \"" + dir.file("missing.txt") + "\"").code);
}
