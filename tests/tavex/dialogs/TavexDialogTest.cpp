// The dialog engine on real windows: pages, keys, the end of a dialog and
// what it does to the values, the navigation tree, resizing, nesting, and
// the bad input it refuses. Every modal wait has a watchdog.
#ifdef _WIN32

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
// clang-format on

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CStringLengthCondition.h"
#include "DialogTestSupport.h"
#include "Geometry.h"
#include "Tavex.h"
#include "TavexDataList.h"
#include "TavexDataNumeric.h"
#include "TavexDataStorage.h"
#include "TavexDataText.h"
#include "TavexDialog.h"
#include "TestSupport.h"
#include "WindowHelpers.h"

using dialogtest::ClassName;
using dialogtest::PressKey;
using dialogtest::PumpUntil;
using dialogtest::Text;
using dialogtest::Watchdog;
using testsupport::ConsoleCapture;

namespace {

// A text that refuses the value "bad".
class CheckedText : public TavexDataString {
 public:
  CheckedText(const char* lpszName, const char* lpszCode, const char* lpszValue)
      : TavexDataString(lpszName, lpszCode, lpszValue) {}
  // The tests use this refusal in two places: when OK or Enter tries to end the dialog, and when
  // the navigation tree asks for another page. Both must leave the user on the faulty control.
  bool Check() override { return ToString() != "bad"; }
};

// Returns a record with everything zero but the module, a grey background and the flags, so there
// is no menu and no command callback until a test sets them. Without the ZeroMemory those fields
// would hold whatever was on the stack.
TAVEXDIALOGINFOS Infos(DWORD dwFlags = 0) {
  TAVEXDIALOGINFOS infos;
  ZeroMemory(&infos, sizeof infos);
  infos.hInstance = GetModuleHandleA(nullptr);
  infos.crBackground = 0xDCDCDC;
  infos.dwFlags = dwFlags;
  return infos;
}

// The index is the child's position in its storage, not its row on the page. In PagedTree the list
// is child 3, so it is Control(hWnd, 3) even when it stands in the second row. A null result means
// that the page shown has no such control, and the tests use it to prove absence.
HWND Control(HWND hDialog, int i) { return GetDlgItem(hDialog, TAVEXID_CONTROL + i); }
HWND Label(HWND hDialog, int i) { return GetDlgItem(hDialog, TAVEXID_LABEL + i); }

// A window's rectangle in the dialog's client coordinates.
RECT ClientRect(HWND hDialog, HWND hWnd) {
  RECT rect = GetWindowRect(hWnd);
  // Counting the RECT as two points converts both corners in one call; HWND_DESKTOP means that the
  // source is in screen coordinates.
  MapWindowPoints(HWND_DESKTOP, hDialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

SIZE ClientSize(HWND hWnd) {
  RECT rect;
  GetClientRect(hWnd, &rect);
  // A client rectangle starts at 0, 0, so its right and bottom are its width and height.
  return Size(rect.right, rect.bottom);
}

// What a user typing in control i leaves: its new text, and the
// notification that the control sends.
void Type(HWND hDialog, int i, const char* lpszText) {
  HWND hControl = Control(hDialog, i);
  SendMessageA(hControl, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpszText));
  // Both messages are sent, not posted, so the dialog has dealt with the edit when this returns
  // and a test may look at the item on the next line.
  SendMessageA(hDialog, WM_COMMAND, MAKEWPARAM(TAVEXID_CONTROL + i, EN_CHANGE),
               reinterpret_cast<LPARAM>(hControl));
}

// A small tree: three texts and a number on the root page.
struct SmallTree {
  // The first string is the name shown in titles, labels and tree nodes, the second is the code
  // that TavexGet and GetString look up. The pointers below only give access to children added to
  // the root; no test deletes them.
  TavexDataStorage root{"Options", "Root"};
  TavexDataString* lpFirst;
  TavexDataString* lpSecond;
  CheckedText* lpChecked;
  TavexDataInt* lpNumber;
  SmallTree() {
    // The order of these calls fixes the control indices the tests use: 0 for the name, 1 for the
    // town, 2 for the checked text and 3 for the number. Adding a child in between would shift
    // them all.
    lpFirst = static_cast<TavexDataString*>(root.Add(new TavexDataString("Nom", "Name", "Ada"), 0));
    lpSecond =
        static_cast<TavexDataString*>(root.Add(new TavexDataString("Ville", "Town", "Paris"), 0));
    lpChecked = static_cast<CheckedText*>(root.Add(new CheckedText("Code", "Code", "ok"), 0));
    lpNumber = static_cast<TavexDataInt*>(root.Add(new TavexDataInt("Nombre", "Number", 7), 0));
  }
};

// A root with two pages below it, one of which has a page of its own, and a
// list whose row storages never become pages.
struct PagedTree {
  TavexDataStorage root{"Racine", "Root"};
  TavexDataStorage* lpFirstPage;
  TavexDataStorage* lpInner;
  TavexDataStorage* lpSecondPage;
  TavexDataList* lpList;
  PagedTree() {
    // The root's children are, in order, the title (0), the first page (1), the second page (2)
    // and the list (3). Tests rely on 1 and 2 having no control when the tree is shown, and on 3
    // being the list.
    root.Add(new TavexDataString("Titre", "Title", "t"), 0);
    lpFirstPage =
        static_cast<TavexDataStorage*>(root.Add(new TavexDataStorage("Page un", "P1"), 0));
    lpFirstPage->Add(new CheckedText("Valeur un", "V1", "one"), 0);
    lpInner =
        static_cast<TavexDataStorage*>(lpFirstPage->Add(new TavexDataStorage("Dedans", "In"), 0));
    lpInner->Add(new TavexDataString("Profond", "Deep", "d"), 0);
    lpSecondPage =
        static_cast<TavexDataStorage*>(root.Add(new TavexDataStorage("Page deux", "P2"), 0));
    lpSecondPage->Add(new TavexDataString("Valeur deux", "V2", "two"), 0);
    lpList = static_cast<TavexDataList*>(root.Add(new TavexDataList("Liste", "L", "Ligne", 0), 0));
    // This storage describes part of a row of the list. It is a storage like the pages, so the
    // tree test can tell whether the navigation tree wrongly goes down into lists.
    TavexDataStorage* lpSub =
        static_cast<TavexDataStorage*>(lpList->Add(new TavexDataStorage("Sous", "Sub"), 0));
    lpSub->Add(new TavexDataString("Champ", "F", "f"), 0);
    lpList->Add(new TavexDataString("Texte", "T", "x"), 0);
    // The columns are prepared once both row members are in place, and the rows come after that.
    // The two AddModel calls give the two rows, each with "x" under the code T.
    lpList->PrepareColumns();
    lpList->AddModel();
    lpList->AddModel();
  }
};

using Running = dialogtest::RunningDialog;

// The small tree in a plain dialog, started for the test.
struct SmallDialog {
  // The order of these members matters: they are made from top to bottom, so the tree and the
  // record exist before the dialog starts, and they are destroyed in reverse, so the dialog goes
  // while its tree is still alive.
  SmallTree tree;
  TAVEXDIALOGINFOS infos = Infos();
  Running dialog{&infos, &tree.root};
  HWND hWnd = dialog.hWnd();
};

// Each test gets a new fixture object, and so its own tree and its own running dialog. A start
// that failed shows as a null hWnd, which the first test checks.
class TavexDialogOnSmallTree : public ::testing::Test, protected SmallDialog {};

// The log lines of a stop, with the durations replaced by "N" (the
// printer writes them in the OEM code page).
std::vector<std::string> StopLines(const ConsoleCapture& capture) {
  std::vector<std::string> lines;
  // The pattern is anchored at the end, so only the closing duration is replaced: "Annulation 12
  // ms." becomes "Annulation N ms.", and a number elsewhere in a line stays as it is.
  static const std::regex duration(" [0-9]+ ms\\.$");
  for (const std::string& line : capture.lines())
    lines.push_back(std::regex_replace(line, duration, " N ms."));
  return lines;
}

// The literal is split after the escape because a hexadecimal escape takes every hex digit that
// follows, and the "c" of the next part is one. Joining the parts would change the character. The
// same holds for the "e" in kFreeLine.
const std::string kCopyLine =
    "R\x82"
    "cup\x82ration des valeurs de la bo\x8Cte dans le storage N ms.";
const std::string kCloseLine = "Fermeture de la fen\x88tre N ms.";
const std::string kRestoreLine = "Annulation N ms.";
const std::string kFreeLine =
    "Lib\x82ration des donn\x82"
    "es d'annulation N ms.";

TEST_F(TavexDialogOnSmallTree, PageShowsOneRowPerChildWhereTheLayoutSays) {
  ASSERT_NE(hWnd, nullptr);
  dialogtest::Pump();
  EXPECT_EQ(Text(hWnd), "Options");
  EXPECT_EQ(ClassName(hWnd).compare(0, 5, "Tavex"), 0);
  // The expected window size comes from a layout given the same four rows as the page, so this
  // test fixes the positions in numbers but not the total size.
  TavexDialogLayout layout;
  const char* const names[] = {"Nom", "Ville", "Code", "Nombre"};
  const char* const values[] = {"Ada", "Paris", "ok", "7"};
  for (int i = 0; i < 4; ++i) {
    // One row is added for each turn, so the layout is complete only after the loop. The number is
    // entered as a string row too, and the size must still agree with the window's.
    layout.AddControl(TAVEXTYPESTRING, TAVEXSUBTYPESTRING);
    SCOPED_TRACE(i);
    ASSERT_NE(Control(hWnd, i), nullptr);
    EXPECT_EQ(Text(Control(hWnd, i)), values[i]);
    EXPECT_EQ(Text(Label(hWnd, i)), names[i]);
    const RECT control = ClientRect(hWnd, Control(hWnd, i));
    EXPECT_EQ(control.left, 170);
    // Rows are 25 apart from a margin of 5: the four controls stand at 5, 30, 55 and 80. Labels
    // stand 2 lower than their controls.
    EXPECT_EQ(control.top, 5 + 25 * i);
    EXPECT_EQ(control.right - control.left, 160);
    const RECT label = ClientRect(hWnd, Label(hWnd, i));
    EXPECT_EQ(label.left, 5);
    EXPECT_EQ(label.top, 7 + 25 * i);
  }
  EXPECT_EQ(Control(hWnd, 4), nullptr);
  HWND hOK = GetDlgItem(hWnd, IDOK);
  ASSERT_NE(hOK, nullptr);
  EXPECT_EQ(Text(hOK), "OK");
  const RECT ok = ClientRect(hWnd, hOK);
  EXPECT_EQ(ok.left, 260);
  // The button stands where a fifth row would begin: 5 + 25 * 4 = 105.
  EXPECT_EQ(ok.top, 105);
  EXPECT_EQ(ClientSize(hWnd).cx, layout.GetWindowSize(false).cx);
  EXPECT_EQ(ClientSize(hWnd).cy, layout.GetWindowSize(false).cy);
  EXPECT_EQ(GetDlgItem(hWnd, TAVEXID_TREE), nullptr);
  // The window may become active a little later (other programs on the
  // desktop): the first control has the focus then.
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() == Control(hWnd, 0); }, 3000));
  EXPECT_TRUE(IsWindowVisible(hWnd));
  EXPECT_TRUE(TavexIsRunning(dialog.get()));
}

