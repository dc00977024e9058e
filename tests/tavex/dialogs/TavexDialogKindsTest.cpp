// The control kinds in real generated dialogs: which window each item
// gets, how values go both ways, the pickers and the nested dialog, and the
// items they cannot show.
#ifdef _WIN32

#include "Platform.h"
// The system's control headers need the windows.h that Platform.h includes.
#include <commctrl.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KindsTestHelpers.h"
#include "Tavex.h"
#include "TavexDataChoice.h"
#include "TavexDataList.h"
#include "TavexDataNumeric.h"
#include "TavexDataResult.h"
#include "TavexDataStorage.h"
#include "TavexDataText.h"
#include "TavexDialog.h"
#include "TavexDialogLayout.h"
#include "TestSupport.h"

using dialogtest::ClassName;
using dialogtest::Text;
using namespace kindstest;  // NOLINT: the helpers of these tests
using testsupport::ConsoleCapture;
using testsupport::Logged;

namespace {

// The alphabetical order (Deux, Trois, Un) differs from the table's, and no value equals its
// position. A test that mixed up position, sorted position and value would therefore get a wrong
// number.
CHOICELIST g_aChoices[] = {{1, "Un"}, {2, "Deux"}, {3, "Trois"}};

// An item of a class the factory does not know, with a sub type of none.
class OddItem : public TavexData {
 public:
  // Both ids are free, so a test can pair a known type with a sub type nobody handles, or claim a
  // known sub type without being of its class.
  OddItem(TavexTypeId eType, TavexSubTypeId eSubType)
      : TavexData("Bizarre", "Odd", eType, eSubType) {}
};

// The function behind the result items: it reads the sibling coded Name through the parent. The
// angle brackets show that a text came through here and was not copied from the other edit.
bool JoinName(TavexDataStorage* lpParent, String& sValue, void*) {
  sValue = "<" + lpParent->GetString("Name") + ">";
  return true;
}

// CB_GETLBTEXT takes no buffer size, so this is only for entries of at most 255 characters, such
// as those of g_aChoices.
std::string ComboText(HWND hWnd, int iPos) {
  char szText[256] = {0};
  SendMessageA(hWnd, CB_GETLBTEXT, iPos, reinterpret_cast<LPARAM>(szText));
  return szText;
}

// --- Which window each item gets --------------------------------------------

struct KindCase {
  // Shown with a failure through SCOPED_TRACE, to tell which row of the table went wrong.
  const char* lpszWhat;
  // A function rather than an item, so that building the table creates no items; the test makes
  // one per row as it fills its storage.
  std::function<TavexData*()> make;
  const char* lpszClass;
  DWORD dwStyle;          // bits the control must have
  DWORD dwNotStyle;       // bits it must not have
  DWORD dwExStyle;        // WS_EX_CLIENTEDGE or 0
  bool bLabel;            // a label window beside it
  const char* lpszTool0;  // class of tool 0, or null for none
};

// The position of a row is also the index of its item in the dialog. The checks after the loop
// name rows 0, 1, 2, 12, 13, 17 and 23 by number, so a row put in before one of them shifts those
// numbers; add new rows at the end or adjust the checks.
std::vector<KindCase> KindCases() {
  // The bits that set the other edits apart. Plain text and real numbers must have none of them,
  // since their window class is "Edit" too and the class alone would not show a mix-up.
  const DWORD kEditKinds = ES_NUMBER | ES_READONLY | ES_MULTILINE;
  return {
      {"integer", [] { return new TavexDataInt("Entier", "Int", 5); }, "Edit",
       ES_NUMBER | ES_AUTOHSCROLL, ES_READONLY | ES_MULTILINE, WS_EX_CLIENTEDGE, true, nullptr},
      {"boolean", [] { return new TavexDataBool("Oui", "Bool", 1); }, "Button", BS_AUTOCHECKBOX, 0,
       0, false, nullptr},
      {"bounded", [] { return new TavexDataBornedInt("Borne", "Born", 5, 0, 10); }, "Edit",
       ES_NUMBER | ES_AUTOHSCROLL, ES_READONLY, WS_EX_CLIENTEDGE, true, "msctls_updown32"},
      {"progress", [] { return new TavexDataProgress("Avance", "Prog", 5, 0, 10); },
       "msctls_progress32", 0, 0, 0, true, nullptr},
      {"ranged", [] { return new TavexDataRangedInt("Curseur", "Range", 5, 0, 10); },
       "msctls_trackbar32", 0, 0, 0, true, nullptr},
      {"choice", [] { return new TavexDataChoiceList("Choix", "Choice", 2, g_aChoices, 3); },
       "ComboBox", CBS_DROPDOWNLIST, CBS_SORT, 0, true, nullptr},
      {"sorted choice",
       [] {
         // The flag has to be there before the dialog is generated: CBS_SORT only takes effect
         // when the combo box is created with it.
         TavexData* lpItem = new TavexDataChoiceList("Choix", "Sorted", 2, g_aChoices, 3);
         lpItem->SetFlags(1);
         return lpItem;
       },
       "ComboBox", CBS_DROPDOWNLIST | CBS_SORT, 0, 0, true, nullptr},
      {"colour", [] { return new TavexDataColor("Couleur", "Color", 0x0000FF); }, "Button",
       BS_OWNERDRAW, 0, 0, true, nullptr},
      {"hot key", [] { return new TavexDataHotKey("Touche", "Key", 0x241); }, "msctls_hotkey32", 0,
       0, 0, true, nullptr},
      {"double", [] { return new TavexDataDouble("Reel", "Dbl", 1.5); }, "Edit", ES_AUTOHSCROLL,
       kEditKinds, WS_EX_CLIENTEDGE, true, nullptr},
      {"text", [] { return new TavexDataString("Texte", "Str", "abc"); }, "Edit", ES_AUTOHSCROLL,
       kEditKinds, WS_EX_CLIENTEDGE, true, nullptr},
      {"font", [] { return new TavexDataFont("Police", "Font", "Arial", -13, 0, 0, 0); }, "Button",
       BS_OWNERDRAW, 0, 0, true, nullptr},
      {"file", [] { return new TavexDataFileName("Fichier", "File", "a.txt", "T|*.txt"); }, "Edit",
       ES_AUTOHSCROLL | ES_READONLY, ES_NUMBER, WS_EX_CLIENTEDGE, true, "Button"},
      {"folder", [] { return new TavexDataFolder("Dossier", "Dir", "C:\\"); }, "Edit",
       ES_AUTOHSCROLL | ES_READONLY, ES_NUMBER, WS_EX_CLIENTEDGE, true, "Button"},
      {"date", [] { return new TavexDataDate("Date", "Date", "05/03/2004 08:09:10"); },
       "SysDateTimePick32", DTS_LONGDATEFORMAT, 0, 0, true, nullptr},
      {"multi-line", [] { return new TavexDataMultilineText("Lignes", "Lines", "a\r\nb"); }, "Edit",
       WS_VSCROLL | WS_HSCROLL | ES_WANTRETURN | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_MULTILINE,
       ES_READONLY | ES_NUMBER, WS_EX_CLIENTEDGE, true, nullptr},
      {"result", [] { return new TavexDataResult("Resultat", "Res", nullptr, nullptr); }, "Edit",
       ES_AUTOHSCROLL | ES_READONLY, ES_NUMBER | ES_MULTILINE, WS_EX_CLIENTEDGE, true, nullptr},
      {"storage", [] { return new TavexDataStorage("Sous-page", "Sub"); }, "Button", 0,
       BS_OWNERDRAW | BS_AUTOCHECKBOX, 0, true, nullptr},
      {"list", [] { return new TavexDataList("Liste", "List", "Ligne", 0); }, "SysListView32",
       LVS_REPORT, 0, WS_EX_CLIENTEDGE, true, nullptr},
      {"other integer", [] { return new OddItem(TAVEXTYPEINT, TavexSubTypeId(42)); }, "Edit",
       ES_NUMBER, ES_READONLY, WS_EX_CLIENTEDGE, true, nullptr},
      {"other double", [] { return new OddItem(TAVEXTYPEDOUBLE, TavexSubTypeId(42)); }, "Edit",
       ES_AUTOHSCROLL, kEditKinds, WS_EX_CLIENTEDGE, true, nullptr},
      {"other text", [] { return new OddItem(TAVEXTYPESTRING, TavexSubTypeId(42)); }, "Edit",
       ES_AUTOHSCROLL, kEditKinds, WS_EX_CLIENTEDGE, true, nullptr},
      {"other container", [] { return new OddItem(TAVEXTYPESTORAGE, TavexSubTypeId(42)); },
       "Button", 0, BS_OWNERDRAW, 0, true, nullptr},
      {"unknown", [] { return new OddItem(TavexTypeId(9), TavexSubTypeId(42)); }, "Static", 0, 0, 0,
       true, nullptr},
  };
}

// Puts one item of each row into a single dialog and compares the windows found by id with the
// table. The dialog starting at all is part of the test, as the last five items are of a class of
// no known kind.
TEST(TavexDialogKinds, EachItemGetsTheWindowOfItsKind) {
  const std::vector<KindCase> cases = KindCases();
  TavexDataStorage root("Tout", "All");
  for (const KindCase& c : cases) root.Add(c.make(), 0);
  TestDialog dialog(&root);
  ASSERT_TRUE(dialog.started());
  for (int i = 0; i < int(cases.size()); ++i) {
    const KindCase& c = cases[i];
    SCOPED_TRACE(c.lpszWhat);
    HWND hWnd = dialog.Control(i);
    ASSERT_TRUE(hWnd);
    EXPECT_STRCASEEQ(ClassName(hWnd).c_str(), c.lpszClass);
    const DWORD dwStyle = StyleOf(hWnd);
    // Required of all rows alike, so even the progress bar and the static text of the unknown item
    // must be visible tab stops.
    EXPECT_EQ(dwStyle & (WS_CHILD | WS_VISIBLE | WS_TABSTOP),
              DWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP));
    EXPECT_EQ(dwStyle & c.dwStyle, c.dwStyle);
    EXPECT_EQ(dwStyle & c.dwNotStyle, 0u);
    // A row with 0 in dwExStyle asks for nothing here; only the rows with WS_EX_CLIENTEDGE are
    // held to it.
    EXPECT_EQ(ExStyleOf(hWnd) & c.dwExStyle, c.dwExStyle);
    EXPECT_EQ(dialog.Label(i) != nullptr, c.bLabel);
    // Only the first tool is looked up. Where the table names none, it must be missing, except
    // beside the list view, whose tools this test leaves open.
    HWND hTool = dialog.Tool(i, 0);
    if (c.lpszTool0) {
      ASSERT_TRUE(hTool);
      EXPECT_STRCASEEQ(ClassName(hTool).c_str(), c.lpszTool0);
    } else if (std::string(c.lpszClass) != "SysListView32") {
      EXPECT_FALSE(hTool);
    }
  }
  // The texts some kinds carry: the check box its own name, the sub-storage
  // button and the browse buttons "...", the unknown item its text form.
  EXPECT_EQ(Text(dialog.Control(1)), "Oui");
  // Row 17 is the sub-storage, rows 12 and 13 are the file and the folder with their browse
  // buttons, and row 23 is the item whose type has no control.
  EXPECT_EQ(Text(dialog.Control(17)), "...");
  EXPECT_EQ(Text(dialog.Tool(12, 0)), "...");
  EXPECT_EQ(Text(dialog.Tool(13, 0)), "...");
  EXPECT_EQ(Text(dialog.Control(23)), "Dummy");
  EXPECT_EQ(Text(dialog.Label(0)), "Entier");
  // The arrows sit on the edit.
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(dialog.Tool(2, 0), UDM_GETBUDDY, 0, 0)),
            dialog.Control(2));
}

