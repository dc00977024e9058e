// The list editor in real generated dialogs: its windows, the order of its
// lines and their row numbers, sorting by the headers, add, modify and
// delete through nested dialogs and the confirmation, enabling, and the
// lists it cannot show well.
#ifdef _WIN32

#include "Platform.h"
// The system's control headers need the windows.h that Platform.h includes.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KindsTestHelpers.h"
#include "Tavex.h"
#include "TavexDataList.h"
#include "TavexDataNumeric.h"
#include "TavexDataStorage.h"
#include "TavexDataText.h"
#include "TavexDialog.h"
#include "TestSupport.h"
#include "WindowHelpers.h"

using dialogtest::ClassName;
using dialogtest::Text;
using namespace kindstest;  // NOLINT: the helpers of these tests
using testsupport::ConsoleCapture;

namespace {

// The list under test is the first control of its page, so its three buttons are tools 0, 1 and 2
// of control 0.
const int kAdd = TestDialog::ToolId(0, 0);
const int kModify = TestDialog::ToolId(0, 1);
const int kDelete = TestDialog::ToolId(0, 2);
// Compared byte for byte with the box's ANSI text, hence the escapes: FB and E9 are u circumflex
// and e acute in the Western Windows code page. Each escape ends at the r or l after it, which is
// no hex digit.
const char kQuestion[] = "Etes-vous s\xFBr de vouloir supprimer cet \xE9lement?";

// What a user sees of a line and what the editor keeps behind it: the text of the first column and
// the item's lParam, which is the row's index in the TavexDataList. Sorting and insertion at the
// top make the two orders differ.
struct Line {
  std::string sName;
  int iRow;
  bool operator==(const Line& other) const { return sName == other.sName && iRow == other.iRow; }
};

std::ostream& operator<<(std::ostream& os, const Line& line) {
  return os << "{" << line.sName << ", " << line.iRow << "}";
}

// The buffer holds 20001 characters and a terminator, twice the longest text of these tests, so a
// text cut short is not cut here. LVM_GETITEMTEXTA returns the number of characters copied, and
// resizing to it drops the rest of the buffer.
std::string CellText(HWND hList, int iPos, int iCol) {
  std::string text(20002, '\0');
  LVITEMA item = {};
  item.iSubItem = iCol;
  item.pszText = &text[0];
  item.cchTextMax = int(text.size());
  text.resize(size_t(SendMessageA(hList, LVM_GETITEMTEXTA, iPos, reinterpret_cast<LPARAM>(&item))));
  return text;
}

// LVIF_PARAM has to be in the mask or lParam isn't filled. A position without an item leaves the
// zero, which reads like row 0, so Lines stays below the item count.
int ParamOf(HWND hList, int iPos) {
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = iPos;
  SendMessageA(hList, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  return int(item.lParam);
}

std::vector<Line> Lines(HWND hList) {
  std::vector<Line> lines;
  const int iCount = int(SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < iCount; ++i) lines.push_back({CellText(hList, i, 0), ParamOf(hList, i)});
  return lines;
}

// The search starts before the first item and returns -1 when nothing is selected. The list view
// is single-selection, so the first hit is the only one.
int Selection(HWND hList) {
  return int(SendMessageA(hList, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
}

// The focus moves with the selection, as with a click. The list view then notifies the dialog,
// which enables Modify and Delete, so the tests call Pump before they look at the buttons.
void SelectLine(HWND hList, int iPos) {
  LVITEMA item = {};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(hList, LVM_SETITEMSTATE, iPos, reinterpret_cast<LPARAM>(&item));
}

// Reads the format bits and the bitmap together, because the sort arrow is a bitmap or a pair of
// format bits depending on UseComctl60.
HDITEMA HeaderItem(HWND hList, int iCol) {
  HWND hHeader = reinterpret_cast<HWND>(SendMessageA(hList, LVM_GETHEADER, 0, 0));
  HDITEMA item = {};
  item.mask = HDI_FORMAT | HDI_BITMAP;
  SendMessageA(hHeader, HDM_GETITEMA, iCol, reinterpret_cast<LPARAM>(&item));
  return item;
}

// Every line names a row of the list whose first column it shows.
void ExpectLinesMatchRows(HWND hList, TavexDataList* lpList) {
  const std::vector<Line> lines = Lines(hList);
  ASSERT_EQ(int(lines.size()), lpList->GetNbItems());
  for (const Line& line : lines) {
    ASSERT_GE(line.iRow, 0);
    ASSERT_LT(line.iRow, lpList->GetNbItems());
    EXPECT_EQ(line.sName, lpList->GetUserItem(line.iRow, 0)) << line;
  }
}

// What a user does in a row's nested dialog: the name it shows is kept,
// then a new name (and size) is typed.
std::function<void(HWND)> TypeRow(std::string* lpShown, const char* lpszName,
                                  const char* lpszSize = nullptr) {
  // Runs later than this call, while the nested dialog is open, and holds pointers, not copies of
  // the texts: they must still be valid then, and lpShown must not be null. The first column's
  // field is TAVEXID_CONTROL and the second's is one more; a null size leaves that second field
  // alone.
  return [lpShown, lpszName, lpszSize](HWND hNested) {
    *lpShown = Text(GetDlgItem(hNested, TAVEXID_CONTROL));
    SetWindowTextA(GetDlgItem(hNested, TAVEXID_CONTROL), lpszName);
    if (lpszSize) SetWindowTextA(GetDlgItem(hNested, TAVEXID_CONTROL + 1), lpszSize);
  };
}

// The confirmation box answered with the button, its text kept.
Answers AnswerConfirmation(int iAnswer, std::string* lpText) {
  return OnBox("Confirmation", PostEnd(iAnswer, [lpText](HWND hBox) {
                 *lpText = dialogtest::MessageBoxText(hBox);
               }));
}

// Root { Profiles: rows of Name, Size (right-aligned), Rank (centred) }
// with the rows ("b", 2), ("c", 1), ("a", 3).
class ListEditor : public ::testing::Test {
 protected:
  // A new tree each time.
  void Build(unsigned int fFlags, int iSortColumn = -1, int iDirection = 1) {
    // Destroys the previous tree, and lpList dangles until the next statement sets it. A
    // TestDialog on the old tree must be gone by then, which the looping tests get by declaring it
    // inside the loop body.
    lpRoot.reset(new TavexDataStorage("Racine", "Root"));
    lpList = static_cast<TavexDataList*>(
        lpRoot->Add(new TavexDataList("Profils", "Profiles", "Profil", fFlags), 0));
    lpList->Add(new TavexDataString("Nom", "Name", ""), 0);
    // These are the column's flags, not the list's: 0x2 right-aligns Size and 0x1 | 0x4 centres
    // Rank, as WindowsColumnsAndButtons reads back. In fFlags, 1 puts new lines at the top and 2
    // lets the headers be clicked.
    lpList->Add(new TavexDataInt("Taille", "Size", 0), 0)->SetFlags(0x2);
    lpList->Add(new TavexDataInt("Rang", "Rank", 0), 0)->SetFlags(0x1 | 0x4);
    // Comes after the columns are added. Without this call the list view has no columns and shows
    // no lines, as ListWithoutColumnsAndLongTexts checks.
    lpList->PrepareColumns();
    AddRow("b", 2);
    AddRow("c", 1);
    AddRow("a", 3);
    lpList->SetSortColumn(iSortColumn);
    lpList->SetSortDirection(iDirection);
  }
  void AddRow(const char* lpszName, int iSize) {
    // AddModel appends a row made from the model, so the new one is the last; its Rank keeps the
    // default of 0.
    ASSERT_TRUE(lpList->AddModel());
    TavexDataStorage* lpRow = lpList->GetStorage(lpList->GetNbItems() - 1);
    TavexGet(lpRow, "Name")->FromString(lpszName);
    TavexGet(lpRow, "Size")->FromString(std::to_string(iSize));
  }
  std::vector<std::string> RowNames() {
    std::vector<std::string> names;
    for (int i = 0; i < lpList->GetNbItems(); ++i) names.push_back(lpList->GetUserItem(i, 0));
    return names;
  }
  // Runs the action while the watchdog ends the nested dialog of a row or
  // of the model (their title is empty) with the command, after the edit.
  // The dialog under test is disabled first, as the nested one's parent
  // is, so that only the nested dialog is an enabled window to answer.
  bool WithRowDialog(TestDialog& dialog, const std::function<void()>& act, int iEnd,
                     std::function<void(HWND)> edit = nullptr) {
    EnableWindow(dialog.hWnd(), FALSE);
    const bool bAnswered = dialog.Answering(act, OnTitled(nullptr, PostEnd(iEnd, edit)));
    EnableWindow(dialog.hWnd(), TRUE);
    return bAnswered;
  }
  // Sends what the list view would send to its parent. iItem is -1 for a double click as well, so
  // the row that opens is taken from the selection. SendMessageA returns after the dialog has
  // handled it, and Pump deals with what that posted.
  void Notify(TestDialog& dialog, UINT uCode, int iSubItem = 0) {
    NMLISTVIEW notification = {};
    notification.hdr.hwndFrom = dialog.Control(0);
    notification.hdr.idFrom = TAVEXID_CONTROL;
    notification.hdr.code = uCode;
    notification.iItem = -1;
    notification.iSubItem = iSubItem;
    SendMessageA(dialog.hWnd(), WM_NOTIFY, TAVEXID_CONTROL,
                 reinterpret_cast<LPARAM>(&notification));
    dialog.Pump();
  }
  // Starts as an empty root, so that tests with a tree of their own can add to it without calling
  // Build.
  std::unique_ptr<TavexDataStorage> lpRoot{new TavexDataStorage("Racine", "Root")};
  TavexDataList* lpList = nullptr;
};

TEST_F(ListEditor, WindowsColumnsAndButtons) {
  for (unsigned int fFlags : {0u, 2u}) {
    SCOPED_TRACE(fFlags);
    Build(fFlags, 0);
    TestDialog dialog(lpRoot.get());
    ASSERT_TRUE(dialog.started());
    HWND hList = dialog.Control(0);
    EXPECT_STRCASEEQ(ClassName(hList).c_str(), "SysListView32");
    const DWORD dwStyle = StyleOf(hList);
    // The low 16 bits hold the styles special to the control. Comparing them whole also catches a
    // style that should not be there; the no-sort-header bit is left out because the next check
    // ties it to the flag.
    EXPECT_EQ(dwStyle & 0xFFFF & ~DWORD(LVS_NOSORTHEADER),
              DWORD(LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS));
    EXPECT_EQ((dwStyle & LVS_NOSORTHEADER) != 0, fFlags == 0);
    EXPECT_EQ(ExStyleOf(hList) & WS_EX_CLIENTEDGE, DWORD(WS_EX_CLIENTEDGE));
    const DWORD dwListStyles = DWORD(SendMessageA(hList, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    EXPECT_EQ(dwListStyles & (LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES),
              DWORD(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES));
    EXPECT_EQ(Text(dialog.Label(0)), "Profils");
    EXPECT_EQ(Text(dialog.Tool(0, 0)), "Ajouter...");
    EXPECT_EQ(Text(dialog.Tool(0, 1)), "Modifier...");
    EXPECT_EQ(Text(dialog.Tool(0, 2)), "Supprimer...");
    EXPECT_TRUE(IsWindowEnabled(dialog.Tool(0, 0)));
    EXPECT_FALSE(IsWindowEnabled(dialog.Tool(0, 1)));
    EXPECT_FALSE(IsWindowEnabled(dialog.Tool(0, 2)));

    const std::vector<std::pair<std::string, int>> expected = {
        {"Nom", LVCFMT_LEFT}, {"Taille", LVCFMT_RIGHT}, {"Rang", LVCFMT_CENTER}};
    for (int iCol = 0; iCol < 4; ++iCol) {
      char szText[64] = {0};
      LVCOLUMNA column = {};
      column.mask = LVCF_FMT | LVCF_TEXT;
      column.pszText = szText;
      column.cchTextMax = sizeof szText;
      const bool bThere =
          SendMessageA(hList, LVM_GETCOLUMNA, iCol, reinterpret_cast<LPARAM>(&column)) != 0;
      ASSERT_EQ(bThere, iCol < 3) << iCol;
      if (!bThere) break;
      EXPECT_EQ(szText, expected[iCol].first);
      EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, expected[iCol].second);
    }
    // Sorted by the first column; the cells of the other columns too.
    EXPECT_EQ(Lines(hList), (std::vector<Line>{{"a", 2}, {"b", 0}, {"c", 1}}));
    EXPECT_EQ(CellText(hList, 0, 1), "3");
    // Arrows only on lists whose headers can be clicked.
    EXPECT_EQ((HeaderItem(hList, 0).fmt & HDF_BITMAP) != 0, fFlags == 2 && !UseComctl60());
    EXPECT_EQ(HeaderItem(hList, 1).fmt & (HDF_BITMAP | HDF_SORTUP | HDF_SORTDOWN), 0);
  }
}

struct OrderCase {
  unsigned int fFlags;
  int iSortColumn;
  int iDirection;
  std::vector<Line> lines;
};

TEST_F(ListEditor, LinesFollowTheFlagAndTheSortColumn) {
  // In the second case b goes in first, then c above it, then a above both: lines a, c, b for rows
  // 2, 1, 0. The row numbers show that sorting moves the lines with their parameters and not the
  // data.
  const std::vector<OrderCase> cases = {
      {0, -1, 1, {{"b", 0}, {"c", 1}, {"a", 2}}},  // rows in order
      {1, -1, 1, {{"a", 2}, {"c", 1}, {"b", 0}}},  // each inserted at the top
      {0, 1, 1, {{"c", 1}, {"b", 0}, {"a", 2}}},   // by size
      {1, 0, -1, {{"c", 1}, {"b", 0}, {"a", 2}}},  // by name, descending
      {0, 7, 1, {{"b", 0}, {"c", 1}, {"a", 2}}},   // no such column: no order
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fFlags << " " << c.iSortColumn << " " << c.iDirection);
    Build(c.fFlags, c.iSortColumn, c.iDirection);
    TestDialog dialog(lpRoot.get());
    ASSERT_TRUE(dialog.started());
    EXPECT_EQ(Lines(dialog.Control(0)), c.lines);
  }
}

TEST_F(ListEditor, HeaderClicksSortAndFlipTheArrow) {
  Build(2, 0, 1);
  // The arrow bitmaps are resources 101 and 102 of the DLL, which this process must have loaded
  // already. LoadImageA without LR_SHARED gives the caller a handle of its own, so the loop
  // deletes it.
  HMODULE hTavex = GetModuleHandleA("TavexDll.dll");
  ASSERT_TRUE(hTavex);
  for (int iId : {101, 102}) {
    HANDLE hBitmap = LoadImageA(hTavex, MAKEINTRESOURCEA(iId), IMAGE_BITMAP, 0, 0, 0);
    EXPECT_TRUE(hBitmap) << iId;
    if (hBitmap) DeleteObject(hBitmap);
  }
  TestDialog dialog(lpRoot.get());
  ASSERT_TRUE(dialog.started());
  HWND hList = dialog.Control(0);
  const bool bComctl60 = UseComctl60() != 0;

  // The list is sorted by column 0, ascending. A click on another column changes the column and
  // keeps the direction: sizes 1, 2, 3 give c, b, a.
  Notify(dialog, LVN_COLUMNCLICK, 1);
  EXPECT_EQ(Lines(hList), (std::vector<Line>{{"c", 1}, {"b", 0}, {"a", 2}}));
  EXPECT_EQ(lpList->GetSortColumn(), 1);
  EXPECT_EQ(lpList->GetSortDirection(), 1);
  const HDITEMA up = HeaderItem(hList, 1);
  EXPECT_EQ(HeaderItem(hList, 0).fmt & (HDF_BITMAP | HDF_SORTUP | HDF_SORTDOWN), 0);
  if (bComctl60) {
    EXPECT_EQ(up.fmt & (HDF_SORTUP | HDF_SORTDOWN), HDF_SORTUP);
  } else {
    EXPECT_EQ(up.fmt & (HDF_BITMAP | HDF_BITMAP_ON_RIGHT), HDF_BITMAP | HDF_BITMAP_ON_RIGHT);
    EXPECT_TRUE(up.hbm);
  }

  // The same column again only turns the direction: sizes 3, 2, 1 give a, b, c.
  Notify(dialog, LVN_COLUMNCLICK, 1);
  EXPECT_EQ(Lines(hList), (std::vector<Line>{{"a", 2}, {"b", 0}, {"c", 1}}));
  EXPECT_EQ(lpList->GetSortDirection(), -1);
  const HDITEMA down = HeaderItem(hList, 1);
  if (bComctl60) {
    EXPECT_EQ(down.fmt & (HDF_SORTUP | HDF_SORTDOWN), HDF_SORTDOWN);
  } else {
    EXPECT_TRUE(down.fmt & HDF_BITMAP);
    EXPECT_TRUE(down.hbm);
    EXPECT_NE(down.hbm, up.hbm);
  }

  // Another column keeps the direction.
  Notify(dialog, LVN_COLUMNCLICK, 0);
  EXPECT_EQ(Lines(hList), (std::vector<Line>{{"c", 1}, {"b", 0}, {"a", 2}}));
  EXPECT_EQ(lpList->GetSortColumn(), 0);
  EXPECT_EQ(lpList->GetSortDirection(), -1);
  EXPECT_EQ(HeaderItem(hList, 1).fmt & (HDF_BITMAP | HDF_SORTUP | HDF_SORTDOWN), 0);
  // The sort settings go back with the rest when the dialog is cancelled.
  dialog.Stop();
  EXPECT_EQ(lpList->GetSortColumn(), 0);
  EXPECT_EQ(lpList->GetSortDirection(), 1);
}

struct AddCase {
  unsigned int fFlags;
  int iSelected;  // line selected before adding, -1 for none
  int iPosition;  // where the new line goes
};

TEST_F(ListEditor, AddedRowGoesAtTheEndTheTopOrAboveTheSelection) {
  for (const AddCase& c : {AddCase{0, -1, 3}, AddCase{1, -1, 0}, AddCase{0, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.fFlags << " " << c.iSelected);
    Build(c.fFlags);
    TestDialog dialog(lpRoot.get());
    ASSERT_TRUE(dialog.started());
    HWND hList = dialog.Control(0);
    if (c.iSelected >= 0) SelectLine(hList, c.iSelected);
    dialog.Pump();
    // A value the field does not hold, so the empty text below proves that the nested dialog was
    // opened and read.
    std::string sShown = "?";
    EXPECT_TRUE(WithRowDialog(
        dialog, [&] { dialog.Command(kAdd); }, IDOK, TypeRow(&sShown, "d", "9")));
    EXPECT_EQ(sShown, "");  // the model with its defaults
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"b", "c", "a", "d"}));
    EXPECT_EQ(lpList->GetItem(3, 1), "9");
    ASSERT_EQ(Lines(hList).size(), 4u);
    EXPECT_EQ(Lines(hList)[c.iPosition], (Line{"d", 3}));
    EXPECT_EQ(CellText(hList, c.iPosition, 1), "9");
    EXPECT_EQ(Selection(hList), c.iPosition);
    EXPECT_TRUE(IsWindowEnabled(dialog.Tool(0, 1)));
    ExpectLinesMatchRows(hList, lpList);
  }
}

TEST_F(ListEditor, AddCancelledAddsNothingAndSortedAddIsSorted) {
  Build(0, 0, 1);
  TestDialog dialog(lpRoot.get());
  ASSERT_TRUE(dialog.started());
  HWND hList = dialog.Control(0);
  EXPECT_TRUE(WithRowDialog(
      dialog, [&] { dialog.Command(kAdd); }, IDCANCEL));
  EXPECT_EQ(lpList->GetNbItems(), 3);
  EXPECT_EQ(Lines(hList).size(), 3u);
  std::string sShown;
  EXPECT_TRUE(WithRowDialog(
      dialog, [&] { dialog.Command(kAdd); }, IDOK, TypeRow(&sShown, "bb")));
  EXPECT_EQ(Lines(hList), (std::vector<Line>{{"a", 2}, {"b", 0}, {"bb", 3}, {"c", 1}}));
}

TEST_F(ListEditor, ModifyRewritesTheSelectedLineAndDoubleClickOpensIt) {
  Build(0);
  TestDialog dialog(lpRoot.get());
  ASSERT_TRUE(dialog.started());
  HWND hList = dialog.Control(0);
  // Nothing selected: nothing may open.
  EXPECT_TRUE(dialog.CommandAnswering(kModify, nullptr));
  SelectLine(hList, 1);
  dialog.Pump();
  EXPECT_TRUE(IsWindowEnabled(dialog.Tool(0, 1)));
  std::string sShown;
  EXPECT_TRUE(WithRowDialog(
      dialog, [&] { dialog.Command(kModify); }, IDOK, TypeRow(&sShown, "cc", "5")));
  EXPECT_EQ(sShown, "c");
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"b", "cc", "a"}));
  EXPECT_EQ(Lines(hList)[1], (Line{"cc", 1}));
  EXPECT_EQ(CellText(hList, 1, 1), "5");
  // The name typed here is thrown away by the cancel; sShown proves that the double click opened
  // the selected row, which now reads cc.
  EXPECT_TRUE(WithRowDialog(
      dialog, [&] { Notify(dialog, NM_DBLCLK); }, IDCANCEL, TypeRow(&sShown, "lost")));
  EXPECT_EQ(sShown, "cc");
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"b", "cc", "a"}));
  EXPECT_EQ(Lines(hList)[1], (Line{"cc", 1}));
}