TEST_F(TavexDialogOnSmallTree, EditsReachTheItemsAtOnce) {
  Type(hWnd, 1, "Lyon");
  // The item has the new text with no OK and no other call in between; the notification alone
  // copies it.
  EXPECT_EQ(tree.lpSecond->ToString(), "Lyon");
  // Values the caller changes show after TavexUpdateData.
  tree.lpFirst->FromString("Grace");
  tree.lpNumber->FromString("12");
  // FromString changes only the item, so until this call the controls still show "Ada" and "7".
  EXPECT_TRUE(TavexUpdateData(dialog.get()));
  EXPECT_EQ(Text(Control(hWnd, 0)), "Grace");
  EXPECT_EQ(Text(Control(hWnd, 3)), "12");
  // The items are read again because the update must go one way only: copying the old control
  // texts back would undo what the caller set.
  EXPECT_EQ(tree.lpFirst->ToString(), "Grace");
  EXPECT_EQ(tree.lpNumber->ToString(), "12");
}

// Each way to end a dialog, and what is left of the edits.
TEST(TavexDialog, CancelRestoresEveryValueAndOKKeepsThem) {
  // kStopWhileRunning sends no end request at all. Stopping a dialog that is still running must
  // count as a cancel, like Escape and the close box.
  enum How { kEscape, kCloseBox, kStopWhileRunning, kEnter, kOKButton };
  const struct {
    How how;
    bool ok;
  } cases[] = {{kEscape, false},
               {kCloseBox, false},
               {kStopWhileRunning, false},
               {kEnter, true},
               {kOKButton, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.how));
    PagedTree tree;
    // The lookup is by code, so it takes "Title" and not the name "Titre".
    TavexDataString* lpTitle = static_cast<TavexDataString*>(TavexGet(&tree.root, "Title"));
    TAVEXDIALOGINFOS infos = Infos();
    Running dialog(&infos, &tree.root);
    HWND hWnd = dialog.hWnd();
    ASSERT_NE(hWnd, nullptr);
    Type(hWnd, 0, "changed");
    // The list loses a row and a row's value while the dialog runs.
    TavexGet(tree.lpList->GetStorage(1), "T")->FromString("zz");
    // With row 1 set to "zz" and row 0 deleted, the only row left is "zz" at index 0. OK must keep
    // that, and a cancel must bring back two rows with "x" in the first, so the restore has to
    // cover deleted rows as well as changed values.
    tree.lpList->DeleteItem(0);
    TavexUpdateData(dialog.get());
    // The capture starts only now, so the lines compared below come from the end request and the
    // stop, not from the start of the dialog.
    ConsoleCapture capture;
    switch (c.how) {
      case kEscape:
        SetFocus(Control(hWnd, 0));
        PressKey(hWnd, VK_ESCAPE);
        break;
      case kCloseBox:
        // This is the message the close box and Alt+F4 lead to, sent straight to the window so
        // that no mouse position is involved.
        SendMessageA(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
      case kStopWhileRunning:
        break;
      case kEnter:
        SetFocus(Control(hWnd, 0));
        PressKey(hWnd, VK_RETURN);
        break;
      case kOKButton:
        dialogtest::Click(GetDlgItem(hWnd, IDOK));
        dialogtest::Pump(hWnd);
        break;
    }
    // Every case but kStopWhileRunning has ended the dialog by now, yet its record must stay
    // usable until Stop gives the result.
    EXPECT_EQ(TavexIsRunning(dialog.get()), c.how == kStopWhileRunning);
    EXPECT_EQ(dialog.Stop(), c.ok);
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_EQ(lpTitle->ToString(), c.ok ? "changed" : "t");
    EXPECT_EQ(tree.lpList->GetNbItems(), c.ok ? 1 : 2);
    EXPECT_EQ(tree.lpList->GetItem(0, "T"), c.ok ? "zz" : "x");
    std::vector<std::string> expected = {kCopyLine, kCloseLine, kRestoreLine, kFreeLine};
    // Index 2 is the restore line. After OK nothing is put back, but the saved values are still
    // freed, so the other three lines remain in the same order.
    if (c.ok) expected.erase(expected.begin() + 2);
    EXPECT_EQ(StopLines(capture), expected);
  }
}

TEST_F(TavexDialogOnSmallTree, OnlyTheFirstEndRequestCounts) {
  SendMessageA(dialog.hWnd(), WM_TAVEXENDDIALOG, 0, 0);  // no end code
  EXPECT_TRUE(TavexIsRunning(dialog.get()));
  SendMessageA(dialog.hWnd(), WM_TAVEXENDDIALOG, 1, 0);
  // The request with 1 has already ended the dialog as OK. This later one must not turn the result
  // into a cancel, which the true result of Stop shows.
  SendMessageA(dialog.hWnd(), WM_TAVEXENDDIALOG, 2, 0);
  EXPECT_FALSE(TavexIsRunning(dialog.get()));
  EXPECT_TRUE(dialog.Stop());
}

TEST_F(TavexDialogOnSmallTree, AFailingCheckKeepsTheDialogOpenWithTheFocusOnTheControl) {
  Type(hWnd, 2, "bad");
  // The focus starts on another control than the faulty one, so finding it on control 2 afterwards
  // proves that the failed check moved it.
  SetFocus(Control(hWnd, 0));
  ConsoleCapture capture;
  PressKey(hWnd, VK_RETURN);
  EXPECT_TRUE(TavexIsRunning(dialog.get()));
  EXPECT_EQ(GetFocus(), Control(hWnd, 2));
  // A value refused on Enter is an ordinary user error and writes nothing. A refusal when changing
  // page does log a failure; see NavigationTreePicksThePage.
  EXPECT_TRUE(capture.lines().empty());
  Type(hWnd, 2, "good");
  PressKey(hWnd, VK_RETURN);
  EXPECT_FALSE(TavexIsRunning(dialog.get()));
  EXPECT_TRUE(dialog.Stop());
  EXPECT_EQ(tree.lpChecked->ToString(), "good");
}