// --- Values both ways -----------------------------------------------------------

class KindsValues : public ::testing::Test {
 protected:
  // The order of the Add calls gives the control numbers used in the tests: 0 check box, 1 bounded
  // integer, 2 progress, 3 track bar, 4 hot key, 5 date, 6 integer, 7 text, 8 result. The check
  // box starts at 5 to show what becomes of a true value other than 1.
  void SetUp() override {
    lpCheck = static_cast<TavexDataBool*>(root.Add(new TavexDataBool("Oui", "Bool", 5), 0));
    lpSpin = static_cast<TavexDataBornedInt*>(
        root.Add(new TavexDataBornedInt("Borne", "Born", 7, -1000000, 2000000), 0));
    lpProgress = static_cast<TavexDataProgress*>(
        root.Add(new TavexDataProgress("Avance", "Prog", 70000, 0, 100000), 0));
    lpTrack = static_cast<TavexDataRangedInt*>(
        root.Add(new TavexDataRangedInt("Curseur", "Range", -20, -50, 50), 0));
    lpHotKey =
        static_cast<TavexDataHotKey*>(root.Add(new TavexDataHotKey("Touche", "Key", 0x241), 0));
    lpDate = static_cast<TavexDataDate*>(
        root.Add(new TavexDataDate("Date", "Date", "05/03/2004 08:09:10"), 0));
    lpInt = static_cast<TavexDataInt*>(root.Add(new TavexDataInt("Entier", "Int", 12), 0));
    lpName = static_cast<TavexDataString*>(root.Add(new TavexDataString("Nom", "Name", "abc"), 0));
    // No pointer is kept to the result: the tests only look at the text its control shows.
    root.Add(new TavexDataResult("Resultat", "Res", JoinName, nullptr), 0);
  }
  // GoogleTest builds a new fixture for each test, so values changed in one test do not reach the
  // next.
  TavexDataStorage root{"Valeurs", "Values"};
  TavexDataBool* lpCheck = nullptr;
  TavexDataBornedInt* lpSpin = nullptr;
  TavexDataProgress* lpProgress = nullptr;
  TavexDataRangedInt* lpTrack = nullptr;
  TavexDataHotKey* lpHotKey = nullptr;
  TavexDataDate* lpDate = nullptr;
  TavexDataInt* lpInt = nullptr;
  TavexDataString* lpName = nullptr;
};

