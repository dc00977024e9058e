// The plug-in's three dialogs on real windows: the options dialog and the
// profile chooser on the live trees and the settings file, the Shift rule
// of the chooser, the rename-and-replace dialog on real files and the
// values it keeps, a settings file that refuses the save, and the icon of
// the real Lumivo.dll. Every modal wait has a watchdog.
#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "LumivoErrorBoxes.h"
#include "LumivoLang.h"
#include "LumivoLib.h"
#include "LumivoSettingsFixture.h"
#include "LumivoTavex.h"
#include "PlatformFiles.h"
#include "RenameJournal.h"
#include "TestSupport.h"

using dialogtest::Text;
using dialogtest::Watchdog;
using lumivotest::PluginSettings;
using testsupport::FileBytes;
using testsupport::FileExists;
using testsupport::TreeLines;
using testsupport::WriteBytes;

namespace {

const char kOptionsTitle[] = "Vantoro";
const char kProfileTitle[] = "Options";
const char kReplaceTitle[] = "S\xE9lectionnez le mode de remplacement";

HWND Control(HWND hDialog, int i) { return GetDlgItem(hDialog, TAVEXID_CONTROL + i); }

// What a user typing in control i leaves: the text, and the notice the
// edit sends, which copies it into the live item.
void Type(HWND hDialog, int i, const char* lpszText) {
  SetWindowTextA(Control(hDialog, i), lpszText);
  PostMessageA(hDialog, WM_COMMAND, MAKEWPARAM(TAVEXID_CONTROL + i, EN_CHANGE),
               reinterpret_cast<LPARAM>(Control(hDialog, i)));
}

void Check(HWND hDialog, int i, bool bChecked) {
  SendMessageA(Control(hDialog, i), BM_SETCHECK, bChecked ? BST_CHECKED : BST_UNCHECKED, 0);
  PostMessageA(hDialog, WM_COMMAND, MAKEWPARAM(TAVEXID_CONTROL + i, BN_CLICKED),
               reinterpret_cast<LPARAM>(Control(hDialog, i)));
}

bool IsChecked(HWND hDialog, int i) {
  return SendMessageA(Control(hDialog, i), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The text of the combo box's selection ("" for none).
std::string Selected(HWND hCombo) {
  const LRESULT lIndex = SendMessageA(hCombo, CB_GETCURSEL, 0, 0);
  if (lIndex == CB_ERR) return std::string();
  char szText[256] = "";
  SendMessageA(hCombo, CB_GETLBTEXT, static_cast<WPARAM>(lIndex), reinterpret_cast<LPARAM>(szText));
  return szText;
}

void Select(HWND hCombo, const char* lpszText) {
  SendMessageA(hCombo, CB_SETCURSEL,
               static_cast<WPARAM>(SendMessageA(hCombo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(lpszText))),
               0);
}

void PostOk(HWND hDialog) { PostMessageA(hDialog, WM_COMMAND, IDOK, 0); }
void PostCancel(HWND hDialog) { PostMessageA(hDialog, WM_TAVEXENDDIALOG, 2, 0); }

// Waits (from the watchdog's thread) until the window is enabled or not.
bool BecomesEnabled(HWND hWnd, bool bEnabled) {
  for (int i = 0; i < 200; ++i) {
    if ((IsWindowEnabled(hWnd) != FALSE) == bEnabled) return true;
    Sleep(10);
  }
  return false;
}

// The node of the navigation tree with that text, or null.
HTREEITEM FindNode(HWND hTree, HTREEITEM hItem, const char* lpszText) {
  for (; hItem; hItem = TreeView_GetNextSibling(hTree, hItem)) {
    char szText[256] = "";
    TVITEMA item = {};
    item.mask = TVIF_TEXT;
    item.hItem = hItem;
    item.pszText = szText;
    item.cchTextMax = sizeof szText;
    SendMessageA(hTree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    if (std::string(szText) == lpszText) return hItem;
    if (HTREEITEM hFound = FindNode(hTree, TreeView_GetChild(hTree, hItem), lpszText))
      return hFound;
  }
  return nullptr;
}

// The Shift key held through the system's input while the object lives.
class ShiftHeld {
 public:
  ShiftHeld() { Send(0); }
  ~ShiftHeld() { Send(KEYEVENTF_KEYUP); }
  ShiftHeld(const ShiftHeld&) = delete;
  ShiftHeld& operator=(const ShiftHeld&) = delete;

 private:
  static void Send(DWORD dwFlags) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = VK_SHIFT;
    input.ki.dwFlags = dwFlags;
    SendInput(1, &input, sizeof input);
    // The key state follows once the input has gone through.
    dialogtest::PumpUntil([dwFlags] { return (GetAsyncKeyState(VK_SHIFT) < 0) == (dwFlags == 0); },
                          2000);
  }
};

// Trees with one profile row, which the chooser's reference names.
bool InitWithProfile(const std::string& sModule) {
  if (!StorageInitForModule(sModule)) return false;
  TavexDataList* lpProfiles = lumivotest::List("ProfilesList");
  if (!lpProfiles || !lpProfiles->AddModel()) return false;
  TavexGet(lpProfiles->GetStorage(0), "ProfileName")->FromString("Web");
  return TavexSetIntValue(TavexGet(ProfileStorage, "ProfileReference"), 0);
}

class PluginDialogs : public PluginSettings {
 protected:
  void SetUp() override { ASSERT_TRUE(InitWithProfile(Module())); }
  // The settings file, or "" when there is none.
  std::string SettingsBytes() const {
    return FileExists(Settings()) ? FileBytes(Settings()) : std::string();
  }
};

// A value changed in the options dialog, then cancelled: the trees are
// restored and nothing is written.
TEST_F(PluginDialogs, CancelledOptionsLeaveTreesAndFileAlone) {
  ASSERT_TRUE(StorageSave(RootStorage));
  const std::string saved = FileBytes(Settings());
  const std::vector<std::string> root = TreeLines(RootStorage);
  const std::vector<std::string> profile = TreeLines(ProfileStorage);
  bool bEdited = false;
  {
    Watchdog watchdog;
    watchdog.OnWindow(nullptr, kOptionsTitle, [&](HWND hDialog) {
      // The root page: ImageInMenu (0), whose condition governs
      // MaxThumbWidth, MaxThumbHeight and Sunken (1 to 3).
      Type(hDialog, 1, "512");
      Check(hDialog, 0, false);
      // The live item changed: the condition disabled its followers.
      bEdited = BecomesEnabled(Control(hDialog, 3), false);
      PostCancel(hDialog);
    });
    EXPECT_TRUE(StorageConfigure(nullptr));
    EXPECT_EQ(watchdog.Pending(), 0u);
  }
  EXPECT_TRUE(bEdited);
  EXPECT_EQ(TreeLines(RootStorage), root);
  EXPECT_EQ(TreeLines(ProfileStorage), profile);
  EXPECT_EQ(FileBytes(Settings()), saved);
}

// A TypesList row added through the list editor, then OK: the file holds
// it and files are classified with it at once.
TEST_F(PluginDialogs, TypesRowAddedInOptionsClassifiesAtOnce) {
  const std::string sFile = m_dir.file("photo.vtx");
  ASSERT_TRUE(WriteBytes(sFile, "x"));
  ASSERT_EQ(GetFileType(sFile.c_str()), LUMIVOTYPE_NONE);
  {
    Watchdog watchdog;
    watchdog.OnWindow(nullptr, kOptionsTitle, [](HWND hDialog) {
      HWND hTree = GetDlgItem(hDialog, TAVEXID_TREE);
      TreeView_SelectItem(hTree, FindNode(hTree, TreeView_GetRoot(hTree), "Types de fichiers..."));
      // The list is the page's first child; its tool 0 adds a row in a
      // dialog of its own (untitled) over the disabled options.
      dialogtest::Click(GetDlgItem(hDialog, TAVEXID_TOOL));
      BecomesEnabled(hDialog, false);
    });
    watchdog.OnWindow(nullptr, nullptr, [](HWND hRow) {
      SetWindowTextA(Control(hRow, 0), "*.vtx");
      Select(Control(hRow, 1), "Images");
      PostOk(hRow);
    });
    watchdog.OnWindow(nullptr, kOptionsTitle, PostOk);
    EXPECT_TRUE(StorageConfigure(nullptr));
    EXPECT_EQ(watchdog.Pending(), 0u);
  }
  EXPECT_EQ(lumivotest::TypeTable().back(), std::make_pair(std::string("*.vtx"), 5));
  EXPECT_EQ(GetFileType(sFile.c_str()), LUMIVOTYPE_IMAGE);
  EXPECT_NE(SettingsBytes().find("ExtensionName=*.vtx\r\nExtensionType=5\r\n"), std::string::npos)
      << SettingsBytes();
}

// A profile added in the options dialog starts on "Ajuster", which its
// line in the list shows; the rows already there keep their own mode.
TEST_F(PluginDialogs, ProfileAddedInOptionsStartsOnFit) {
  ASSERT_TRUE(TavexSetIntValue(
      TavexGet(lumivotest::List("ProfilesList")->GetStorage(0), "ProfileFit"), PROFILEFIT_STRETCH));
  std::string sFit, sHeading, sLine;
  {
    Watchdog watchdog;
    watchdog.OnWindow(nullptr, kOptionsTitle, [](HWND hDialog) {
      HWND hTree = GetDlgItem(hDialog, TAVEXID_TREE);
      TreeView_SelectItem(hTree, FindNode(hTree, TreeView_GetRoot(hTree), "Profils..."));
      dialogtest::Click(GetDlgItem(hDialog, TAVEXID_TOOL));
      BecomesEnabled(hDialog, false);
    });
    watchdog.OnWindow(nullptr, nullptr, [&](HWND hRow) {
      sFit = Selected(Control(hRow, 5));
      Type(hRow, 0, "Neuf");
      PostOk(hRow);
    });
    watchdog.OnWindow(nullptr, kOptionsTitle, [&](HWND hDialog) {
      // The new line, first of the list sorted by name, and the heading
      // of its sixth column.
      HWND hList = Control(hDialog, 0);
      char szText[256] = "";
      HDITEMA heading = {};
      heading.mask = HDI_TEXT;
      heading.pszText = szText;
      heading.cchTextMax = sizeof szText;
      SendMessageA(reinterpret_cast<HWND>(SendMessageA(hList, LVM_GETHEADER, 0, 0)), HDM_GETITEMA,
                   5, reinterpret_cast<LPARAM>(&heading));
      sHeading = szText;
      for (int iLine = 0; iLine < 2; ++iLine) {
        char szLine[256] = "";
        LVITEMA item = {};
        item.iSubItem = 5;
        item.pszText = szLine;
        item.cchTextMax = sizeof szLine;
        SendMessageA(hList, LVM_GETITEMTEXTA, iLine, reinterpret_cast<LPARAM>(&item));
        sLine += std::string(iLine ? "|" : "") + szLine;
      }
      PostOk(hDialog);
    });
    EXPECT_TRUE(StorageConfigure(nullptr));
    EXPECT_EQ(watchdog.Pending(), 0u);
  }
  EXPECT_EQ(sFit, "Ajuster");
  EXPECT_EQ(sHeading, "Cadrage");
  EXPECT_EQ(sLine, "Ajuster|\xC9tirer");
  TavexDataList* lpProfiles = lumivotest::List("ProfilesList");
  ASSERT_EQ(lpProfiles->GetNbItems(), 2);
  EXPECT_EQ(lpProfiles->GetItem(1, "ProfileName"), "Neuf");
  EXPECT_EQ(lpProfiles->GetItem(1, "ProfileFit"), "1");
  EXPECT_NE(SettingsBytes().find("ProfileName=Neuf\r\n"), std::string::npos) << SettingsBytes();
}

// The name of an existing profile cleared in the row's own dialog (the
// list editor's Modify): the row's other fields are disabled at once.
TEST_F(PluginDialogs, ClearingAProfilesNameDisablesItsOtherFields) {
  // The row's dialog: ProfileName, ProfileQuality, ProfileResize,
  // ProfileWidth, ProfileHeight, ProfileFit, ProfileStripMetadata; the row
  // has a name and no resizing.
  std::string sBefore, sAfter;
  auto enabled = [](HWND hRow) {
    std::string sFlags;
    for (int i = 0; i < 7; ++i) sFlags += IsWindowEnabled(Control(hRow, i)) ? '1' : '0';
    return sFlags;
  };
  {
    Watchdog watchdog;
    watchdog.OnWindow(nullptr, kOptionsTitle, [](HWND hDialog) {
      HWND hTree = GetDlgItem(hDialog, TAVEXID_TREE);
      TreeView_SelectItem(hTree, FindNode(hTree, TreeView_GetRoot(hTree), "Profils..."));
      // The list is the page's first child: its first line selected, then
      // its tool 1 modifies the row in a dialog of its own.
      LVITEMA line = {};
      line.stateMask = LVIS_SELECTED;
      line.state = LVIS_SELECTED;
      SendMessageA(Control(hDialog, 0), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&line));
      dialogtest::Click(GetDlgItem(hDialog, TAVEXID_TOOL + 1000));
      BecomesEnabled(hDialog, false);
    });
    watchdog.OnWindow(nullptr, nullptr, [&](HWND hRow) {
      sBefore = enabled(hRow);
      Type(hRow, 0, "");
      BecomesEnabled(Control(hRow, 1), false);
      sAfter = enabled(hRow);
      PostCancel(hRow);
    });
    watchdog.OnWindow(nullptr, kOptionsTitle, PostCancel);
    EXPECT_TRUE(StorageConfigure(nullptr));
    EXPECT_EQ(watchdog.Pending(), 0u);
  }
  EXPECT_EQ(sBefore, "1110001");
  EXPECT_EQ(sAfter, "1000000");
  EXPECT_EQ(lumivotest::List("ProfilesList")->GetItem(0, "ProfileName"), "Web");
}

// The chooser shows unless PressShiftForProfile is on and Shift is up; a
// shown chooser ended by OK writes the profile tree, cancelled it stops
// the conversion.
TEST_F(PluginDialogs, ProfileChooserFollowsTheShiftRule) {
  struct Case {
    const char* lpszName;
    bool bPressShift;
    bool bHoldShift;
    bool bOk;  // the answer when it shows
    bool bShown;
    bool bResult;
  };
  const Case cases[] = {
      {"option off, OK", false, false, true, true, true},
      {"option off, cancelled", false, false, false, true, false},
      {"option on, Shift up", true, false, true, false, true},
      {"option on, Shift held, OK", true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    // Each case with a module of its own, and so a settings file.
    testsupport::TempDir folder;
    const std::string sSettings = folder.file("Lumivo.INI");
    ASSERT_TRUE(InitWithProfile(folder.file("Lumivo.dll")));
    TavexSetIntValue(TavexGet(RootStorage, "PressShiftForProfile"), c.bPressShift ? 1 : 0);
    std::unique_ptr<ShiftHeld> lpShift;
    if (c.bHoldShift) {
      lpShift.reset(new ShiftHeld);
      ASSERT_LT(GetAsyncKeyState(VK_SHIFT), 0) << "the system does not report the Shift key";
    } else {
      ASSERT_GE(GetAsyncKeyState(VK_SHIFT), 0);
    }
    const std::vector<std::string> profile = TreeLines(ProfileStorage);
    bool bShown = false;
    bool bResult = false;
    {
      Watchdog watchdog;
      if (c.bShown)
        watchdog.OnWindow(nullptr, kProfileTitle, [&](HWND hDialog) {
          bShown = true;
          Type(hDialog, 3, "_web");  // WorkWithCopySuffix
          c.bOk ? PostOk(hDialog) : PostCancel(hDialog);
        });
      bResult = ProfileTavex(nullptr);
      EXPECT_EQ(watchdog.Pending(), 0u);
    }
    lpShift.reset();
    EXPECT_EQ(bShown, c.bShown);
    EXPECT_EQ(bResult, c.bResult);
    const bool bSaved = c.bShown && c.bOk;
    EXPECT_EQ(FileExists(sSettings), bSaved);
    if (bSaved) {
      EXPECT_EQ(StString(ProfileStorage, "WorkWithCopySuffix"), "_web");
      EXPECT_NE(FileBytes(sSettings).find("WorkWithCopySuffix=_web\r\n"), std::string::npos);
    } else {
      EXPECT_EQ(TreeLines(ProfileStorage), profile);
    }
    StorageExit();
  }
}

// A prefix or suffix that would lead the outputs out of their folder is
// refused by the chooser's OK with the message; the chooser stays open, and
// only what the user then gives is kept: a rule corrected and saved, or,
// cancelled, the rule of before and no file. Overwrite mode uses neither,
// so it refuses none.
TEST_F(PluginDialogs, ProfileChooserRefusesRulesThatLeaveTheFolder) {
  struct Case {
    const char* lpszName;
    int iControl;  // 2 WorkWithCopyPrefix, 3 WorkWithCopySuffix
    const char* lpszRefused;
    bool bCopy;
    const char* lpszThen;  // typed after the refusal, then OK; null: cancelled
  } const cases[] = {
      {"a prefix up a folder", 2, "..\\", true, "mini_"},
      {"a suffix into a folder", 3, "\\x", true, "_web"},
      {"a suffix naming a stream", 3, ":s", true, "_s"},
      {"a drive, then cancelled", 2, "C:", true, nullptr},
      {"overwrite mode", 2, "..\\", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    testsupport::TempDir folder;
    const std::string sSettings = folder.file("Lumivo.INI");
    ASSERT_TRUE(InitWithProfile(folder.file("Lumivo.dll")));
    TavexSetIntValue(TavexGet(ProfileStorage, "WorkWithCopy"), c.bCopy ? 1 : 0);
    const std::vector<std::string> before = TreeLines(ProfileStorage);
    const char* lpszCode = c.iControl == 2 ? "WorkWithCopyPrefix" : "WorkWithCopySuffix";
    lumivotest::ErrorBoxes boxes;
    bool bResult = false, bStayed = false;
    {
      Watchdog watchdog;
      watchdog.OnWindow(nullptr, kProfileTitle, [&](HWND hDialog) {
        Type(hDialog, c.iControl, c.lpszRefused);
        PostOk(hDialog);
      });
      if (c.bCopy)
        watchdog.OnWindow(nullptr, kProfileTitle, [&](HWND hDialog) {
          // Once the box has been answered and is gone, the chooser is the
          // same window, still open.
          for (int i = 0; i < 500 && boxes.texts().empty(); ++i) Sleep(10);
          for (int i = 0; i < 500 && FindWindowA("#32770", "Vantoro"); ++i) Sleep(10);
          Sleep(100);
          bStayed = IsWindowVisible(hDialog) && BecomesEnabled(hDialog, true);
          if (!c.lpszThen) return PostCancel(hDialog);
          Type(hDialog, c.iControl, c.lpszThen);
          PostOk(hDialog);
        });
      bResult = ProfileTavex(nullptr);
      EXPECT_EQ(watchdog.Pending(), 0u);
      EXPECT_FALSE(watchdog.TimedOut());
    }
    if (!c.bCopy) {
      EXPECT_TRUE(bResult);
      EXPECT_TRUE(boxes.texts().empty());
      EXPECT_EQ(std::string(StString(ProfileStorage, lpszCode)), c.lpszRefused);
      StorageExit();
      continue;
    }
    EXPECT_TRUE(bStayed);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{kTextBadPrefixOrSuffix});
    EXPECT_EQ(bResult, c.lpszThen != nullptr);
    if (c.lpszThen) {
      EXPECT_EQ(std::string(StString(ProfileStorage, lpszCode)), c.lpszThen);
      EXPECT_NE(FileBytes(sSettings).find(std::string(lpszCode) + "=" + c.lpszThen + "\r\n"),
                std::string::npos);
    } else {
      EXPECT_EQ(TreeLines(ProfileStorage), before);
      EXPECT_FALSE(FileExists(sSettings));
    }
    StorageExit();
  }
}

// A first run has no profile yet: the chooser's OK still ends it, and the
// conversion then goes on without a profile.
TEST_F(PluginSettings, ProfileChooserWithoutProfilesAcceptsOk) {
  ASSERT_TRUE(Init());
  ASSERT_EQ(lumivotest::List("ProfilesList")->GetNbItems(), 0);
  bool bShown = false;
  bool bResult = false;
  {
    Watchdog watchdog;
    watchdog.OnWindow(nullptr, kProfileTitle, [&](HWND hDialog) {
      bShown = true;
      PostOk(hDialog);
    });
    bResult = ProfileTavex(nullptr);
    EXPECT_EQ(watchdog.Pending(), 0u);
    EXPECT_FALSE(watchdog.TimedOut());
  }
  EXPECT_TRUE(bShown);
  EXPECT_TRUE(bResult);
  EXPECT_EQ(StInt(ProfileStorage, "ProfileReference"), -1);
  EXPECT_NE(FileBytes(Settings()).find("ProfileReference=-1\r\n"), std::string::npos);
}

// The values of the rename-and-replace dialog as it shows them.
struct ReplaceShown {
  std::string sMode;
  std::string sFind;
  std::string sReplace;
  bool bCopy;
  bool operator==(const ReplaceShown& o) const {
    return sMode == o.sMode && sFind == o.sFind && sReplace == o.sReplace && bCopy == o.bCopy;
  }
};

std::ostream& operator<<(std::ostream& os, const ReplaceShown& v) {
  return os << "{" << v.sMode << ", \"" << v.sFind << "\", \"" << v.sReplace << "\", " << v.bCopy
            << "}";
}

// Opens the dialog on the paths, keeps what it shows, fills it with the
// values and ends it (OK or cancel).
ReplaceShown RunReplace(const std::vector<String>& vPaths, const ReplaceShown& typed, bool bOk) {
  ReplaceShown shown = {};
  Watchdog watchdog;
  watchdog.OnWindow(nullptr, kReplaceTitle, [&](HWND hDialog) {
    shown = {Selected(Control(hDialog, 0)), Text(Control(hDialog, 1)), Text(Control(hDialog, 2)),
             IsChecked(hDialog, 3)};
    Select(Control(hDialog, 0), typed.sMode.c_str());
    SetWindowTextA(Control(hDialog, 1), typed.sFind.c_str());
    SetWindowTextA(Control(hDialog, 2), typed.sReplace.c_str());
    SendMessageA(Control(hDialog, 3), BM_SETCHECK, typed.bCopy ? BST_CHECKED : BST_UNCHECKED, 0);
    bOk ? PostOk(hDialog) : PostCancel(hDialog);
  });
  // After OK, the preview of the change: applied.
  if (bOk) watchdog.OnWindow(nullptr, "Aper\xE7u du renommage", PostOk);
  // Its journal in a folder of the test's.
  testsupport::TempDir journal;
  SetRenameJournalFolder(journal.path() + "\\undo");
  EXPECT_TRUE(RenameAndReplaceTavex(nullptr, nullptr, vPaths));
  SetRenameJournalFolder(String());
  EXPECT_EQ(watchdog.Pending(), 0u);
  return shown;
}

std::vector<std::string> Listing(const std::string& sFolder) {
  std::vector<std::string> names;
  EXPECT_TRUE(platform::ListFolder(sFolder.c_str(), names));
  std::sort(names.begin(), names.end());
  return names;
}

// First opened with the clone ticked and no texts; OK runs the engine on
// the paths; the next opening shows the values of the last OK, whatever a
// cancel in between typed; cancelling renames nothing.
TEST_F(PluginDialogs, RenameAndReplaceKeepsItsValuesAndRunsTheEngine) {
  ASSERT_TRUE(WriteBytes(m_dir.file("Photo.txt"), "Photo de vacances, photo floue"));
  ASSERT_TRUE(WriteBytes(m_dir.file("Photo-2.txt"), "Photo"));
  const String sPhoto = m_dir.file("Photo.txt");
  const ReplaceShown first = {"Conserver la casse", "", "", true};
  const ReplaceShown chosen = {"Respecter la casse", "Photo", "Image", true};

  EXPECT_EQ(RunReplace({sPhoto}, chosen, true), first);
  EXPECT_EQ(Listing(m_dir.path()),
            (std::vector<std::string>{"Image.txt", "Photo-2.txt", "Photo.txt"}));
  EXPECT_EQ(FileBytes(m_dir.file("Image.txt")), "Image de vacances, photo floue");
  EXPECT_EQ(FileBytes(m_dir.file("Photo.txt")), "Photo de vacances, photo floue");

  const std::vector<std::string> before = Listing(m_dir.path());
  EXPECT_EQ(RunReplace({sPhoto}, {"Ignorer la casse", "o", "0", false}, false), chosen);
  EXPECT_EQ(Listing(m_dir.path()), before);

  // Without the clone: renamed in place.
  EXPECT_EQ(RunReplace({m_dir.file("Photo-2.txt")}, {"Respecter la casse", "Photo", "Image", false},
                       true),
            chosen);
  EXPECT_FALSE(FileExists(m_dir.file("Photo-2.txt")));
  EXPECT_EQ(FileBytes(m_dir.file("Image-2.txt")), "Image");
}

// A settings file that refuses the save after OK: the error box names it,
// the edited value stays in the tree, the file is as it was.
TEST_F(PluginDialogs, UnwritableSettingsFileIsReportedAndValuesStay) {
  struct Case {
    const char* lpszTitle;
    std::function<bool()> run;
    int iControl;  // the edit changed on the first page
    const char* lpszTyped;
    TavexDataStorage** lppTree;
    const char* lpszCode;
  };
  const Case cases[] = {
      {kOptionsTitle, [] { return StorageConfigure(nullptr); }, 1, "300", &RootStorage,
       "MaxThumbWidth"},
      {kProfileTitle, [] { return ProfileTavex(nullptr); }, 3, "_web", &ProfileStorage,
       "WorkWithCopySuffix"},
  };
  ASSERT_TRUE(StorageSave(RootStorage));
  ASSERT_TRUE(StorageSave(ProfileStorage));
  const std::string saved = FileBytes(Settings());
  testsupport::MakeReadOnly(Settings());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszTitle);
    lumivotest::ErrorBoxes boxes;
    {
      Watchdog watchdog;
      watchdog.OnWindow(nullptr, c.lpszTitle, [&c](HWND hDialog) {
        SetWindowTextA(Control(hDialog, c.iControl), c.lpszTyped);
        PostOk(hDialog);
      });
      EXPECT_TRUE(c.run());
      EXPECT_EQ(watchdog.Pending(), 0u);
    }
    EXPECT_TRUE(dialogtest::PumpUntil([&] { return !boxes.texts().empty(); }, 5000));
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"Impossible d'enregistrer les options dans le fichier " +
                                       Settings()});
    EXPECT_EQ(TavexGet(*c.lppTree, c.lpszCode)->ToString(), c.lpszTyped);
    EXPECT_EQ(FileBytes(Settings()), saved);
  }
}