TEST_F(TavexDialogOnSmallTree, TabAndShiftTabFollowTheRows) {
  const std::vector<HWND> order = {Control(hWnd, 0), Control(hWnd, 1), Control(hWnd, 2),
                                   Control(hWnd, 3), GetDlgItem(hWnd, IDOK)};
  // Tab moves on from whatever has the focus, so the walk may start only once the first control
  // really has it.
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == order[0]; }, 3000));
  for (size_t step = 1; step <= order.size(); ++step) {
    PressKey(hWnd, VK_TAB);
    // The remainder closes the circle: with five windows, step 5 gives index 0, so Tab on OK must
    // lead back to the first control.
    EXPECT_EQ(GetFocus(), order[step % order.size()]) << step;
  }
  for (size_t step = 1; step <= order.size(); ++step) {
    PressKey(hWnd, VK_TAB, true);
    // Starting from index 0 again, step 1 gives (10 - 1) % 5 = 4, the OK button, and step 5 gives
    // 0. Doubling the size keeps the unsigned subtraction well above zero.
    EXPECT_EQ(GetFocus(), order[(order.size() * 2 - step) % order.size()]) << step;
  }
}

TEST(TavexDialog, ConditionsFollowTheEdits) {
  SmallTree tree;
  CStringLengthCondition filled(tree.lpFirst);
  // The second item is given the address of the condition, so the condition must live as long as
  // the dialog that evaluates it. It is therefore declared before the dialog, which is destroyed
  // first.
  tree.lpSecond->SetCondition(&filled);
  TAVEXDIALOGINFOS infos = Infos();
  Running dialog(&infos, &tree.root);
  HWND hWnd = dialog.hWnd();
  EXPECT_TRUE(IsWindowEnabled(Control(hWnd, 1)));
  // An empty first text makes the condition false and disables the town. The first control itself
  // has no condition and stays enabled, so the user can always fill it in again.
  Type(hWnd, 0, "");
  EXPECT_FALSE(IsWindowEnabled(Control(hWnd, 1)));
  Type(hWnd, 0, "x");
  EXPECT_TRUE(IsWindowEnabled(Control(hWnd, 1)));
  EXPECT_TRUE(IsWindowEnabled(Control(hWnd, 0)));
}

// Lists the item, its later siblings and everything below them, each parent directly before its
// children and two spaces deeper for each level. A null item gives an empty list, which is how the
// recursion ends at a leaf.
std::vector<std::string> TreeTexts(HWND hTree, HTREEITEM hItem, int depth = 0) {
  std::vector<std::string> texts;
  for (; hItem; hItem = TreeView_GetNextSibling(hTree, hItem)) {
    // The buffer is longer than the 511 characters the long name test expects, so a shorter text
    // found there was cut by the dialog and not by this reader.
    char text[600] = "";
    TVITEMA item;
    ZeroMemory(&item, sizeof item);
    item.mask = TVIF_TEXT | TVIF_STATE;
    item.hItem = hItem;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    item.stateMask = TVIS_EXPANDED;
    // The ANSI message is sent directly because the TreeView_GetItem macro follows the UNICODE
    // setting, while the buffer here is a char array.
    SendMessageA(hTree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    const bool hasChild = TreeView_GetChild(hTree, hItem) != nullptr;
    // " (closed)" is added only to a node that has children and is not expanded. A leaf is never
    // marked, so an expected list without the mark also says that every parent is open.
    texts.push_back(std::string(depth * 2, ' ') + text +
                    (hasChild && !(item.state & TVIS_EXPANDED) ? " (closed)" : ""));
    for (const std::string& below : TreeTexts(hTree, TreeView_GetChild(hTree, hItem), depth + 1))
      texts.push_back(below);
  }
  return texts;
}

TEST(TavexDialog, NavigationTreePicksThePage) {
  PagedTree tree;
  TAVEXDIALOGINFOS infos = Infos(TAVEXDLG_TREE);
  Running dialog(&infos, &tree.root);
  HWND hWnd = dialog.hWnd();
  HWND hTree = GetDlgItem(hWnd, TAVEXID_TREE);
  ASSERT_NE(hTree, nullptr);
  // Only storages reached through storages become nodes: neither the list nor its "Sous" is here.
  // The missing "(closed)" marks require the whole tree to be expanded from the start.
  const std::vector<std::string> nodes = {"Racine", "  Page un", "    Dedans", "  Page deux"};
  EXPECT_EQ(TreeTexts(hTree, TreeView_GetRoot(hTree)), nodes);
  EXPECT_EQ(TreeView_GetSelection(hTree), TreeView_GetRoot(hTree));
  const RECT treeRect = ClientRect(hWnd, hTree);
  EXPECT_EQ(treeRect.left, 1);
  EXPECT_EQ(treeRect.top, 1);
  EXPECT_EQ(treeRect.right - treeRect.left, 200);
  // The tree leaves one pixel above and one below, hence the client height less 2.
  EXPECT_EQ(treeRect.bottom - treeRect.top, ClientSize(hWnd).cy - 2);
  // The root page: the title and the list; the storages are in the tree.
  EXPECT_EQ(Text(Control(hWnd, 0)), "t");
  EXPECT_EQ(Control(hWnd, 1), nullptr);
  EXPECT_EQ(Control(hWnd, 2), nullptr);
  ASSERT_NE(Control(hWnd, 3), nullptr);
  // The tree's width of 200 moves the controls to the right: 170 + 200 = 370.
  EXPECT_EQ(ClientRect(hWnd, Control(hWnd, 0)).left, 370);
  // The two storages take up no row, so the list follows the title directly, at 5 + 25 = 30,
  // although it is child 3.
  EXPECT_EQ(ClientRect(hWnd, Control(hWnd, 3)).top, 30);

  // Selecting by message notifies the dialog just as a click does, and the notification is sent,
  // so the new page is in place when the call returns.
  TreeView_SelectItem(hTree, dialogtest::FindTreeNode(hTree, "Page un"));
  EXPECT_EQ(Text(Control(hWnd, 0)), "one");
  EXPECT_EQ(Control(hWnd, 1), nullptr);
  EXPECT_EQ(Text(Label(hWnd, 0)), "Valeur un");
  EXPECT_NE(GetDlgItem(hWnd, IDOK), nullptr);

  // A faulty value keeps the page and the selection.
  Type(hWnd, 0, "bad");
  ConsoleCapture capture;
  TreeView_SelectItem(hTree, dialogtest::FindTreeNode(hTree, "Page deux"));
  // The dialog must refuse the change before the tree makes it; the selection, the page and the
  // faulty text all stay, and the focus goes to the control to correct.
  EXPECT_EQ(TreeView_GetSelection(hTree), dialogtest::FindTreeNode(hTree, "Page un"));
  EXPECT_EQ(Text(Control(hWnd, 0)), "bad");
  EXPECT_EQ(GetFocus(), Control(hWnd, 0));
  ASSERT_EQ(capture.failures().size(), 1u);
  EXPECT_TRUE(testsupport::Logged(capture.lines()[0], "TavexDialog",
                                  "!(lpState->Iterate( TavexValidateValuesCallback))"));
  Type(hWnd, 0, "fixed");
  TreeView_SelectItem(hTree, dialogtest::FindTreeNode(hTree, "Page deux"));
  EXPECT_EQ(Text(Control(hWnd, 0)), "two");
  // A double click neither expands nor collapses: it is answered.
  NMHDR header = {hTree, TAVEXID_TREE, static_cast<UINT>(NM_DBLCLK)};
  // For this notification a nonzero answer tells the tree view to skip its own action, which would
  // expand or collapse the node.
  EXPECT_EQ(SendMessageA(hWnd, WM_NOTIFY, TAVEXID_TREE, reinterpret_cast<LPARAM>(&header)), TRUE);
  // OK checks the page shown only, and keeps the edits of every page.
  PressKey(hWnd, VK_RETURN);
  EXPECT_TRUE(dialog.Stop());
  // The value was typed on a page that was no longer shown when OK came: it reached the item while
  // its page was up, and ending from another page must not lose it.
  EXPECT_EQ(tree.lpFirstPage->GetString("V1"), "fixed");
}

TEST(TavexDialog, TreeAskedForOneStorageGivesAPlainFixedWindow) {
  SmallTree tree;
  HMENU hMenu = CreateMenu();
  AppendMenuA(hMenu, MF_STRING, 100, "Fichier");
  // The small tree has no storage below its root, so there is nothing to navigate. The dialog must
  // then drop not only the tree but the resizing, the maximising and the menu too.
  TAVEXDIALOGINFOS infos = Infos(TAVEXDLG_TREE | TAVEXDLG_RESIZE | TAVEXDLG_MAXIMIZE);
  infos.hMenu = hMenu;
  Running dialog(&infos, &tree.root);
  HWND hWnd = dialog.hWnd();
  EXPECT_EQ(GetDlgItem(hWnd, TAVEXID_TREE), nullptr);
  EXPECT_EQ(GetMenu(hWnd), nullptr);
  EXPECT_FALSE(IsZoomed(hWnd));
  EXPECT_EQ(GetWindowLongA(hWnd, GWL_STYLE) & WS_THICKFRAME, 0);
  // This window is not the same as one started without flags: labels and controls stand 5 further
  // to the right, at 10 and 175 where the plain dialog has 5 and 170.
  EXPECT_EQ(ClientRect(hWnd, Label(hWnd, 0)).left, 10);
  EXPECT_EQ(ClientRect(hWnd, Control(hWnd, 0)).left, 175);
  EXPECT_EQ(ClientSize(hWnd).cx, 342);
  // Windows destroys a menu together with the window it is attached to. This one was never
  // attached, so the test has to destroy it.
  DestroyMenu(hMenu);  // the window was not given it
}

TEST(TavexDialog, ResizableWindowGivesTheListsTheExtraHeightAndKeepsItsMinimum) {
  PagedTree tree;
  TAVEXDIALOGINFOS infos = Infos(TAVEXDLG_TREE | TAVEXDLG_RESIZE);
  Running dialog(&infos, &tree.root);
  HWND hWnd = dialog.hWnd();
  ASSERT_NE(GetWindowLongA(hWnd, GWL_STYLE) & WS_THICKFRAME, 0);
  const SIZE natural = ClientSize(hWnd);
  EXPECT_EQ(natural.cx, 537);
  // The sum is the top margin 5, the title's row 25, the list 150, a gap of 5, the button 20 and
  // the bottom margin 5, 210 in all.
  EXPECT_EQ(natural.cy, 5 + 25 + 150 + 5 + 20 + 5);
  const RECT window = GetWindowRect(hWnd);
  // The frame is the difference between the outer and the client size. WM_SIZING works on outer
  // rectangles, so the minimum checked below is the natural client size plus this frame.
  const int frameX = (window.right - window.left) - natural.cx;
  const int frameY = (window.bottom - window.top) - natural.cy;
  // SWP_NOMOVE makes the two zeros of the position count for nothing; only the outer size grows,
  // by 100 and 60, and the client area grows as much.
  SetWindowPos(hWnd, nullptr, 0, 0, window.right - window.left + 100,
               window.bottom - window.top + 60, SWP_NOMOVE | SWP_NOZORDER);
  dialogtest::Pump();
  const RECT list = ClientRect(hWnd, Control(hWnd, 3));
  // All 60 extra pixels go to the list; the title keeps its row height.
  EXPECT_EQ(list.bottom - list.top, 150 + 60);
  EXPECT_EQ(list.right, 537 + 100 - 5);  // the control column fills the width
  HWND hTree = GetDlgItem(hWnd, TAVEXID_TREE);
  EXPECT_EQ(ClientRect(hWnd, hTree).bottom, natural.cy + 60 - 1);

  // Dragging a border inwards stops at the natural size.
  RECT drag = Rect(100, 100, 150, 130);
  // The dialog corrects the proposed rectangle in place and answers TRUE. The 50 by 30 asked for
  // here is far below the minimum, so both sides must be pushed out to it.
  EXPECT_EQ(SendMessageA(hWnd, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&drag)), TRUE);
  EXPECT_EQ(drag.right - drag.left, natural.cx + frameX);
  EXPECT_EQ(drag.bottom - drag.top, natural.cy + frameY);
  RECT large = Rect(100, 100, 1000, 900);
  SendMessageA(hWnd, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&large));
  // A rectangle above the minimum must come back untouched.
  EXPECT_EQ(large.right, 1000);
  EXPECT_EQ(large.bottom, 900);
  // ... and the layout kept the size the window has.
  EXPECT_EQ(ClientRect(hWnd, Control(hWnd, 3)).bottom - ClientRect(hWnd, Control(hWnd, 3)).top,
            210);
}