// Reads the controls straight after the start, then lets one walk copy them back to show that the
// trip there and back loses nothing, apart from the check box's 5.
TEST_F(KindsValues, ItemsShowInTheirControls) {
  TestDialog dialog(&root);
  ASSERT_TRUE(dialog.started());
  // Any value but 0 would do for a check mark; here it is 5, which the copy back at the end turns
  // into 1.
  EXPECT_EQ(SendMessageA(dialog.Control(0), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(Text(dialog.Control(1)), "7");
  // The whole 32-bit bounds reach the arrows, with steps of 1 then 10.
  int iMin = 0, iMax = 0;
  SendMessageA(dialog.Tool(1, 0), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&iMin),
               reinterpret_cast<LPARAM>(&iMax));
  EXPECT_EQ(iMin, -1000000);
  EXPECT_EQ(iMax, 2000000);
  UDACCEL aAccel[3] = {};
  // Room for three steps is offered and two are reported, which shows that there is no third one.
  EXPECT_EQ(SendMessageA(dialog.Tool(1, 0), UDM_GETACCEL, 3, reinterpret_cast<LPARAM>(aAccel)), 2);
  EXPECT_EQ(aAccel[0].nSec, 0u);
  EXPECT_EQ(aAccel[0].nInc, 1u);
  EXPECT_EQ(aAccel[1].nSec, 1u);
  EXPECT_EQ(aAccel[1].nInc, 10u);
  // Bounds and values beyond 16 bits and below zero are kept whole.
  EXPECT_EQ(SendMessageA(dialog.Control(2), PBM_GETRANGE, TRUE, 0), 0);
  // PBM_GETRANGE gives the lower bound when asked with TRUE and the upper one with FALSE.
  EXPECT_EQ(SendMessageA(dialog.Control(2), PBM_GETRANGE, FALSE, 0), 100000);
  // Cut to 16 bits, 70000 would come back as 4464.
  EXPECT_EQ(SendMessageA(dialog.Control(2), PBM_GETPOS, 0, 0), 70000);
  EXPECT_EQ(SendMessageA(dialog.Control(3), TBM_GETRANGEMIN, 0, 0), -50);
  EXPECT_EQ(SendMessageA(dialog.Control(3), TBM_GETRANGEMAX, 0, 0), 50);
  EXPECT_EQ(SendMessageA(dialog.Control(3), TBM_GETPOS, 0, 0), -20);
  // The low word holds the key in its low byte and the modifiers in the next: 0x241 is key 0x41
  // (A) with modifier 2 (Control). The mask drops whatever lies above that word.
  EXPECT_EQ(SendMessageA(dialog.Control(4), HKM_GETHOTKEY, 0, 0) & 0xFFFF, 0x241);
  SYSTEMTIME st = {};
  EXPECT_EQ(SendMessageA(dialog.Control(5), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)),
            GDT_VALID);
  // The item's text puts the day first, so 05/03/2004 has to arrive as 5 March and not as 3 May.
  EXPECT_EQ(st.wYear, 2004);
  EXPECT_EQ(st.wMonth, 3);
  EXPECT_EQ(st.wDay, 5);
  EXPECT_EQ(Text(dialog.Control(6)), "12");
  EXPECT_EQ(Text(dialog.Control(8)), "<abc>");
  // A first walk that copies everything back changes nothing.
  dialog.Touch();
  EXPECT_EQ(lpProgress->Get(), 70000);
  EXPECT_EQ(lpTrack->Get(), -20);
  EXPECT_EQ(lpHotKey->Get(), 0x241);
  // The time of day has to survive as well, although the control shows a long date.
  EXPECT_EQ(lpDate->Get(), "05/03/2004 08:09:10");
  EXPECT_EQ(lpCheck->Get(), 1);  // a checked box reads back as 1
}