// Without trees nothing shows: the options have nothing to edit, and a
// conversion cannot run without its profile.
TEST_F(PluginDialogs, WithoutTreesNothingShows) {
  StorageExit();
  m_console.clear();
  Watchdog watchdog;  // no answer: a dialog that showed would hang here
  EXPECT_TRUE(StorageConfigure(nullptr));
  EXPECT_FALSE(ProfileTavex(nullptr));
  ASSERT_EQ(m_console.failures().size(), 1u);
  EXPECT_EQ(m_console.failures()[0], "LumivoTavexWin32 : !(StorageIsReady())");
  EXPECT_FALSE(FileExists(Settings()));
}

// The dialogs' icon is in the real module, in both sizes, and reaches the
// dialog's window.
TEST_F(PluginDialogs, LumivoDllHoldsTheDialogIcon) {
  HMODULE hModule = LoadLibraryExA("Lumivo.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(hModule, nullptr) << GetLastError();
  EXPECT_NE(FindResourceA(hModule, MAKEINTRESOURCEA(208), MAKEINTRESOURCEA(14)), nullptr);
  for (int iSize : {16, 32})
    EXPECT_EQ(dialogtest::LoadedIconSize(hModule, 208, iSize), std::make_pair(iSize, iSize));
  HICON hClassIcon = nullptr;
  {
    Watchdog watchdog;
    watchdog.OnWindow(nullptr, kReplaceTitle, [&](HWND hDialog) {
      hClassIcon = reinterpret_cast<HICON>(GetClassLongPtrA(hDialog, GCLP_HICON));
      PostCancel(hDialog);
    });
    EXPECT_TRUE(RenameAndReplaceTavex(hModule, nullptr, {}));
  }
  EXPECT_NE(hClassIcon, nullptr);
  FreeLibrary(hModule);
}

// A path typed in the options that the code page cannot hold (the ANSI
// dialog reads "?" for each character it lacks): OK refuses it with the
// message, the dialog stays; nothing garbled reaches the tree or the file.
TEST_F(PluginDialogs, OptionsRefuseAStoredPathTheCodePageCannotHold) {
  const char kMarker[] = "marker.lng";
  TavexGet(RootStorage, "LanguageFile")->FromString(kMarker);
  ASSERT_TRUE(StorageSave(RootStorage));
  const std::string saved = FileBytes(Settings());
  lumivotest::ErrorBoxes boxes;
  bool bStayed = false;
  {
    Watchdog watchdog;
    watchdog.OnWindow(nullptr, kOptionsTitle, [&](HWND hDialog) {
      // The root page's LanguageFile: the edit that shows its value. The
      // dialog opens on the page shown last.
      HWND hTree = GetDlgItem(hDialog, TAVEXID_TREE);
      TreeView_SelectItem(hTree, TreeView_GetRoot(hTree));
      int iLanguage = -1;
      for (int i = 0; i < 32 && iLanguage < 0; ++i)
        if (std::string(GetWindowTextA(Control(hDialog, i))) == kMarker) iLanguage = i;
      ASSERT_GE(iLanguage, 0);
      SetWindowTextW(Control(hDialog, iLanguage), L"C:\\\u6771\u4EAC\\lang.lng");
      PostMessageA(hDialog, WM_COMMAND, MAKEWPARAM(TAVEXID_CONTROL + iLanguage, EN_CHANGE),
                   reinterpret_cast<LPARAM>(Control(hDialog, iLanguage)));
      PostOk(hDialog);
      // The box has the options' title: waited for here, not as a window
      // of its own.
      // The box it owns disables it while it shows.
      for (int i = 0; i < 500 && boxes.texts().empty(); ++i) Sleep(10);
      Sleep(100);
      bStayed = IsWindowVisible(hDialog) && BecomesEnabled(hDialog, true);
      PostCancel(hDialog);
    });
    EXPECT_TRUE(StorageConfigure(nullptr));
    EXPECT_EQ(watchdog.Pending(), 0u);
    EXPECT_FALSE(watchdog.TimedOut());
  }
  EXPECT_TRUE(bStayed);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{std::string(
                               String().format(kTextPathOutsideCodePage, "C:\\??\\lang.lng"))});
  EXPECT_EQ(std::string(StString(RootStorage, "LanguageFile")), kMarker);
  EXPECT_EQ(FileBytes(Settings()), saved);
}