TEST(TavexDialog, MaximisedFirstWhenAsked) {
  PagedTree tree;
  TAVEXDIALOGINFOS infos = Infos(TAVEXDLG_TREE | TAVEXDLG_RESIZE | TAVEXDLG_MAXIMIZE);
  Running dialog(&infos, &tree.root);
  HWND hWnd = dialog.hWnd();
  dialogtest::Pump();
  EXPECT_TRUE(IsZoomed(hWnd));
  const SIZE client = ClientSize(hWnd);
  // 537 is the natural width of this tree's window, so a larger client area shows that the size
  // really changed and not only the style.
  EXPECT_GT(client.cx, 537);
  // Laid out for its maximised client size.
  const RECT ok = ClientRect(hWnd, GetDlgItem(hWnd, IDOK));
  EXPECT_EQ(ok.right, client.cx - 5);
}

TEST(TavexDialog, EmptyStorageShowsOnlyOK) {
  TavexDataStorage empty("Vide", "Empty");
  TAVEXDIALOGINFOS infos = Infos();
  Running dialog(&infos, &empty);
  HWND hWnd = dialog.hWnd();
  ASSERT_NE(hWnd, nullptr);
  EXPECT_EQ(Control(hWnd, 0), nullptr);
  HWND hOK = GetDlgItem(hWnd, IDOK);
  ASSERT_NE(hOK, nullptr);
  // With no row the button still stands one row down, at 5 + 25 = 30. The client height follows:
  // 30 + 20 for the button + 5 = 55.
  EXPECT_EQ(ClientRect(hWnd, hOK).top, 30);
  EXPECT_EQ(ClientSize(hWnd).cy, 55);
  EXPECT_EQ(GetWindow(hWnd, GW_CHILD), hOK);
  // The button is the first child and has no sibling after it, so it is the only child window: no
  // hidden label or control was made.
  EXPECT_EQ(GetWindow(hOK, GW_HWNDNEXT), nullptr);
  const HWND hFocus = GetFocus();
  // The focus may be nowhere or on some other window, but it is not inside the dialog: OK does not
  // take it by itself.
  EXPECT_TRUE(hFocus == nullptr || !IsChild(hWnd, hFocus));
  SendMessageA(hWnd, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(dialog.Stop());
}

TEST(TavexDialog, ChildrenBeyondSixtyFourGetNoRow) {
  TavexDataStorage root("Beaucoup", "Many");
  // The 66 children have indices 0 to 65. The first 64 get a row, and 64 and 65 are refused, which
  // gives the two failures expected below.
  for (int i = 0; i < 66; ++i) {
    const std::string code = "C" + std::to_string(i);
    root.Add(new TavexDataInt(code.c_str(), code.c_str(), i), 0);
  }
  ConsoleCapture capture;
  TAVEXDIALOGINFOS infos = Infos();
  Running dialog(&infos, &root);
  HWND hWnd = dialog.hWnd();
  ASSERT_NE(hWnd, nullptr);
  EXPECT_EQ(Text(Control(hWnd, 63)), "63");
  EXPECT_EQ(Control(hWnd, 64), nullptr);
  EXPECT_EQ(Label(hWnd, 64), nullptr);
  const std::vector<std::string> failures(2, "TavexDialogLayout : !(m_iNbControls<m_iMaxControls)");
  EXPECT_EQ(capture.failures(), failures);
  SendMessageA(hWnd, WM_COMMAND, IDOK, 0);
  // The refused children do not spoil the dialog: it opens, and it still ends with OK.
  EXPECT_TRUE(dialog.Stop());
}

TEST(TavexDialog, EmptyNamesGiveNoLabelAndLongNamesAreShown) {
  TavexDataStorage root(std::string(10000, 'T').c_str(), "Root");
  root.Add(new TavexDataString("", "NoName", "v"), 0);
  root.Add(new TavexDataString(std::string(10000, 'n').c_str(), "Long", "w"), 0);
  TAVEXDIALOGINFOS infos = Infos(TAVEXDLG_TREE);
  // Without a second storage the flag would give no tree, as
  // TreeAskedForOneStorageGivesAPlainFixedWindow shows, and the node texts could not be checked.
  root.Add(new TavexDataStorage(std::string(10000, 'p').c_str(), "Page"), 0);
  Running dialog(&infos, &root);
  HWND hWnd = dialog.hWnd();
  ASSERT_NE(hWnd, nullptr);
  EXPECT_EQ(Label(hWnd, 0), nullptr);
  EXPECT_NE(Control(hWnd, 0), nullptr);
  EXPECT_EQ(Text(Label(hWnd, 1)).size(), 10000u);
  EXPECT_EQ(Text(hWnd).size(), 10000u);
  HWND hTree = GetDlgItem(hWnd, TAVEXID_TREE);
  // Title and label carry all 10000 characters, while a tree node shows the first 511.
  const std::vector<std::string> nodes = {std::string(511, 'T'), "  " + std::string(511, 'p')};
  EXPECT_EQ(TreeTexts(hTree, TreeView_GetRoot(hTree)), nodes);
}

TEST(TavexDialog, BadInputIsRefusedAndLogged) {
  ConsoleCapture capture;
  TavexDataStorage root("Racine", "Root");
  // A list is a valid item but not a storage, so it reaches the check on the subtype that a null
  // pointer would not get to.
  TavexDataList list("Liste", "L", "Ligne", 0);
  TAVEXDIALOGINFOS infos = Infos();
  EXPECT_EQ(TavexStartDialog(nullptr, nullptr, &root), nullptr);
  EXPECT_EQ(TavexStartDialog(&infos, nullptr, nullptr), nullptr);
  EXPECT_EQ(TavexStartDialog(&infos, nullptr, &list), nullptr);
  EXPECT_FALSE(TavexDialog2(&infos, nullptr, &list));
  EXPECT_EQ(TavexGetHandle(nullptr), nullptr);
  EXPECT_FALSE(TavexIsRunning(nullptr));
  EXPECT_FALSE(TavexUpdateData(nullptr));
  EXPECT_FALSE(TavexStopDialog(nullptr));
  // Posting to a null window puts the message in this thread's own queue. TavexDoModal then has a
  // message to fetch; with an empty queue it could wait for ever.
  PostMessageA(nullptr, WM_NULL, 0, 0);
  EXPECT_TRUE(TavexDoModal(nullptr));  // after one message
  const std::string storage =
      "TavexDialog : !(lpTavexDataStorage && lpTavexDataStorage->GetSubType() == "
      "TAVEXSUBTYPESTORAGE)";
  // The failures stand in the order of the calls above: one for the null record, three for the
  // root, and one for each of the four functions given a null dialog. TavexDoModal adds none.
  const std::vector<std::string> expected = {"TavexDialog : !(lpTavexDialogInfos)",
                                             storage,
                                             storage,
                                             storage,
                                             "TavexDialog : !(lpTavexDialog)",
                                             "TavexDialog : !(lpTavexDialog)",
                                             "TavexDialog : !(lpTavexDialog)",
                                             "TavexDialog : !(lpTavexDialog)"};
  EXPECT_EQ(capture.failures(), expected);
}

TEST(TavexDialog, EveryDialogHasAClassOfItsOwn) {
  SmallTree first, second;
  TAVEXDIALOGINFOS infos = Infos();
  std::set<std::string> names;
  {
    // The inner block ends both dialogs before the classes are looked up. The names are copied
    // into the set, since a stopped dialog has no window to ask.
    Running a(&infos, &first.root);
    Running b(&infos, &second.root);  // within the same tick
    ASSERT_NE(a.hWnd(), nullptr);
    ASSERT_NE(b.hWnd(), nullptr);
    names.insert(ClassName(a.hWnd()));
    names.insert(ClassName(b.hWnd()));
    // And one in another thread at the same time.
    std::string other;
    std::thread thread([&] {
      SmallTree third;
      TAVEXDIALOGINFOS infos3 = Infos();
      S_TAVEXDIALOG* lp = TavexStartDialog(&infos3, nullptr, &third.root);
      if (!lp) return;
      other = ClassName(TavexGetHandle(lp));
      TavexStopDialog(lp);
    });
    // The join comes before the name is read, so the two threads never touch the string at the
    // same time.
    thread.join();
    names.insert(other);
    EXPECT_EQ(names.size(), 3u);
    // The class is the dialog's own: its background is the dialog's colour.
    EXPECT_NE(GetClassLongPtrA(a.hWnd(), GCLP_HBRBACKGROUND),
              GetClassLongPtrA(b.hWnd(), GCLP_HBRBACKGROUND));
  }
  // Stopped dialogs leave no class behind.
  for (const std::string& name : names) {
    WNDCLASSEXA wc;
    // GetClassInfoExA needs the size field set. With it in place, a failure here means that the
    // class is no longer registered.
    wc.cbSize = sizeof wc;
    EXPECT_FALSE(GetClassInfoExA(GetModuleHandleA(nullptr), name.c_str(), &wc)) << name;
  }
}

// Nested dialogs: started from the command callback with the same record
// and the dialog as parent.
struct NestData {
  TavexDataStorage* lpInner;
  TAVEXDIALOGINFOS* lpInfos;
  bool bParentDisabled;
  bool bOuterStillRunning;
  bool bResult;
  // A pointer to the test's variable and not the dialog itself, because the callback data is
  // filled in before the dialog exists and the dialog may already call back while it starts.
  S_TAVEXDIALOG** lppOuter;
  int iCalls;
};

void NestCommand(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM, void* lpData) {
  NestData* lp = static_cast<NestData*>(lpData);
  ++lp->iCalls;
  // Every command of the dialog comes through here and is counted, but only the made-up command 77
  // opens the inner dialog; anything else would open one for each edit.
  if (uMsg != WM_COMMAND || LOWORD(wParam) != 77) return;
  // This returns only when the inner dialog has ended, so the next line looks at the outer dialog
  // after the whole nested run.
  lp->bResult = TavexDialog2(lp->lpInfos, hWnd, lp->lpInner);
  lp->bOuterStillRunning = TavexIsRunning(*lp->lppOuter);
}

TEST(TavexDialog, NestedDialogRunsOverItsDisabledParent) {
  PagedTree tree;
  HWND hParentSeen = nullptr;
  S_TAVEXDIALOG* lpOuter = nullptr;
  // The values follow the order of the fields. The record and this data point to each other, so
  // the record's address is filled in below, before the dialog starts.
  NestData data = {tree.lpSecondPage, nullptr, false, false, false, &lpOuter, 0};
  TAVEXDIALOGINFOS infos = Infos();
  HMENU hMenu = CreateMenu();
  AppendMenuA(hMenu, MF_STRING, 100, "Fichier");
  infos.hMenu = hMenu;
  infos.lpfnCommand = NestCommand;
  infos.lpCommandData = &data;
  data.lpInfos = &infos;
  Running dialog(&infos, &tree.root);
  // The callback reads this variable after the inner dialog ends, so it must be set before command
  // 77 is sent.
  lpOuter = dialog.get();
  HWND hOuter = dialog.hWnd();
  // The dialog took the menu and its window now destroys it, so this test must not.
  EXPECT_EQ(GetMenu(hOuter), hMenu);
  {
    Watchdog watchdog;
    // The handler must be registered before the command is sent: the SendMessage below does not
    // return until the inner dialog has ended, and only this handler ends it.
    watchdog.OnWindow(nullptr, "Page deux", [&](HWND hInner) {
      // GetParent gives an owner only for popup windows; for an overlapped one it returns null,
      // and the owner has to be asked for separately.
      hParentSeen = GetParent(hInner) ? GetParent(hInner) : GetWindow(hInner, GW_OWNER);
      data.bParentDisabled = !IsWindowEnabled(hOuter);
      // The inner dialog has no menu; it is placed near its parent.
      if (GetMenu(hInner)) data.bParentDisabled = false;
      // The outer dialog takes no command while the inner one runs.
      PostMessageA(hOuter, WM_COMMAND, IDOK, 0);
      HWND hEdit = GetDlgItem(hInner, TAVEXID_CONTROL);
      SendMessageA(hEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("inner"));
      // The notification and the OK are posted so that the inner modal loop handles them after
      // this handler returns. They are taken in the order posted, so the text reaches the item
      // before the dialog ends.
      PostMessageA(hInner, WM_COMMAND, MAKEWPARAM(TAVEXID_CONTROL, EN_CHANGE),
                   reinterpret_cast<LPARAM>(hEdit));
      PostMessageA(hInner, WM_COMMAND, IDOK, 0);
    });
    SendMessageA(hOuter, WM_COMMAND, 77, 0);
    // Nothing pending means that the inner window did appear and the handler ran. Without this
    // check the expectations below could be about a dialog that never opened.
    EXPECT_EQ(watchdog.Pending(), 0u);
  }
  EXPECT_EQ(hParentSeen, hOuter);
  EXPECT_TRUE(data.bParentDisabled);
  EXPECT_TRUE(data.bResult);
  EXPECT_TRUE(data.bOuterStillRunning);
  EXPECT_TRUE(IsWindowEnabled(hOuter));
  // Back on the outer dialog, its control has the focus again.
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() == Control(hOuter, 0); }, 3000));
  EXPECT_EQ(tree.lpSecondPage->GetString("V2"), "inner");
  dialogtest::Pump(hOuter);
  // The OK posted to the outer window during the nested run has had its chance to arrive by now,
  // and it must not have ended the dialog.
  EXPECT_TRUE(TavexIsRunning(dialog.get()));
  // Cancelling the outer dialog undoes what the inner one kept.
  SendMessageA(hOuter, WM_CLOSE, 0, 0);
  EXPECT_FALSE(dialog.Stop());
  // The inner dialog ended with OK and kept "inner", but the outer one saved the whole tree when
  // it started, pages included, and its cancel restores that state.
  EXPECT_EQ(tree.lpSecondPage->GetString("V2"), "two");
  EXPECT_GE(data.iCalls, 1);
}