// Changes the windows directly, as a user's input would leave them, and expects a single walk to
// bring the values into the items.
TEST_F(KindsValues, ControlsGoBackIntoTheItems) {
  TestDialog dialog(&root);
  ASSERT_TRUE(dialog.started());
  SendMessageA(dialog.Control(0), BM_SETCHECK, BST_UNCHECKED, 0);
  SetWindowTextA(dialog.Control(1), "123");
  // One below the upper bound and beyond 16 bits, so that neither clamping nor cutting could give
  // the same number.
  SendMessageA(dialog.Control(2), PBM_SETPOS, 99999, 0);
  SendMessageA(dialog.Control(3), TBM_SETPOS, TRUE, 45);
  SendMessageA(dialog.Control(4), HKM_SETHOTKEY, 0x442, 0);
  SYSTEMTIME st = {};
  // Day, month, hour, minute and second all differ, so two fields swapped on the way back would
  // show in the text.
  st.wYear = 2010;
  st.wMonth = 12;
  st.wDay = 25;
  st.wHour = 11;
  st.wMinute = 12;
  st.wSecond = 13;
  SendMessageA(dialog.Control(5), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  SetWindowTextA(dialog.Control(7), "xyz");
  // Several of the messages above, such as BM_SETCHECK and PBM_SETPOS, send the dialog no command,
  // so a command has to follow to start the copy.
  dialog.Touch();
  EXPECT_EQ(lpCheck->Get(), 0);
  EXPECT_EQ(lpSpin->Get(), 123);
  EXPECT_EQ(lpProgress->Get(), 99999);
  EXPECT_EQ(lpTrack->Get(), 45);
  EXPECT_EQ(lpHotKey->Get(), 0x442);
  EXPECT_EQ(lpDate->Get(), "25/12/2010 11:12:13");
  // The result follows the text it is computed from at once.
  EXPECT_EQ(Text(dialog.Control(8)), "<xyz>");
  EXPECT_TRUE(dialog.Ok());
  // Read after the dialog has ended: OK leaves the new text in the item, where a cancel would
  // bring the old one back.
  EXPECT_EQ(lpName->Get(), "xyz");
}

TEST_F(KindsValues, NumericEditRefusesMinusAndArrowsStopAtTheBound) {
  // Set before the dialog starts, so that the edit opens exactly at its upper bound.
  lpSpin->Set(2000000);
  TestDialog dialog(&root);
  ASSERT_TRUE(dialog.started());
  SetWindowTextA(dialog.Control(6), "");
  // Sent as typed characters because ES_NUMBER filters typing only; a text put in with
  // SetWindowTextA would get past it. The minus is dropped and the 4 after it is accepted.
  SendMessageA(dialog.Control(6), WM_CHAR, '-', 0);
  SendMessageA(dialog.Control(6), WM_CHAR, '4', 0);
  EXPECT_EQ(Text(dialog.Control(6)), "4");
  // Up from the upper bound stays there; down moves by one.
  SendMessageA(dialog.Control(1), WM_KEYDOWN, VK_UP, 0);
  // The keys go to the edit, and the arrows attached to it act on them. The text has to stay plain
  // digits, without separators between the thousands.
  SendMessageA(dialog.Control(1), WM_KEYUP, VK_UP, 0);
  EXPECT_EQ(Text(dialog.Control(1)), "2000000");
  SendMessageA(dialog.Control(1), WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(dialog.Control(1), WM_KEYUP, VK_DOWN, 0);
  EXPECT_EQ(Text(dialog.Control(1)), "1999999");
  dialog.Touch();
  // The value changed by the arrows reaches the item by the same walk as one that was typed.
  EXPECT_EQ(lpSpin->Get(), 1999999);
}

// --- Drop-down lists ---------------------------------------------------------------

TEST(TavexDialogCombo, EntriesKeepTheirValuesSortedOrNot) {
  // Two lists over the same table and with the same value, one of them sorted, then three that
  // have nothing to select. The sorted one shows whether an entry is tied to its value or to its
  // position.
  TavexDataStorage root("Choix", "Choices");
  auto* lpPlain = static_cast<TavexDataChoiceList*>(
      root.Add(new TavexDataChoiceList("Simple", "Plain", 3, g_aChoices, 3), 0));
  auto* lpSorted = static_cast<TavexDataChoiceList*>(
      root.Add(new TavexDataChoiceList("Trie", "Sorted", 3, g_aChoices, 3), 0));
  // The item is already in the storage, but the dialog does not exist yet, so the list is still
  // created as a sorted one.
  lpSorted->SetFlags(1);
  auto* lpOff = static_cast<TavexDataChoiceList*>(
      root.Add(new TavexDataChoiceList("Hors", "Off", 7, g_aChoices, 3), 0));
  auto* lpEmpty = static_cast<TavexDataChoiceList*>(
      root.Add(new TavexDataChoiceList("Vide", "Empty", 1, nullptr, 0), 0));
  // Kept outside the root, as the reference only points to it; it has to live as long as the
  // dialog reads its rows.
  TavexDataList emptyList("Lignes", "Rows", "Ligne", 0);
  auto* lpReference = static_cast<TavexDataReferenceInList*>(
      root.Add(new TavexDataReferenceInList("Ref", "Ref", 0, &emptyList), 0));
  TestDialog dialog(&root);
  ASSERT_TRUE(dialog.started());
  HWND hPlain = dialog.Control(0);
  HWND hSorted = dialog.Control(1);
  ASSERT_EQ(SendMessageA(hPlain, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(ComboText(hPlain, 0), "Un");
  EXPECT_EQ(ComboText(hPlain, 2), "Trois");
  // Value 3 is "Trois", the third entry of the unsorted list.
  EXPECT_EQ(SendMessageA(hPlain, CB_GETCURSEL, 0, 0), 2);
  ASSERT_EQ(SendMessageA(hSorted, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(ComboText(hSorted, 0), "Deux");
  EXPECT_EQ(ComboText(hSorted, 1), "Trois");
  EXPECT_EQ(ComboText(hSorted, 2), "Un");
  // The same value 3 stands at position 1 here, since sorting put "Trois" between "Deux" and "Un".
  EXPECT_EQ(SendMessageA(hSorted, CB_GETCURSEL, 0, 0), 1);
  // A value no entry has, an empty table and a reference into an empty
  // list show no selection.
  EXPECT_EQ(SendMessageA(dialog.Control(2), CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(dialog.Control(3), CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(dialog.Control(4), CB_GETCOUNT, 0, 0), 0);
  // A refresh fills the lists again from nothing.
  EXPECT_TRUE(dialog.Update());
  // A refill that did not empty the list first would count 6 entries.
  EXPECT_EQ(SendMessageA(hSorted, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageA(hSorted, CB_GETCURSEL, 0, 0), 1);

  SendMessageA(hSorted, CB_SETCURSEL, 2, 0);  // "Un"
  SendMessageA(hPlain, CB_SETCURSEL, 1, 0);   // "Deux"
  dialog.Touch();
  // Position 2 of the sorted list is "Un", whose value is 1. Taking the table's entry at position
  // 2 would give 3 instead.
  EXPECT_EQ(lpSorted->Get(), 1);
  EXPECT_EQ(lpPlain->Get(), 2);
  // With nothing selected the copy back writes -1, so the 7 that matched no entry is replaced too.
  EXPECT_EQ(lpOff->Get(), -1);
  EXPECT_EQ(lpEmpty->Get(), -1);
  EXPECT_EQ(lpReference->Get(), -1);
}

// A reference holds the uid of a row, not its position. The test fills a list with two rows,
// points the item at the second one and then picks the first in the combo box.
TEST(TavexDialogCombo, ReferenceOffersTheRowsOfItsList) {
  TavexDataStorage root("Choix", "Choices");
  auto* lpList =
      static_cast<TavexDataList*>(root.Add(new TavexDataList("Lignes", "Rows", "Ligne", 0), 0));
  // The field comes first, then PrepareColumns, then the rows: those made by AddModel below are
  // expected to hold an item coded Name like this one.
  lpList->Add(new TavexDataString("Nom", "Name", ""), 0);
  lpList->PrepareColumns();
  for (const char* lpszName : {"rouge", "vert"}) {
    ASSERT_TRUE(lpList->AddModel());
    // A new row is the last one, hence the count minus one. The callback captures nothing, so the
    // name travels through the first user pointer; const_cast is only needed for that trip, as the
    // callback reads it as const again.
    lpList->GetStorage(lpList->GetNbItems() - 1)
        ->Iterate(
            [](TavexData* lpItem, void* lpName, void*) {
              if (lpItem->GetCode() == "Name") lpItem->FromString(static_cast<const char*>(lpName));
              return true;
            },
            const_cast<char*>(lpszName), nullptr);
  }
  TavexDataStorage page("Page", "Page");
  // The uid of row 1, "vert", is stored, so the combo box has to open with position 1 selected.
  auto* lpReference = static_cast<TavexDataReferenceInList*>(
      page.Add(new TavexDataReferenceInList("Ref", "Ref", int(lpList->GetItemUid(1)), lpList), 0));
  TestDialog dialog(&page);
  ASSERT_TRUE(dialog.started());
  HWND hCombo = dialog.Control(0);
  ASSERT_EQ(SendMessageA(hCombo, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(ComboText(hCombo, 0), "rouge");
  EXPECT_EQ(SendMessageA(hCombo, CB_GETCURSEL, 0, 0), 1);
  SendMessageA(hCombo, CB_SETCURSEL, 0, 0);
  dialog.Touch();
  // Position 0 has to come back as the uid of "rouge", and not as the number 0.
  EXPECT_EQ(lpReference->Get(), int(lpList->GetItemUid(0)));
}

// --- Pickers -------------------------------------------------------------------------

COLORREF PixelInTheMiddle(HWND hWnd) {
  // Paints the button before the call returns; otherwise the pixel could still be the one from
  // before a change of colour.
  RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  RECT rect;
  GetClientRect(hWnd, &rect);
  HDC hDC = GetDC(hWnd);
  const COLORREF crPixel = GetPixel(hDC, rect.right / 2, rect.bottom / 2);
  ReleaseDC(hWnd, hDC);
  return crPixel;
}

// Goes through the colour button twice, first cancelled and then confirmed, and compares the item,
// the text and the painted pixel.
TEST(TavexDialogPickers, ColourButtonShowsAndPicksTheColour) {
  TavexDataStorage root("Couleurs", "Colors");
  auto* lpColor =
      static_cast<TavexDataColor*>(root.Add(new TavexDataColor("Fond", "Back", 0x2080C0), 0));
  TestDialog dialog(&root);
  ASSERT_TRUE(dialog.started());
  HWND hButton = dialog.Control(0);
  EXPECT_EQ(Text(hButton), lpColor->ToString());
  // The item's number is used as a COLORREF as it stands, with red in the low byte: 0xC0 red, 0x80
  // green and 0x20 blue.
  EXPECT_EQ(PixelInTheMiddle(hButton), COLORREF(0x2080C0));
  // A null title accepts any dialog box, so the test does not depend on the language of the
  // system. The result is also false when no picker opens, as the answer would still be pending.
  EXPECT_TRUE(dialog.CommandAnswering(TAVEXID_CONTROL, OnBox(nullptr, PostEnd(IDCANCEL))));
  EXPECT_EQ(lpColor->Get(), 0x2080C0);
  EXPECT_EQ(Text(hButton), lpColor->ToString());
  // Red, green and blue typed into the full picker, then OK.
  EXPECT_TRUE(
      dialog.CommandAnswering(TAVEXID_CONTROL, OnBox(nullptr, PostEnd(IDOK, [](HWND hPicker) {
                                                       // PostEnd runs this before it posts IDOK, so the
                                                       // three numbers are in place when the picker closes.
                                                       SetDlgItemTextA(hPicker, 706, "10");
                                                       SetDlgItemTextA(hPicker, 707, "20");
                                                       SetDlgItemTextA(hPicker, 708, "30");
                                                     }))));
  EXPECT_EQ(lpColor->Get(), int(RGB(10, 20, 30)));
  EXPECT_EQ(Text(hButton), lpColor->ToString());
  EXPECT_EQ(PixelInTheMiddle(hButton), RGB(10, 20, 30));
}

// Uses two dialogs one after the other, on separate storages, so the colour found in the second
// can only have been carried over by something that outlives the first.
TEST(TavexDialogPickers, CustomColoursStayForTheProcess) {
  // Ids of the full picker: the red, green and blue edits, "Add to custom
  // colours", the custom colours' cells.
  const int kRed = 706, kGreen = 707, kBlue = 708, kAddCustom = 712, kCustomCells = 721;
  TavexDataStorage first("Premier", "First");
  auto* lpFirst = static_cast<TavexDataColor*>(first.Add(new TavexDataColor("Fond", "Back", 0), 0));
  {
    TestDialog dialog(&first);
    ASSERT_TRUE(dialog.started());
    EXPECT_TRUE(dialog.CommandAnswering(TAVEXID_CONTROL,
                                        OnBox(nullptr, PostEnd(IDOK, [&](HWND hPicker) {
                                                SetDlgItemTextA(hPicker, kRed, "40");
                                                SetDlgItemTextA(hPicker, kGreen, "50");
                                                SetDlgItemTextA(hPicker, kBlue, "60");
                                                // Posted ahead of the IDOK that PostEnd adds.
                                                // Messages posted to one window keep their order, so
                                                // the colour is in the custom row before the picker
                                                // closes.
                                                PostMessageA(hPicker, WM_COMMAND, kAddCustom, 0);
                                              }))));
    EXPECT_TRUE(dialog.Ok());
  }
  EXPECT_EQ(lpFirst->Get(), int(RGB(40, 50, 60)));
  // Another dialog's picker offers it as its first custom colour.
  TavexDataStorage second("Second", "Second");
  auto* lpSecond =
      static_cast<TavexDataColor*>(second.Add(new TavexDataColor("Texte", "Text", 0), 0));
  TestDialog dialog(&second);
  ASSERT_TRUE(dialog.started());
  EXPECT_TRUE(dialog.CommandAnswering(
      TAVEXID_CONTROL, OnBox(nullptr, PostEnd(IDOK, [&](HWND hPicker) {
                               // The custom colours share one window, so the first cell is hit
                               // with a click 4 pixels inside its top left corner. The point is
                               // turned into the picker's client coordinates because the picker
                               // itself gets the mouse messages.
                               RECT cells;
                               GetWindowRect(GetDlgItem(hPicker, kCustomCells), &cells);
                               POINT first = {cells.left + 4, cells.top + 4};
                               ScreenToClient(hPicker, &first);
                               PostMessageA(hPicker, WM_LBUTTONDOWN, MK_LBUTTON,
                                            MAKELPARAM(first.x, first.y));
                               PostMessageA(hPicker, WM_LBUTTONUP, 0, MAKELPARAM(first.x, first.y));
                             }))));
  // The second item began as black and no numbers were typed, so this colour can only come from
  // the cell that was clicked.
  EXPECT_EQ(lpSecond->Get(), int(RGB(40, 50, 60)));
}

// The first scalable face the system has.
std::string SomeTrueTypeFace() {
  std::string sFace;
  LOGFONTA wanted = {};
  // With this character set and an empty face name, the enumeration goes through the faces of all
  // character sets.
  wanted.lfCharSet = DEFAULT_CHARSET;
  HDC hDC = GetDC(nullptr);
  EnumFontFamiliesExA(
      hDC, &wanted,
      [](const LOGFONTA* lpFont, const TEXTMETRICA*, DWORD dwType, LPARAM lParam) -> int {
        // Returning 1 goes on to the next font. Names that begin with @ are the variants for
        // vertical text and are passed over.
        if (!(dwType & TRUETYPE_FONTTYPE) || lpFont->lfFaceName[0] == '@') return 1;
        *reinterpret_cast<std::string*>(lParam) = lpFont->lfFaceName;
        // Returning 0 ends the enumeration, which keeps the first match.
        return 0;
      },
      reinterpret_cast<LPARAM>(&sFace), 0);
  ReleaseDC(nullptr, hDC);
  return sFace;
}

TEST(TavexDialogPickers, FontPickClearsUnderlineAndKeepsTheFaceWhenCancelled) {
  // Taken from the system rather than written down, so that the picker can find the face again and
  // hand it back unchanged.
  const std::string sFace = SomeTrueTypeFace();
  ASSERT_FALSE(sFace.empty());
  TavexDataStorage root("Polices", "Fonts");
  // Bold, italic and underline all start on, so that the one that gets lost stands out from the
  // two that stay.
  auto* lpFont = static_cast<TavexDataFont*>(
      root.Add(new TavexDataFont("Titre", "Title", sFace.c_str(), -13, 1, 1, 1), 0));
  TestDialog dialog(&root);
  ASSERT_TRUE(dialog.started());
  const std::string sBefore = lpFont->ToString();
  EXPECT_EQ(Text(dialog.Control(0)), sBefore);
  EXPECT_TRUE(dialog.CommandAnswering(TAVEXID_CONTROL, OnBox(nullptr, PostEnd(IDCANCEL))));
  EXPECT_EQ(lpFont->ToString(), sBefore);
  // Confirmed without touching anything in the picker, so the differences found below come from
  // the round trip alone.
  EXPECT_TRUE(dialog.CommandAnswering(TAVEXID_CONTROL, OnBox(nullptr, PostEnd(IDOK))));
  // Underline is the one setting that an unchanged OK takes away; face, height, bold and italic
  // come back as they were.
  EXPECT_FALSE(lpFont->GetUnderline());
  EXPECT_TRUE(lpFont->GetItalic());
  EXPECT_TRUE(lpFont->GetBold());
  EXPECT_EQ(lpFont->GetFont(), sFace);
  EXPECT_EQ(lpFont->GetHeight(), -13);
  EXPECT_EQ(Text(dialog.Control(0)), lpFont->ToString());
}

// The filter text is a chain of names and patterns parted by bars. Its four pieces make two pairs,
// and the picker's list of types must show the two names.
TEST(TavexDialogPickers, FileDialogOffersThePairsOfTheFilter) {
  testsupport::TempDir dir;
  // The test never creates this file, so the picker has to accept a name with no file behind it.
  const std::string sChosen = dir.path() + "\\choisi.log";
  TavexDataStorage root("Fichiers", "Files");
  auto* lpFile = static_cast<TavexDataFileName*>(root.Add(
      new TavexDataFileName("Journal", "Log", "", "Journaux (*.log)|*.log|Tous (*.*)|*.*"), 0));
  TestDialog dialog(&root);
  ASSERT_TRUE(dialog.started());
  // Filled by the answer while the picker is open. The command only returns once the picker has
  // closed, so the list is complete when it is compared.
  std::vector<std::string> filters;
  EXPECT_TRUE(dialog.CommandAnswering(TestDialog::ToolId(0, 0),
                                      OnBox(nullptr, PostEnd(IDOK, [&](HWND hPicker) {
                                              HWND hTypes = GetDlgItem(hPicker, cmb1);
                                              const int iCount =
                                                  int(SendMessageA(hTypes, CB_GETCOUNT, 0, 0));
                                              for (int i = 0; i < iCount; ++i)
                                                filters.push_back(ComboText(hTypes, i));
                                              HWND hName = GetDlgItem(hPicker, cmb13);
                                              // Depending on its style, the file dialog has a
                                              // combo box or a plain edit for the name; the edit
                                              // is used when there is no combo box.
                                              if (!hName) hName = GetDlgItem(hPicker, edt1);
                                              SetWindowTextA(hName, sChosen.c_str());
                                            }))));
  EXPECT_EQ(filters, (std::vector<std::string>{"Journaux (*.log)", "Tous (*.*)"}));
  // Compared without regard to case, as Windows paths that differ only in case name the same file.
  // The edit shows the choice before any walk; the item is read after one.
  EXPECT_STRCASEEQ(Text(dialog.Control(0)).c_str(), sChosen.c_str());
  dialog.Touch();
  EXPECT_STRCASEEQ(lpFile->Get().c_str(), sChosen.c_str());
}

TEST(TavexDialogPickers, FolderBrowserCancelledKeepsTheFolder) {
  TavexDataStorage root("Dossiers", "Folders");
  auto* lpFolder =
      static_cast<TavexDataFolder*>(root.Add(new TavexDataFolder("Sortie", "Out", "C:\\x"), 0));
  TestDialog dialog(&root);
  ASSERT_TRUE(dialog.started());
  // The command is that of the browse button, tool 0, and not of the read-only edit beside it.
  EXPECT_TRUE(dialog.CommandAnswering(TestDialog::ToolId(0, 0), OnBox(nullptr, PostEnd(IDCANCEL))));
  EXPECT_EQ(Text(dialog.Control(0)), "C:\\x");
  // Copies the edit back once more, to show that the cancelled browser left nothing behind that
  // would reach the item later.
  dialog.Touch();
  EXPECT_EQ(lpFolder->Get(), "C:\\x");
}

TEST(TavexDialogPickers, FalseConditionDisablesFileButNotFolderButton) {
  // Declared before the storage and the dialog, so it is destroyed after them and the items'
  // pointers to it stay valid.
  Never never;
  TavexDataStorage root("Chemins", "Paths");
  root.Add(new TavexDataFileName("Fichier", "File", "", ""), 0)->SetCondition(&never);
  root.Add(new TavexDataFolder("Dossier", "Dir", ""), 0)->SetCondition(&never);
  // The row without a condition shows that the disabled windows above owe their state to the
  // condition.
  root.Add(new TavexDataFileName("Libre", "Free", "", ""), 0);
  TestDialog dialog(&root);
  ASSERT_TRUE(dialog.started());
  EXPECT_FALSE(IsWindowEnabled(dialog.Control(0)));
  EXPECT_FALSE(IsWindowEnabled(dialog.Tool(0, 0)));
  EXPECT_FALSE(IsWindowEnabled(dialog.Control(1)));
  // This is where the two kinds differ: under a false condition the file's button is disabled with
  // its edit, while the folder's stays usable.
  EXPECT_TRUE(IsWindowEnabled(dialog.Tool(1, 0)));
  EXPECT_TRUE(IsWindowEnabled(dialog.Control(2)));
  EXPECT_TRUE(IsWindowEnabled(dialog.Tool(2, 0)));
}

// --- Sub-storage button ------------------------------------------------------------

TEST(TavexDialogStorage, ButtonOpensANestedDialogOnTheSubStorage) {
  TavexDataStorage root("Principal", "Main");
  auto* lpSub =
      static_cast<TavexDataStorage*>(root.Add(new TavexDataStorage("Avanc\xE9", "Adv"), 0));
  auto* lpText =
      static_cast<TavexDataString*>(lpSub->Add(new TavexDataString("Nom", "Name", "a"), 0));
  TestDialog dialog(&root);
  ASSERT_TRUE(dialog.started());
  EXPECT_TRUE(dialog.CommandAnswering(
      TAVEXID_CONTROL, OnTitled("Avanc\xE9", PostEnd(IDCANCEL, [](HWND hNested) {
                                  // Control numbers start again in the nested dialog, so its first
                                  // edit has the same id as the button that opened it. The lookup
                                  // must therefore go through hNested.
                                  SetWindowTextA(GetDlgItem(hNested, TAVEXID_CONTROL), "annule");
                                }))));
  EXPECT_EQ(lpText->Get(), "a");
  EXPECT_TRUE(dialog.CommandAnswering(
      TAVEXID_CONTROL, OnTitled("Avanc\xE9", PostEnd(IDOK, [](HWND hNested) {
                                  SetWindowTextA(GetDlgItem(hNested, TAVEXID_CONTROL), "garde");
                                }))));
  EXPECT_EQ(lpText->Get(), "garde");
  // The outer dialog's cancel undoes what the nested one kept.
  dialog.Stop();
  EXPECT_EQ(lpText->Get(), "a");
}

// --- What cannot be shown ------------------------------------------------------------

TEST(TavexDialogKindsErrors, ItemsOfTheWrongClassAreLoggedNotTouched) {
  // Left empty: the dialog only lends its window and its infos to the context, and the controls
  // are made directly through NewTavexControl.
  TavexDataStorage root("Erreurs", "Errors");
  TestDialog dialog(&root);
  ASSERT_TRUE(dialog.started());
  TavexDialogLayout layout;
  TAVEXCONTROLCONTEXT context = {GetModuleHandleA(nullptr),
                                 dialog.hWnd(),
                                 static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT)),
                                 &layout,
                                 dialog.infos(),
                                 0,
                                 0,
                                 0,
                                 0};
  // Starts after the dialog is up, so the count below holds only what the call with a null item
  // logs.
  ConsoleCapture capture;
  EXPECT_EQ(NewTavexControl(nullptr, &context), nullptr);
  ASSERT_EQ(capture.failures().size(), 1u);
  EXPECT_EQ(capture.failures()[0], "TavexDialogControls : !(lpTavexData && lpContext)");

  struct Case {
    TavexSubTypeId eSubType;
    const char* lpszUnit;
    const char* lpszExpression;
  };
  // The sub type leads to a date or hot key control, but the item is not of the class that such a
  // control needs.
  for (const Case& c : {Case{TAVEXSUBTYPEDATE, "TavexDialogDate", "!(lpDate)"},
                        Case{TAVEXSUBTYPEHOTKEY, "TavexDialogHotKey", "!(lpHotKey)"}}) {
    OddItem item(TAVEXTYPESTRING, c.eSubType);
    // The caller owns the control. It is declared after the item it refers to and is thus deleted
    // before it.
    std::unique_ptr<TavexControl> lpControl(NewTavexControl(&item, &context));
    ASSERT_TRUE(lpControl);
    // Forgets earlier entries, so that the two failures counted below belong to the two calls that
    // follow, one each.
    capture.clear();
    EXPECT_FALSE(lpControl->DataToControl());
    EXPECT_FALSE(lpControl->ControlToData());
    ASSERT_EQ(capture.failures().size(), 2u);
    // Entry 1 comes from ControlToData, the second call. It names the unit and the failed
    // condition, joined by a colon.
    EXPECT_EQ(capture.failures()[1], std::string(c.lpszUnit) + " : " + c.lpszExpression);
  }
}

TEST(TavexDialogKindsErrors, LongAndEmptyTextsAreShownWhole) {
  // Far longer than a fixed buffer of usual size, and used as both name and value, so label, edit
  // and copy back are all put to the test.
  const std::string sLong(10000, 'x');
  TavexDataStorage root("Textes", "Texts");
  auto* lpLong =
      static_cast<TavexDataString*>(root.Add(new TavexDataString(sLong.c_str(), "Long", sLong), 0));
  root.Add(new TavexDataBool("", "NoName", 1), 0);
  root.Add(new TavexDataString("", "Unnamed", "v"), 0);
  // Nothing reads this row later; the dialog only has to start with a name of that length beside a
  // combo box.
  root.Add(new TavexDataChoiceList(sLong.c_str(), "LongChoice", 1, g_aChoices, 3), 0);
  TestDialog dialog(&root);
  ASSERT_TRUE(dialog.started());
  EXPECT_EQ(Text(dialog.Label(0)), sLong);
  EXPECT_EQ(Text(dialog.Control(0)), sLong);
  // The check box carries its name as its own text, so an empty name leaves it blank while the box
  // is still there.
  EXPECT_EQ(Text(dialog.Control(1)), "");
  EXPECT_FALSE(dialog.Label(2));  // an empty name gives no label
  EXPECT_EQ(Text(dialog.Control(2)), "v");
  SetWindowTextA(dialog.Control(0), (sLong + "y").c_str());
  dialog.Touch();
  // All 10001 characters have to come back; losing only the last would give the old value again.
  EXPECT_EQ(lpLong->Get(), sLong + "y");
}

}  // namespace

#endif  // _WIN32