// Texts typed in the dialog (code page) meet a UTF-8 and a UTF-16 file's
// contents as the same letters, and a code-page file's as before.
TEST_F(PluginDialogs, RenameAndReplaceTypedTextsMeetContentsInTheirEncoding) {
  ASSERT_TRUE(WriteBytes(m_dir.file("utf8.txt"), "Caf\xC3\xA9 caf\xC3\xA9 CAF\xC3\x89"));
  ASSERT_TRUE(WriteBytes(m_dir.file("utf16.txt"), std::string("\xFF\xFE"
                                                              "C\0a\0f\0\xE9\0",
                                                              10)));
  ASSERT_TRUE(WriteBytes(m_dir.file("page.txt"), "caf\xE9"));
  RunReplace({m_dir.file("utf8.txt"), m_dir.file("utf16.txt"), m_dir.file("page.txt")},
             {"Conserver la casse", "Caf\xE9", "Th\xE9", false}, true);
  EXPECT_EQ(FileBytes(m_dir.file("utf8.txt")), "Th\xC3\xA9 th\xC3\xA9 TH\xC3\x89");
  EXPECT_EQ(FileBytes(m_dir.file("utf16.txt")), std::string("\xFF\xFE"
                                                            "T\0h\0\xE9\0",
                                                            8));
  EXPECT_EQ(FileBytes(m_dir.file("page.txt")), "th\xE9");
}

}  // namespace
#endif  // _WIN32