TEST_F(ListEditor, DeleteAsksThenKeepsLinesAndRowsInStep) {
  Build(0);
  TestDialog dialog(lpRoot.get());
  ASSERT_TRUE(dialog.started());
  HWND hList = dialog.Control(0);
  EXPECT_TRUE(dialog.CommandAnswering(kDelete, nullptr));
  SelectLine(hList, 0);
  dialog.Pump();
  std::string sText;
  EXPECT_TRUE(dialog.CommandAnswering(kDelete, AnswerConfirmation(IDNO, &sText)));
  EXPECT_EQ(sText, kQuestion);
  EXPECT_EQ(lpList->GetNbItems(), 3);
  EXPECT_EQ(Lines(hList).size(), 3u);
  EXPECT_TRUE(dialog.CommandAnswering(kDelete, AnswerConfirmation(IDYES, &sText)));
  // The rows after the deleted one moved down, and so did the parameters.
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(Lines(hList), (std::vector<Line>{{"c", 0}, {"a", 1}}));
  EXPECT_EQ(Selection(hList), 0);
  // The last line deleted: the new last one is selected.
  SelectLine(hList, 1);
  EXPECT_TRUE(dialog.CommandAnswering(kDelete, AnswerConfirmation(IDYES, &sText)));
  EXPECT_EQ(Lines(hList), (std::vector<Line>{{"c", 0}}));
  EXPECT_EQ(Selection(hList), 0);
  EXPECT_TRUE(dialog.CommandAnswering(kDelete, AnswerConfirmation(IDYES, &sText)));
  EXPECT_EQ(lpList->GetNbItems(), 0);
  EXPECT_TRUE(Lines(hList).empty());
  EXPECT_FALSE(IsWindowEnabled(dialog.Tool(0, 1)));
  EXPECT_FALSE(IsWindowEnabled(dialog.Tool(0, 2)));
  EXPECT_TRUE(IsWindowEnabled(dialog.Tool(0, 0)));
  // Cancelling the dialog brings every row back.
  dialog.Stop();
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(ListEditor, ALineNamingNoRowIsDroppedAndLogged) {
  Build(0);
  TestDialog dialog(lpRoot.get());
  ASSERT_TRUE(dialog.started());
  HWND hList = dialog.Control(0);
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = 2;
  item.lParam = 99;
  SendMessageA(hList, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  SelectLine(hList, 2);
  ConsoleCapture capture;
  std::string sText;
  EXPECT_TRUE(dialog.CommandAnswering(kDelete, AnswerConfirmation(IDYES, &sText)));
  EXPECT_EQ(Lines(hList).size(), 2u);
  EXPECT_EQ(lpList->GetNbItems(), 3);
  const std::vector<std::string> failures = capture.failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], "TavexDialogList : LviDelete.lParam < lpList->GetNbItems()");
}