TEST(TavexDialog, ModalDialogNearItsParentOrCentred) {
  HWND hParent = CreateWindowExA(0, "STATIC", "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80,
                                 300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(hParent, nullptr);
  // Both values are given the same type because a braced list in a range loop must have one
  // element type.
  for (DWORD dwFlags : {0ul, static_cast<unsigned long>(TAVEXDLG_CENTER)}) {
    SmallTree tree;
    TAVEXDIALOGINFOS infos = Infos(dwFlags);
    RECT placed = Rect(0, 0, 0, 0);
    bool bParentDisabled = false;
    Watchdog watchdog;
    watchdog.OnWindow(nullptr, "Options", [&](HWND hWnd) {
      placed = GetWindowRect(hWnd);
      bParentDisabled = !IsWindowEnabled(hParent);
      PostMessageA(hWnd, WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(TavexDialog2(&infos, hParent, &tree.root));
    EXPECT_TRUE(bParentDisabled);
    EXPECT_TRUE(IsWindowEnabled(hParent));
    if (dwFlags == 0) {
      // The parent stands at 100, 80, and the dialog goes 30 to the right and 20 down from it:
      // 130, 100.
      EXPECT_EQ(placed.left, 130);
      EXPECT_EQ(placed.top, 100);
    } else {
      RECT work;
      SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
      // One pixel of tolerance covers the halves lost when odd sizes are divided by 2.
      EXPECT_NEAR((placed.left + placed.right) / 2, (work.left + work.right) / 2, 1);
      EXPECT_NEAR((placed.top + placed.bottom) / 2, (work.top + work.bottom) / 2, 1);
    }
  }
  DestroyWindow(hParent);
}

// The rectangles the dialog windows made on this thread were asked for.
class CreatedDialogs {
 public:
  // The hook covers the current thread only, which is why it needs no module handle, and windows
  // made by other threads are not recorded.
  CreatedDialogs() : m_hHook(SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId())) {
    t_lpSeen = this;
  }
  ~CreatedDialogs() {
    if (m_hHook) UnhookWindowsHookEx(m_hHook);
    t_lpSeen = nullptr;
  }
  // A copy would remove the same hook a second time, and t_lpSeen would still point to the first
  // object.
  CreatedDialogs(const CreatedDialogs&) = delete;
  CreatedDialogs& operator=(const CreatedDialogs&) = delete;
  bool Hooked() const { return m_hHook != nullptr; }
  std::vector<RECT> m_vAsked;

 private:
  static LRESULT CALLBACK Hook(int iCode, WPARAM wParam, LPARAM lParam) {
    // This code comes while the window is being made, so the rectangle is the one asked for,
    // before any later move could hide a wrong first position.
    if (iCode == HCBT_CREATEWND && t_lpSeen) {
      const CREATESTRUCTA* lpCreate = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
      // Controls are left out by their child style and other top-level windows by their class
      // name, so that a dialog counts as one entry.
      if (!(lpCreate->style & WS_CHILD) &&
          ClassName(reinterpret_cast<HWND>(wParam)).compare(0, 5, "Tavex") == 0)
        t_lpSeen->m_vAsked.push_back(
            Rect(lpCreate->x, lpCreate->y, lpCreate->x + lpCreate->cx, lpCreate->y + lpCreate->cy));
    }
    // The first argument is ignored by Windows. The call itself lets other hooks run, and its
    // result lets the creation go on, since this hook only watches.
    return CallNextHookEx(nullptr, iCode, wParam, lParam);
  }
  HHOOK m_hHook;
  // A hook procedure gets no data of its own, so it finds its object here. There is one slot for
  // each thread, so only one object at a time can record on a thread.
  static thread_local CreatedDialogs* t_lpSeen;
};
thread_local CreatedDialogs* CreatedDialogs::t_lpSeen = nullptr;

TEST(TavexDialog, TheDialogIsMadeWhereItIsShown) {
  HWND hParent = CreateWindowExA(0, "STATIC", "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80,
                                 300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(hParent, nullptr);
  struct Case {
    HWND hParent;
    DWORD dwFlags;
  } const cases[] = {{nullptr, 0}, {hParent, 0}, {hParent, TAVEXDLG_CENTER}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dwFlags);
    SmallTree tree;
    TAVEXDIALOGINFOS infos = Infos(c.dwFlags);
    // The hook has to be in place before the dialog starts, since the creation is what it records.
    CreatedDialogs created;
    ASSERT_TRUE(created.Hooked());
    Running dialog(&infos, &tree.root, c.hParent);
    ASSERT_NE(dialog.hWnd(), nullptr);
    ASSERT_EQ(created.m_vAsked.size(), 1u);
    const RECT shown = GetWindowRect(dialog.hWnd());
    // The rectangle asked for and the one on screen must be equal on all four sides: the dialog
    // works out its place and size first and does not show up in one spot to jump to another.
    EXPECT_EQ(created.m_vAsked[0].left, shown.left);
    EXPECT_EQ(created.m_vAsked[0].top, shown.top);
    EXPECT_EQ(created.m_vAsked[0].right, shown.right);
    EXPECT_EQ(created.m_vAsked[0].bottom, shown.bottom);
  }
  DestroyWindow(hParent);
}

TEST(TavexDialog, TavexDialogIsATreeDialogThatCancels) {
  PagedTree tree;
  Watchdog watchdog;
  HWND hTree = nullptr;
  // TavexDialog blocks until the dialog ends, so the way out is prepared first: the handler looks
  // for the tree and posts the close, which makes the call return false.
  watchdog.OnWindow(nullptr, "Racine", [&](HWND hWnd) {
    hTree = GetDlgItem(hWnd, TAVEXID_TREE);
    PostMessageA(hWnd, WM_CLOSE, 0, 0);
  });
  EXPECT_FALSE(TavexDialog(GetModuleHandleA(nullptr), nullptr, &tree.root));
  EXPECT_NE(hTree, nullptr);
}

TEST(TavexDialog, TheCallersCOMStaysAsItWas) {
  // A thread of the multi-threaded apartment: the dialog's CoInitialize
  // fails there, and the stop must not take the caller's away.
  std::thread thread([] {
    // COM is initialised for each thread separately, so each half of this test runs in a new
    // thread whose state is known.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    {
      SmallDialog small;
      EXPECT_NE(small.hWnd, nullptr);
    }
    // S_FALSE says that this thread was still initialised, so the dialog did not undo the caller's
    // call. It counts as a success all the same, so two CoUninitialize calls follow, one for each
    // successful initialisation.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);  // still initialised
    CoUninitialize();
    CoUninitialize();
  });
  thread.join();
  // A thread without COM: the dialog's own initialisation is undone.
  std::thread plain([] {
    {
      SmallDialog small;
      EXPECT_NE(small.hWnd, nullptr);
    }
    // S_OK and not S_FALSE means that nothing was left initialised. An apartment of the other kind
    // left behind by the dialog would make this call fail.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(hr, S_OK);
    if (SUCCEEDED(hr)) CoUninitialize();
  });
  plain.join();
}

TEST(TavexDialog, ProgressWindowIsDrivenByTheCallersLoop) {
  TavexDataStorage root("Progression", "Progress");
  TavexDataInt* lpDone =
      static_cast<TavexDataInt*>(root.Add(new TavexDataInt("Fait", "Done", 0), 0));
  TAVEXDIALOGINFOS infos = Infos(TAVEXDLG_NOOK);
  S_TAVEXDIALOG* lp = TavexStartDialog(&infos, nullptr, &root);
  ASSERT_NE(lp, nullptr);
  // Without OK the button has no size.
  const RECT ok = GetWindowRect(GetDlgItem(TavexGetHandle(lp), IDOK));
  EXPECT_EQ(ok.right - ok.left, 0);
  // There is no modal loop here: the caller changes the item, copies it to the window and lets the
  // messages through, three times, up to "30". The test on TavexIsRunning leaves early if the user
  // closes the window.
  for (int i = 1; i <= 3 && TavexIsRunning(lp); ++i) {
    lpDone->FromString(std::to_string(i * 10).c_str());
    TavexUpdateData(lp);
    TavexProcessMessages(lp);
  }
  EXPECT_EQ(Text(GetDlgItem(TavexGetHandle(lp), TAVEXID_CONTROL)), "30");
  PostMessageA(TavexGetHandle(lp), WM_CLOSE, 0, 0);
  // The close was only posted, so the messages have to be processed until the dialog notices it.
  EXPECT_TRUE(PumpUntil([&] {
    TavexProcessMessages(lp);
    return !TavexIsRunning(lp);
  }));
  EXPECT_FALSE(TavexStopDialog(lp));
  EXPECT_EQ(lpDone->ToString(), "0");  // a stop restores, as for any cancel
}

TEST(TavexDialog, ADialogWhoseOwnerGoesIsCancelled) {
  HWND hOwner = CreateWindowExA(0, "STATIC", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 200,
                                100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(hOwner, nullptr);
  SmallTree tree;
  TAVEXDIALOGINFOS infos = Infos();
  S_TAVEXDIALOG* lp = TavexStartDialog(&infos, hOwner, &tree.root);
  ASSERT_NE(lp, nullptr);
  Type(TavexGetHandle(lp), 0, "gone");
  // Windows destroys an owned window together with its owner, so the dialog's window disappears
  // without any end request.
  DestroyWindow(hOwner);
  EXPECT_FALSE(IsWindow(TavexGetHandle(lp)));
  EXPECT_FALSE(TavexIsRunning(lp));
  // The dialog still has to be stopped after its window is gone. That is what frees it, and here
  // also what puts "Ada" back over the "gone" that had already reached the item.
  EXPECT_FALSE(TavexStopDialog(lp));
  EXPECT_EQ(tree.lpFirst->ToString(), "Ada");
}

// Destroyed while the modal loop waits, by its owner going or by someone
// else, with nothing else coming to the thread: the loop returns at once
// and the dialog is cancelled.
void CALLBACK DestroyOnTimer(HWND hWnd, UINT, UINT_PTR, DWORD) { DestroyWindow(hWnd); }

TEST(TavexDialog, ModalLoopReturnsWhenTheDialogIsDestroyedUnderIt) {
  struct DestroyCase {
    const char* lpszWho;
    bool bOwner;  // the owner goes, or the dialog window itself
  };
  for (const DestroyCase& c : {DestroyCase{"owner", true}, DestroyCase{"dialog", false}}) {
    SCOPED_TRACE(c.lpszWho);
    HWND hOwner = CreateWindowExA(0, "STATIC", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50,
                                  200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(hOwner, nullptr);
    SmallTree tree;
    TAVEXDIALOGINFOS infos = Infos();
    S_TAVEXDIALOG* lp = TavexStartDialog(&infos, hOwner, &tree.root);
    ASSERT_NE(lp, nullptr);
    Type(TavexGetHandle(lp), 0, "gone");
    // Messages still waiting from the start are handled now; one left in the queue could wake the
    // modal loop and hide that it waits.
    dialogtest::Pump();
    // A window's timer goes with its window: after it nothing wakes the
    // thread.
    SetTimer(c.bOwner ? hOwner : TavexGetHandle(lp), 1, 50, DestroyOnTimer);
    {
      Watchdog watchdog(5000);
      EXPECT_TRUE(TavexDoModal(lp));
      // The result alone would not show a hang, since the watchdog also ends the wait after 5000
      // ms; only this check tells a prompt return from a late one.
      EXPECT_FALSE(watchdog.TimedOut()) << "the modal loop waited for another message";
    }
    EXPECT_FALSE(IsWindow(TavexGetHandle(lp)));
    EXPECT_FALSE(TavexIsRunning(lp));
    EXPECT_FALSE(TavexStopDialog(lp));
    EXPECT_EQ(tree.lpFirst->ToString(), "Ada");
    // In the "owner" case the timer has already destroyed it; in the "dialog" case it is still
    // there and must go before the next turn.
    if (IsWindow(hOwner)) DestroyWindow(hOwner);
    dialogtest::Pump();
  }
}

TEST_F(TavexDialogOnSmallTree, AQuitRequestEndsTheModalLoopAndStaysForTheOuterOne) {
  // The request is made before the loop starts, so the loop meets it at once.
  PostQuitMessage(5);
  EXPECT_TRUE(TavexDoModal(dialog.get()));
  // Quitting is not an end of the dialog: the loop stops waiting, but the dialog runs until it is
  // ended or stopped.
  EXPECT_TRUE(TavexIsRunning(dialog.get()));
  MSG msg;
  // The loop must put the request back with its code, 5. Taking it out here also keeps it from
  // ending the message loops of later tests.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 5u);
}

// A control that tells its parent of every change of its text, as an edit
// control does.
WNDPROC g_lpfnStatic = nullptr;
LRESULT CALLBACK NotifyingStatic(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // The original procedure runs first, so the new text is already in the control when the parent
  // hears of the change and reads it.
  const LRESULT lResult = CallWindowProcA(g_lpfnStatic, hWnd, uMsg, wParam, lParam);
  if (uMsg == WM_SETTEXT)
    SendMessageA(GetParent(hWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hWnd), EN_CHANGE),
                 reinterpret_cast<LPARAM>(hWnd));
  return lResult;
}

TEST_F(TavexDialogOnSmallTree, UpdateDataKeepsEveryValueTheCallerChanged) {
  // All four controls are replaced, so each write of the update sends a notification. The single
  // saved procedure relies on the four having had the same one.
  for (int i = 0; i < 4; ++i)
    g_lpfnStatic = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        Control(hWnd, i), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NotifyingStatic)));
  // The first control's notification must not copy the other controls,
  // not yet updated, back into their items.
  tree.lpFirst->FromString("Grace");
  // Were control 0's notification to copy the whole page, control 1 would still hold "Paris" and
  // write it over this value before its own turn came.
  tree.lpSecond->FromString("Lyon");
  tree.lpNumber->FromString("12");
  EXPECT_TRUE(TavexUpdateData(dialog.get()));
  EXPECT_EQ(tree.lpSecond->ToString(), "Lyon");
  EXPECT_EQ(tree.lpNumber->ToString(), "12");
  EXPECT_EQ(Text(Control(hWnd, 1)), "Lyon");
  // A user's edit still reaches the item.
  Type(hWnd, 1, "Nice");
  EXPECT_EQ(tree.lpSecond->ToString(), "Nice");
}