// A row's storage lies in a list: its dialog, even asked with the tree,
// shows no tree, and the row's own sub-storage gets no control and no room.
TEST_F(ListEditor, RowDialogOfATreeDialogHasNoTreeNorSubStorages) {
  lpList = static_cast<TavexDataList*>(
      lpRoot->Add(new TavexDataList("Profils", "Profiles", "Profil", 0), 0));
  lpList->Add(new TavexDataString("Nom", "Name", ""), 0);
  // The sub-storage sits between Name and Size, so that Size has to move up when the sub-storage
  // gets no room.
  auto* lpSub = static_cast<TavexDataStorage*>(lpList->Add(new TavexDataStorage("Sous", "Sub"), 0));
  lpSub->Add(new TavexDataString("Champ", "Field", "f"), 0);
  lpList->Add(new TavexDataInt("Taille", "Size", 0), 0);
  lpList->PrepareColumns();
  AddRow("b", 2);
  TestDialog dialog(lpRoot.get(), TAVEXDLG_TREE);
  ASSERT_TRUE(dialog.started());
  EXPECT_EQ(GetDlgItem(dialog.hWnd(), TAVEXID_TREE), nullptr);
  SelectLine(dialog.Control(0), 0);
  dialog.Pump();
  // Both start as true, the opposite of what is expected, so the test fails if look is not run.
  bool bTree = true, bSubControl = true;
  POINT name = {0, 0}, size = {0, 0};
  const auto look = [&](HWND hNested) {
    bTree = GetDlgItem(hNested, TAVEXID_TREE) != nullptr;
    bSubControl = GetDlgItem(hNested, TAVEXID_CONTROL + 1) != nullptr;
    // Window rectangles are in screen coordinates; mapping the two corners into the nested
    // dialog's client area gives figures that can be compared with the layout's.
    const auto topLeft = [hNested](int iId) {
      RECT rect = GetWindowRect(GetDlgItem(hNested, iId));
      MapWindowPoints(HWND_DESKTOP, hNested, reinterpret_cast<POINT*>(&rect), 2);
      return POINT{rect.left, rect.top};
    };
    name = topLeft(TAVEXID_CONTROL);
    size = topLeft(TAVEXID_CONTROL + 2);
  };
  EXPECT_TRUE(WithRowDialog(
      dialog, [&] { dialog.Command(kModify); }, IDCANCEL, look));
  EXPECT_FALSE(bTree);
  EXPECT_FALSE(bSubControl);
  EXPECT_EQ(name.x, 175);  // no tree band: labels at 10
  EXPECT_EQ(name.y, 5);
  EXPECT_EQ(size.x, 175);
  // 5 for the margin plus one row of 25: a row kept for the sub-storage would put Size at 55.
  EXPECT_EQ(size.y, 30);
}