// --- Pages kept while others are shown ---------------------------------------

HWND Tool(HWND hDialog, int i, int t) { return GetDlgItem(hDialog, TAVEXID_TOOL + i + 1000 * t); }

// The windows the Tab key visits from the navigation tree on, until it
// comes back to the tree.
std::vector<HWND> TabCycle(HWND hWnd) {
  HWND hTree = GetDlgItem(hWnd, TAVEXID_TREE);
  // The keys and the focus only work in the active window, which it may become a little later.
  PumpUntil([&] { return GetActiveWindow() == hWnd; }, 3000);
  SetFocus(hTree);
  std::vector<HWND> cycle = {GetFocus()};
  // The limit of 20 ends the walk if the focus never returns to the tree. The list then comes out
  // too long and the comparison fails instead of hanging.
  for (int i = 0; i < 20; ++i) {
    PressKey(hWnd, VK_TAB);
    // The tree is in the list once, as its first entry; the return to it is not added.
    if (GetFocus() == cycle.front()) break;
    cycle.push_back(GetFocus());
  }
  return cycle;
}

// The windows a user sees: the dialog's visible descendants.
std::set<HWND> ShownWindows(HWND hWnd) {
  // A set, because the tests compare which windows are shown and not their order. IsWindowVisible
  // also looks at the parents, so a child of a hidden window does not count.
  std::set<HWND> shown;
  for (HWND hChild : dialogtest::DescendantWindows(hWnd))
    if (IsWindowVisible(hChild)) shown.insert(hChild);
  return shown;
}

TEST(TavexDialog, ARevisitedPageShowsItsOwnWindowsWithTheItemsValuesAndConditions) {
  PagedTree tree;
  TavexDataString* lpValue = static_cast<TavexDataString*>(TavexGet(tree.lpSecondPage, "V2"));
  TavexDataString* lpTown = static_cast<TavexDataString*>(
      tree.lpSecondPage->Add(new TavexDataString("Ville", "Town", "Paris"), 0));
  // The town is enabled while the page's first text is not empty. Both items stand on the same
  // page, so the condition must be worked out again when that page returns.
  CStringLengthCondition named(lpValue);
  lpTown->SetCondition(&named);
  TAVEXDIALOGINFOS infos = Infos(TAVEXDLG_TREE);
  Running dialog(&infos, &tree.root);
  HWND hWnd = dialog.hWnd();
  ASSERT_NE(hWnd, nullptr);
  HWND hTree = GetDlgItem(hWnd, TAVEXID_TREE);

  ASSERT_TRUE(dialogtest::SelectPage(hWnd, "Page deux"));
  HWND hValue = Control(hWnd, 0);
  HWND hTown = Control(hWnd, 1);
  const std::vector<HWND> tabs = {hTree, hValue, hTown, GetDlgItem(hWnd, IDOK)};
  EXPECT_EQ(TabCycle(hWnd), tabs);
  Type(hWnd, 0, "");
  EXPECT_FALSE(IsWindowEnabled(hTown));

  ASSERT_TRUE(dialogtest::SelectPage(hWnd, "Page un"));
  EXPECT_EQ(lpValue->ToString(), "");  // copied when the page was left
  // The page left keeps its windows, hidden; the page's identifiers name
  // the windows of the page shown only.
  EXPECT_TRUE(IsWindow(hValue));
  EXPECT_FALSE(IsWindowVisible(hValue));
  // Both pages have a child 0 and so the same identifier. The hidden control must give its own up,
  // or GetDlgItem could find the wrong page's window.
  EXPECT_NE(Control(hWnd, 0), hValue);
  EXPECT_EQ(Text(Control(hWnd, 0)), "one");
  EXPECT_EQ(Control(hWnd, 1), nullptr);
  EXPECT_NE(GetDlgCtrlID(hValue), TAVEXID_CONTROL);

  // Items changed while their page is hidden show when it comes back.
  lpValue->FromString("back");
  lpTown->FromString("Lyon");
  EXPECT_TRUE(TavexUpdateData(dialog.get()));
  ASSERT_TRUE(dialogtest::SelectPage(hWnd, "Page deux"));
  // The same handles as before: the windows are reused, with the new values put into them, and not
  // made again.
  EXPECT_EQ(Control(hWnd, 0), hValue);
  EXPECT_EQ(Control(hWnd, 1), hTown);
  EXPECT_TRUE(IsWindowVisible(hValue));
  EXPECT_TRUE(IsWindowVisible(hTown));
  EXPECT_EQ(Text(hValue), "back");
  EXPECT_EQ(Text(hTown), "Lyon");
  EXPECT_TRUE(IsWindowEnabled(hTown));
  // As a page made anew: OK the default button again (the Tab key took
  // that from it), the same tab order.
  EXPECT_EQ(GetWindowLongA(GetDlgItem(hWnd, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(TabCycle(hWnd), tabs);

  // The first page too, with the tree before it as on any page but the
  // first one shown.
  ASSERT_TRUE(dialogtest::SelectPage(hWnd, "Racine"));
  // Between the list and OK comes the list's first tool, a window of its own with the identifier
  // TAVEXID_TOOL + 3.
  const std::vector<HWND> rootTabs = {hTree, Control(hWnd, 0), Control(hWnd, 3), Tool(hWnd, 3, 0),
                                      GetDlgItem(hWnd, IDOK)};
  EXPECT_EQ(TabCycle(hWnd), rootTabs);
  ASSERT_TRUE(dialogtest::SelectPage(hWnd, "Page deux"));

  // The user's edits on the page shown again reach the items, and the
  // conditions follow them.
  Type(hWnd, 0, "");
  EXPECT_FALSE(IsWindowEnabled(hTown));
  Type(hWnd, 0, "again");
  EXPECT_TRUE(IsWindowEnabled(hTown));
  SetFocus(hValue);
  PressKey(hWnd, VK_RETURN);
  EXPECT_FALSE(TavexIsRunning(dialog.get()));
  EXPECT_TRUE(dialog.Stop());
  EXPECT_EQ(lpValue->ToString(), "again");
  EXPECT_EQ(lpTown->ToString(), "Lyon");
}

// A page shown again after the window changed size while it was hidden
// is laid out for the size the window has now.
TEST(TavexDialog, ARevisitedPageFollowsTheSizeTheWindowTookMeanwhile) {
  PagedTree tree;
  TAVEXDIALOGINFOS infos = Infos(TAVEXDLG_TREE | TAVEXDLG_RESIZE);
  Running dialog(&infos, &tree.root);
  HWND hWnd = dialog.hWnd();
  ASSERT_NE(hWnd, nullptr);
  HWND hList = Control(hWnd, 3);
  const RECT before = ClientRect(hWnd, hList);
  ASSERT_TRUE(dialogtest::SelectPage(hWnd, "Page deux"));
  HWND hValue = Control(hWnd, 0);
  const RECT window = GetWindowRect(hWnd);
  SetWindowPos(hWnd, nullptr, 0, 0, window.right - window.left + 100,
               window.bottom - window.top + 60, SWP_NOMOVE | SWP_NOZORDER);
  dialogtest::Pump();
  // The page shown follows the resize at once: its control column ends 5 before the new right
  // edge.
  EXPECT_EQ(ClientRect(hWnd, hValue).right, ClientSize(hWnd).cx - 5);
  ASSERT_TRUE(dialogtest::SelectPage(hWnd, "Racine"));
  const RECT after = ClientRect(hWnd, Control(hWnd, 3));
  // The list was hidden during the resize, so these 100 and 60 pixels can only come from a new
  // layout when its page is shown again.
  EXPECT_EQ(after.right, before.right + 100);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + 60);
  // And back on the other page, nothing moved since.
  ASSERT_TRUE(dialogtest::SelectPage(hWnd, "Page deux"));
  EXPECT_EQ(ClientRect(hWnd, Control(hWnd, 0)).right, ClientSize(hWnd).cx - 5);
}

TEST(TavexDialog, UpdateDataWhileAPageIsHiddenShowsAndKeepsTheCallersValues) {
  PagedTree tree;
  TavexData* lpOne = TavexGet(tree.lpFirstPage, "V1");
  TavexData* lpTwo = TavexGet(tree.lpSecondPage, "V2");
  TAVEXDIALOGINFOS infos = Infos(TAVEXDLG_TREE);
  Running dialog(&infos, &tree.root);
  HWND hWnd = dialog.hWnd();
  ASSERT_NE(hWnd, nullptr);
  ASSERT_TRUE(dialogtest::SelectPage(hWnd, "Page un"));
  Type(hWnd, 0, "typed");
  ASSERT_TRUE(dialogtest::SelectPage(hWnd, "Page deux"));
  // Leaving the page does not lose the edit: the item has it while another page is shown.
  EXPECT_EQ(lpOne->ToString(), "typed");

  // To the windows: the page shown at once, the hidden page when it shows.
  lpOne->FromString("caller one");
  lpTwo->FromString("caller two");
  EXPECT_TRUE(TavexUpdateData(dialog.get()));
  EXPECT_EQ(Text(Control(hWnd, 0)), "caller two");
  // From the windows: only the page shown is read; the hidden page's old
  // text never comes back over the caller's value.
  Type(hWnd, 0, "user two");
  EXPECT_EQ(lpTwo->ToString(), "user two");
  // The hidden control still holds "typed" at this point. Reading every page on each edit would
  // write that over the caller's value.
  EXPECT_EQ(lpOne->ToString(), "caller one");
  ASSERT_TRUE(dialogtest::SelectPage(hWnd, "Page un"));
  EXPECT_EQ(Text(Control(hWnd, 0)), "caller one");
  ASSERT_TRUE(dialogtest::SelectPage(hWnd, "Page deux"));
  EXPECT_EQ(Text(Control(hWnd, 0)), "user two");

  // OK on another page keeps what the caller gave the hidden page.
  lpOne->FromString("last");
  EXPECT_TRUE(TavexUpdateData(dialog.get()));
  // The hidden page's window was not rewritten with "last", or at least need not be: ending with
  // OK must not read the hidden pages back into their items.
  SendMessageA(hWnd, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(dialog.Stop());
  EXPECT_EQ(lpOne->ToString(), "last");
  EXPECT_EQ(lpTwo->ToString(), "user two");
}

TEST(TavexDialog, PagesLeftKeepTheirWindowsUntilTheStopDestroysThemAll) {
  PagedTree tree;
  TAVEXDIALOGINFOS infos = Infos(TAVEXDLG_TREE);
  Running dialog(&infos, &tree.root);
  HWND hWnd = dialog.hWnd();
  ASSERT_NE(hWnd, nullptr);
  const std::set<HWND> first = ShownWindows(hWnd);
  std::set<HWND> everShown = first;
  // "Page un" comes twice and the first page last, so the walk covers both making a page and
  // bringing one back.
  for (const char* lpszPage : {"Page un", "Dedans", "Page deux", "Page un", "Racine"}) {
    SCOPED_TRACE(lpszPage);
    ASSERT_TRUE(dialogtest::SelectPage(hWnd, lpszPage));
    const std::set<HWND> shown = ShownWindows(hWnd);
    everShown.insert(shown.begin(), shown.end());
  }
  // Back on the first page: its own windows, and every window any page
  // showed is still there, made once.
  EXPECT_EQ(ShownWindows(hWnd), first);
  const std::vector<HWND> descendants = dialogtest::DescendantWindows(hWnd);
  const std::set<HWND> kept(descendants.begin(), descendants.end());
  // A window shown on some page and destroyed when the page was left would be missing from the
  // descendants.
  for (HWND hShown : everShown) EXPECT_EQ(kept.count(hShown), 1u) << hShown;
  // The other direction: no descendant exists that was not seen on one of the pages.
  EXPECT_EQ(kept.size(), everShown.size());

  dialog.Stop();
  // Windows destroys children with their parent; the handles are therefore collected before the
  // stop and checked after it, hidden pages included.
  for (HWND hKept : kept) EXPECT_FALSE(IsWindow(hKept)) << hKept;
  EXPECT_FALSE(IsWindow(hWnd));
}

}  // namespace

#endif  // _WIN32