TEST_F(ListEditor, ConditionAndSelectionEnableTheWindows) {
  Build(0);
  TestDialog dialog(lpRoot.get());
  ASSERT_TRUE(dialog.started());
  HWND hList = dialog.Control(0);
  EXPECT_TRUE(IsWindowEnabled(hList));
  // The list view tells the dialog about the selection itself.
  SelectLine(hList, 2);
  dialog.Pump();
  EXPECT_TRUE(IsWindowEnabled(dialog.Tool(0, 1)));
  EXPECT_TRUE(IsWindowEnabled(dialog.Tool(0, 2)));

  Never never;
  lpList->SetCondition(&never);
  dialog.Touch();
  EXPECT_FALSE(IsWindowEnabled(hList));
  for (int t = 0; t < 3; ++t) EXPECT_FALSE(IsWindowEnabled(dialog.Tool(0, t))) << t;
  // The condition lives on the stack of this test, while lpList belongs to the fixture and the
  // dialog is still open, so the pointer is taken back before the object goes.
  lpList->SetCondition(nullptr);
}

TEST_F(ListEditor, RefreshBuildsTheColumnsAgainFromNothing) {
  Build(0, 0);
  TestDialog dialog(lpRoot.get());
  ASSERT_TRUE(dialog.started());
  HWND hList = dialog.Control(0);
  // Goes straight into the data, past the open dialog; Update has to bring the row to the screen.
  AddRow("e", 4);
  EXPECT_TRUE(dialog.Update());
  HWND hHeader = reinterpret_cast<HWND>(SendMessageA(hList, LVM_GETHEADER, 0, 0));
  // 3 and not 6: a refresh that only inserted columns would double them.
  EXPECT_EQ(SendMessageA(hHeader, HDM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(Lines(hList), (std::vector<Line>{{"a", 2}, {"b", 0}, {"c", 1}, {"e", 3}}));
}

TEST_F(ListEditor, ListWithoutColumnsAndLongTexts) {
  auto* lpBare =
      static_cast<TavexDataList*>(lpRoot->Add(new TavexDataList("Nu", "Bare", "Profil", 0), 0));
  // PrepareColumns is left out on purpose; the model still has its field, so a row can be added
  // and edited.
  lpBare->Add(new TavexDataString("Nom", "Name", ""), 0);
  ASSERT_TRUE(lpBare->AddModel());
  const std::string sLong(10000, 'z');
  auto* lpLong =
      static_cast<TavexDataList*>(lpRoot->Add(new TavexDataList("Long", "Long", "Ligne", 0), 0));
  lpLong->Add(new TavexDataString(sLong.c_str(), "Name", ""), 0);
  lpLong->PrepareColumns();
  ASSERT_TRUE(lpLong->AddModel());
  TavexGet(lpLong->GetStorage(0), "Name")->FromString(sLong);
  TestDialog dialog(lpRoot.get());
  ASSERT_TRUE(dialog.started());
  // No column: no line either, and adding still works.
  HWND hBare = dialog.Control(0);
  HWND hHeader = reinterpret_cast<HWND>(SendMessageA(hBare, LVM_GETHEADER, 0, 0));
  EXPECT_EQ(SendMessageA(hHeader, HDM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_TRUE(Lines(hBare).empty());
  EXPECT_TRUE(WithRowDialog(
      dialog, [&] { dialog.Command(kAdd); }, IDOK));
  EXPECT_EQ(lpBare->GetNbItems(), 2);
  // Long names and values are shown whole.
  HWND hLong = dialog.Control(1);
  EXPECT_EQ(CellText(hLong, 0, 0), sLong);
  // Room for the terminator and one character too many, so that a heading longer than expected
  // would show as well.
  std::string sHeading(sLong.size() + 2, '\0');
  LVCOLUMNA column = {};
  column.mask = LVCF_TEXT;
  column.pszText = &sHeading[0];
  column.cchTextMax = int(sHeading.size());
  ASSERT_TRUE(SendMessageA(hLong, LVM_GETCOLUMNA, 0, reinterpret_cast<LPARAM>(&column)));
  EXPECT_EQ(std::string(sHeading.c_str()), sLong);
}

// Each column is as wide as the list view makes it when it measures its
// header and every line itself, whichever line holds the widest text.
TEST_F(ListEditor, ColumnsFitTheirHeaderAndEveryText) {
  for (unsigned int fFlags : {0u, 1u}) {
    SCOPED_TRACE(fFlags);
    Build(fFlags);
    AddRow("un nom bien plus long que les autres", 123456);
    AddRow("d", 7);
    TestDialog dialog(lpRoot.get());
    ASSERT_TRUE(dialog.started());
    HWND hList = dialog.Control(0);
    // Two passes, because measuring overwrites the widths: those set by the dialog are read first.
    std::vector<int> shown, measured;
    for (int iCol = 0; iCol < 3; ++iCol)
      shown.push_back(int(SendMessageA(hList, LVM_GETCOLUMNWIDTH, iCol, 0)));
    SendMessageA(hList, WM_SETREDRAW, FALSE, 0);
    for (int iCol = 0; iCol < 3; ++iCol) {
      // LVSCW_AUTOSIZE_USEHEADER fits the header and all texts, and stretches the last column over
      // the width left. The columns are therefore measured from left to right, so that the last
      // one sees the final width of the others.
      SendMessageA(hList, LVM_SETCOLUMNWIDTH, iCol, LVSCW_AUTOSIZE_USEHEADER);
      measured.push_back(int(SendMessageA(hList, LVM_GETCOLUMNWIDTH, iCol, 0)));
    }
    SendMessageA(hList, WM_SETREDRAW, TRUE, 0);
    EXPECT_EQ(shown, measured);
    ExpectLinesMatchRows(hList, lpList);
  }
}

// The list on a page of a tree dialog, left for another page and shown
// again: the same list view, its rows all there, and as editable as on a
// page made anew.
TEST_F(ListEditor, AfterARevisitTheRowsAreThereAndEditable) {
  Build(0, 0);
  auto* lpOther =
      static_cast<TavexDataStorage*>(lpRoot->Add(new TavexDataStorage("Autre", "Other"), 0));
  lpOther->Add(new TavexDataString("Champ", "Field", "f"), 0);
  TestDialog dialog(lpRoot.get(), TAVEXDLG_TREE);
  ASSERT_TRUE(dialog.started());
  HWND hList = dialog.Control(0);
  std::string sShown;
  EXPECT_TRUE(WithRowDialog(
      dialog, [&] { dialog.Command(kAdd); }, IDOK, TypeRow(&sShown, "d", "4")));
  SelectLine(hList, 1);
  dialog.Pump();
  EXPECT_TRUE(IsWindowEnabled(dialog.Tool(0, 1)));

  ASSERT_TRUE(dialogtest::SelectPage(dialog.hWnd(), "Autre"));
  dialog.Pump();
  // The first control of the page Autre is another window. The list view is hidden and kept
  // meanwhile, which the return to Racine shows by the same handle.
  EXPECT_NE(dialog.Control(0), hList);
  ASSERT_TRUE(dialogtest::SelectPage(dialog.hWnd(), "Racine"));
  dialog.Pump();
  EXPECT_EQ(dialog.Control(0), hList);
  EXPECT_TRUE(IsWindowVisible(hList));
  EXPECT_EQ(Lines(hList), (std::vector<Line>{{"a", 2}, {"b", 0}, {"c", 1}, {"d", 3}}));
  ExpectLinesMatchRows(hList, lpList);
  HWND hHeader = reinterpret_cast<HWND>(SendMessageA(hList, LVM_GETHEADER, 0, 0));
  EXPECT_EQ(SendMessageA(hHeader, HDM_GETITEMCOUNT, 0, 0), 3);
  // As on a page made anew: no line selected, only adding enabled.
  EXPECT_EQ(Selection(hList), -1);
  EXPECT_TRUE(IsWindowEnabled(dialog.Tool(0, 0)));
  EXPECT_FALSE(IsWindowEnabled(dialog.Tool(0, 1)));
  EXPECT_FALSE(IsWindowEnabled(dialog.Tool(0, 2)));

  // Adding and modifying work on the page shown again.
  EXPECT_TRUE(WithRowDialog(
      dialog, [&] { dialog.Command(kAdd); }, IDOK, TypeRow(&sShown, "e", "5")));
  SelectLine(hList, 0);
  dialog.Pump();
  EXPECT_TRUE(IsWindowEnabled(dialog.Tool(0, 1)));
  EXPECT_TRUE(WithRowDialog(
      dialog, [&] { dialog.Command(kModify); }, IDOK, TypeRow(&sShown, "f")));
  EXPECT_EQ(sShown, "a");
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"b", "c", "f", "d", "e"}));
  EXPECT_EQ(Lines(hList), (std::vector<Line>{{"b", 0}, {"c", 1}, {"d", 3}, {"e", 4}, {"f", 2}}));
  // OK keeps the rows added on both visits: the first three, then d and e.
  EXPECT_TRUE(dialog.Ok());
  EXPECT_EQ(lpList->GetNbItems(), 5);
}

}  // namespace

#endif  // _WIN32
