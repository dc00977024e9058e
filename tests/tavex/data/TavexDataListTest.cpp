// The list: model and columns, rows and their identifiers, the text form,
// sorting support, the walks and the copy.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Tavex.h"
#include "TavexDataList.h"
#include "TavexDataNumeric.h"
#include "TavexDataText.h"
#include "TestSupport.h"

using testsupport::ConsoleCapture;
using testsupport::Logged;

namespace {

// Expected log text for a row index below 0 or at or past the row count. It is compared as text,
// so the missing spaces around the operators are part of the expectation.
const char kBadRow[] = "!(0<=iRow && iRow<(int)m_vList.size())";

// Row codes in row order. The loop stays below GetNbItems(), so GetStorage never gets an index for
// which it would return null, and its result is used unchecked.
std::vector<std::string> Codes(TavexDataList& list) {
  std::vector<std::string> codes;
  for (int i = 0; i < list.GetNbItems(); ++i) codes.push_back(list.GetStorage(i)->GetCode());
  return codes;
}

// Identifiers in row order. Read next to Codes they tell identity from position: after deleting
// the first of three rows the codes are 0, 1 while the identifiers are 1, 2.
std::vector<unsigned long> Uids(TavexDataList& list) {
  std::vector<unsigned long> uids;
  for (int i = 0; i < list.GetNbItems(); ++i) uids.push_back(list.GetItemUid(i));
  return uids;
}

// Root { Profiles: a list whose rows hold Quality, Width and Hidden (0x08) }
class ListTest : public ::testing::Test {
 protected:
  // The order matters. PrepareColumns builds the columns from the model as it stands, so the items
  // must be added and Hidden must have its flag before the call; without the flag the list would
  // get a third column.
  void SetUp() override {
    // The root takes the list over, so lpList is a plain pointer that must not be used once lpRoot
    // is gone.
    lpList = static_cast<TavexDataList*>(
        lpRoot->Add(new TavexDataList("Profils", "Profiles", "Profil", 0x02), 0));
    // Add on the list puts the item in its model. lpQuality therefore points at the model's item,
    // and changing it affects rows added later, not those already there.
    lpQuality =
        static_cast<TavexDataInt*>(lpList->Add(new TavexDataInt("Qualit\xE9", "Quality", 60), 0));
    lpList->Add(new TavexDataInt("Largeur", "Width", 800), 0);
    TavexData* lpHidden = lpList->Add(new TavexDataBool("Cach\xE9", "Hidden", 0), 0);
    lpHidden->SetFlags(0x08);
    lpList->PrepareColumns();
  }
  // A failed ASSERT_TRUE leaves only this helper and the calling test goes on. Starting from a new
  // fixture, the rows get the identifiers 0 to iCount-1.
  void AddRows(int iCount) {
    for (int i = 0; i < iCount; ++i) ASSERT_TRUE(lpList->AddModel());
  }
  std::unique_ptr<TavexDataStorage> lpRoot{new TavexDataStorage("Racine", "Root")};
  TavexDataList* lpList = nullptr;
  TavexDataInt* lpQuality = nullptr;
};

TEST_F(ListTest, NewListHasItsModelAndNoRows) {
  TavexDataList list("Liste", "List", "Mod\xE8le", 0x01);
  EXPECT_EQ(list.GetType(), TAVEXTYPESTORAGE);
  EXPECT_EQ(list.GetSubType(), TAVEXSUBTYPELIST);
  EXPECT_EQ(list.GetFlags(), 0x01u);
  // The text form is four numbers: row count, next identifier, sort direction, sort column. A new
  // list already has direction 1, not 0.
  EXPECT_EQ(list.ToString(), "0 0 1 0");
  EXPECT_EQ(list.ToUserString(), "...");
  EXPECT_EQ(list.GetNbItems(), 0);
  EXPECT_EQ(list.GetNbColumns(), 0);
  TavexDataStorage* lpModel = list.GetModel();
  ASSERT_TRUE(lpModel);
  EXPECT_EQ(lpModel->GetSubType(), TAVEXSUBTYPESTORAGE);
  EXPECT_EQ(lpModel->GetName(), "Mod\xE8le");
  // The third constructor argument is only the model's name. Its code is the list's own, which is
  // why paths below the model show that code twice.
  EXPECT_EQ(lpModel->GetCode(), "List");
  EXPECT_EQ(lpModel->GetParent(), &list);
  // Items go to the model.
  TavexData* lpItem = new TavexDataInt("i", "I", 1);
  EXPECT_EQ(list.Add(lpItem, 0), lpItem);
  EXPECT_EQ(lpItem->GetParent(), lpModel);
  EXPECT_EQ(lpItem->GetPath(), "List.List.I");
  ConsoleCapture capture;
  // The null item is handed on to the model, so the line in the log carries the storage's class
  // name and not the list's.
  EXPECT_EQ(list.Add(nullptr, 0), nullptr);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_TRUE(Logged(capture.lines()[0], "TavexDataStorage", "!(lpTavexData)"));
}

TEST_F(ListTest, ColumnsSkipFlag8AndMatchCodesExactly) {
  ASSERT_EQ(lpList->GetNbColumns(), 2);
  EXPECT_EQ(lpList->GetColumn(0), "Qualit\xE9");
  EXPECT_EQ(lpList->GetColumnCode(1), "Width");
  LISTCOLUMN column{};
  EXPECT_TRUE(lpList->GetColumn(1, column));
  EXPECT_EQ(column.sName, "Largeur");
  EXPECT_EQ(column.sCode, "Width");
  EXPECT_EQ(column.fFlags, 0u);
  EXPECT_EQ(lpList->GetColumnIndex("Width"), 1);
  // A code without a column gives the number of columns, here 2, not -1. A caller has to compare
  // the result with GetNbColumns().
  EXPECT_EQ(lpList->GetColumnIndex("width"), 2);   // letter case counts
  EXPECT_EQ(lpList->GetColumnIndex("Hidden"), 2);  // not a column
  // Every row still holds the hidden item.
  AddRows(1);
  EXPECT_EQ(lpList->GetItem(0, String("Hidden")), "0");
  // A second call appends again.
  lpList->PrepareColumns();
  EXPECT_EQ(lpList->GetNbColumns(), 4);
  // The first run's columns keep the indexes 0 and 1, and the second run puts the same two at 2
  // and 3, so Quality turns up again at 2.
  EXPECT_EQ(lpList->GetColumnCode(2), "Quality");
}

TEST_F(ListTest, BadColumnGivesTheFixedTextsOrALine) {
  // One index below the range, the first one past the two columns, and one far beyond.
  for (int iCol : {-1, 2, 1000}) {
    ConsoleCapture capture;
    // The accessors that return a text give a fixed sentence for a bad index and log nothing, so a
    // caller can't tell the failure from the return type or the log.
    EXPECT_EQ(lpList->GetColumn(iCol), "TavexDataList::GetColumn() Buggy column name index");
    EXPECT_EQ(lpList->GetColumnCode(iCol),
              "TavexDataList::GetColumnCode() Buggy column code index");
    EXPECT_TRUE(capture.lines().empty());
    // Filled beforehand to show that the failing call leaves the caller's structure as it was.
    LISTCOLUMN column{"x", "y", 5};
    EXPECT_FALSE(lpList->GetColumn(iCol, column));
    EXPECT_EQ(column.sCode, "y");
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(Logged(capture.lines()[0], "TavexDataList", "!(iCol<(int)m_vColumns.size())"));
  }
}

TEST_F(ListTest, AddModelNumbersRowsAndHandsOutIdentifiers) {
  // Set changes the model's value but not its default of 60, which ResetModel brings back below.
  lpQuality->Set(75);  // the model's values at that moment
  AddRows(3);
  // Three rows were added and the next identifier is 3. Both numbers agree only as long as no row
  // has been deleted.
  EXPECT_EQ(lpList->ToString(), "3 3 1 0");
  EXPECT_EQ(Codes(*lpList), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(Uids(*lpList), (std::vector<unsigned long>{0, 1, 2}));
  TavexDataStorage* lpRow = lpList->GetStorage(2);
  EXPECT_EQ(lpRow->GetParent(), lpList);
  EXPECT_EQ(lpRow->GetName(), "");
  EXPECT_EQ(lpList->GetModel()->GetCode(), "Profiles");
  // SetUp named the model "Profil"; after AddModel the name is empty, while the code is still the
  // list's.
  EXPECT_EQ(lpList->GetModel()->GetName(), "");
  TavexData* lpRowQuality = TavexGet(lpRow, "Quality");
  ASSERT_TRUE(lpRowQuality);
  EXPECT_EQ(lpRowQuality->GetPath(), "Root.Profiles.2.Quality");
  EXPECT_EQ(lpQuality->GetPath(), "Root.Profiles.Profiles.Quality");
  // The row is moved away from its value and then reset. It returns to 75, the model's value when
  // the row was made, and not to the 60 that the model's item was built with.
  lpRowQuality->FromString("10");
  lpRowQuality->Reset();
  EXPECT_EQ(lpList->GetItem(2, 0), "75");
  EXPECT_EQ(lpList->GetUserItem(2, 1), "800");
  // Looking an item up in a row by code ignores letter case, whereas GetColumnIndex does not.
  EXPECT_EQ(lpList->GetItem(2, String("width")), "800");

  // ResetModel puts the model's defaults back, rows untouched.
  EXPECT_TRUE(lpList->ResetModel());
  EXPECT_EQ(lpQuality->Get(), 60);
  EXPECT_EQ(lpList->GetModel()->GetCode(), "Profiles");
  // Rows hold copies of the model's items, so resetting the model leaves their 75 alone.
  EXPECT_EQ(lpList->GetItem(0, 0), "75");
}

TEST_F(ListTest, DeleteItemRenumbersAndKeepsIdentifiers) {
  AddRows(3);
  // Rows 1 and 2 move up to 0 and 1 and their codes follow, but each keeps the identifier it was
  // given.
  EXPECT_TRUE(lpList->DeleteItem(0));
  EXPECT_EQ(Codes(*lpList), (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(Uids(*lpList), (std::vector<unsigned long>{1, 2}));
  // The count drops to 2 and the next identifier stays 3, so the deleted row's identifier is not
  // handed out again.
  EXPECT_EQ(lpList->ToString(), "2 3 1 0");
  // GetItemIndex goes from identifier to position: identifier 2 now sits in row 1, and the deleted
  // identifier 0 gives -1.
  EXPECT_EQ(lpList->GetItemIndex(2), 1);
  EXPECT_EQ(lpList->GetItemIndex(0), -1);
  // The failure value is -1 converted to unsigned long, the largest value of that type. It has to
  // be compared in that type and not tested as below zero.
  EXPECT_EQ(lpList->GetItemUid(2), static_cast<unsigned long>(-1));
  EXPECT_EQ(lpList->GetItemUid(-1), static_cast<unsigned long>(-1));
  AddRows(1);
  EXPECT_EQ(Uids(*lpList), (std::vector<unsigned long>{1, 2, 3}));
  EXPECT_TRUE(lpList->SetItem(2));
  // Spoil the code by hand: SetCodeNumber must write the row's index back, so "x" becomes "1".
  lpList->GetStorage(1)->SetCode("x");
  EXPECT_TRUE(lpList->SetCodeNumber(1));
  EXPECT_EQ(lpList->GetStorage(1)->GetCode(), "1");
}

TEST_F(ListTest, BadRowIndexGivesTheFailureAndItsLines) {
  AddRows(2);
  // With two rows, 2 is the first index past the end and 1 << 30 lies far beyond it.
  for (int iRow : {-1, 2, 1 << 30}) {
    // Each call's result is turned into a string, so that booleans, a null test and texts fit one
    // table. The lambdas capture nothing and so convert to the plain function pointer.
    struct Case {
      const char* lpszWhat;
      std::string (*call)(TavexDataList&, int);
      std::string sResult;
      std::vector<std::string> lines;
    };
    const std::vector<std::string> kOne{kBadRow};
    // GetItem and GetUserItem number the row first. The failing SetCodeNumber logs the index
    // check, then the caller logs its own failed condition, which makes two lines in this order.
    const std::vector<std::string> kTwo{kBadRow, "!(SetCodeNumber(iRow))"};
    const Case cases[] = {
        {"DeleteItem", [](TavexDataList& l, int i) { return std::to_string(l.DeleteItem(i)); }, "0",
         kOne},
        {"SetCodeNumber",
         [](TavexDataList& l, int i) { return std::to_string(l.SetCodeNumber(i)); }, "0", kOne},
        {"SetItem", [](TavexDataList& l, int i) { return std::to_string(l.SetItem(i)); }, "0",
         kOne},
        {"GetStorage",
         [](TavexDataList& l, int i) { return std::to_string(l.GetStorage(i) == nullptr); }, "1",
         kOne},
        {"GetItem column", [](TavexDataList& l, int i) { return std::string(l.GetItem(i, 0)); }, "",
         kTwo},
        {"GetItem code",
         [](TavexDataList& l, int i) { return std::string(l.GetItem(i, String("Width"))); }, "",
         kTwo},
        {"GetUserItem", [](TavexDataList& l, int i) { return std::string(l.GetUserItem(i, 1)); },
         "", kTwo},
    };
    for (const Case& c : cases) {
      // A new capture for each call, so the line count belongs to that call alone.
      ConsoleCapture capture;
      EXPECT_EQ(c.call(*lpList, iRow), c.sResult) << c.lpszWhat << " " << iRow;
      const std::vector<std::string> lines = capture.lines();
      ASSERT_EQ(lines.size(), c.lines.size()) << c.lpszWhat << " " << iRow;
      for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(Logged(lines[i], "TavexDataList", c.lines[i])) << c.lpszWhat;
    }
  }
  // The failed deletions and renumberings left both rows in place, with identifier 0 still in row
  // 0.
  EXPECT_EQ(lpList->GetNbItems(), 2);
  EXPECT_EQ(lpList->GetItemIndex(0), 0);
}

TEST_F(ListTest, GetItemOfACodeTheRowDoesNotHoldLogsTheLookup) {
  AddRows(1);
  // Row 0 exists, so the row check passes and the failure comes from looking the code up inside
  // the row. That is why the storage logs it, once for GetItem and once for GetUserItem.
  for (int iCol : {2, -1}) {
    ConsoleCapture capture;
    EXPECT_EQ(lpList->GetItem(0, iCol), "");
    EXPECT_EQ(lpList->GetUserItem(0, iCol), "");
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_TRUE(
        Logged(capture.lines()[0], "TavexDataStorage", "!(lp = TavexGetSilent( this, sCode))"));
  }
}

TEST(TavexDataList, SortDirectionIsASign) {
  TavexDataList list("l", "L", "m", 0);
  EXPECT_EQ(list.GetSortDirection(), 1);
  // Each pair is the value given and the direction kept: below 0 becomes -1, and 0 or more becomes
  // 1. As the result is never 0, swapping can simply change the sign, and two swaps restore it.
  const std::pair<int, int> cases[] = {{-5, -1}, {0, 1}, {7, 1}, {-1, -1}, {1, 1}};
  for (const auto& c : cases) {
    list.SetSortDirection(c.first);
    EXPECT_EQ(list.GetSortDirection(), c.second) << c.first;
    list.SwapSortDirection();
    EXPECT_EQ(list.GetSortDirection(), -c.second) << c.first;
    list.SwapSortDirection();
    EXPECT_EQ(list.GetSortDirection(), c.second) << c.first;
  }
  list.SetSortColumn(-4);  // stored as given
  EXPECT_EQ(list.GetSortColumn(), -4);
  list.SetSortDirection(-2);
  // The direction -2 is reduced to -1 before it is written, while the column -4 appears unchanged.
  EXPECT_EQ(list.ToString(), "0 0 -1 -4");
}

// The next identifier is taken over before rows are added. "5 7 -1 2" keeps rows 0 and 1, adds 7,
// 8 and 9, and writes 10 as the next one. A count below the present one does not trim: "1 7 1 0"
// leaves a single new row with identifier 7. A negative count acts as 0.
TEST_F(ListTest, FromStringBringsTheRowsToTheCount) {
  struct Case {
    const char* lpszText;
    // Shows what missing numbers become. Without a second number the next identifier stays;
    // direction and column fall back to 1 and 0. Reading stops at the first word that is not a
    // number, so in "3 5 x 9" the 9 is not used.
    const char* lpszWritten;
    std::vector<unsigned long> uids;
  };
  // Each case starts from 2 rows (identifiers 0, 1), next identifier 2,
  // descending on column 1.
  const Case cases[] = {
      {"5 7 -1 2", "5 10 -1 2", {0, 1, 7, 8, 9}},
      {"1 7 1 0", "1 8 1 0", {7}},
      {"2 9 1 1", "2 9 1 1", {0, 1}},
      {"0 4", "0 4 1 0", {}},
      {"-3 4 -1 1", "0 4 -1 1", {}},
      {"3", "3 3 1 0", {0, 1, 2}},
      {"3 5 x 9", "3 6 1 0", {0, 1, 5}},
      {"  4\t6\n-9 3 trailing", "4 8 -1 3", {0, 1, 6, 7}},
      // No count: the rows and the next identifier stay.
      {"abc", "2 2 1 0", {0, 1}},
      {"", "2 2 1 0", {0, 1}},
      {"99999999999 1 1 1", "2 2 1 0", {0, 1}},
  };
  for (const Case& c : cases) {
    TavexDataList list("Profils", "Profiles", "Profil", 0);
    list.Add(new TavexDataInt("q", "Quality", 60), 0);
    list.AddModel();
    list.AddModel();
    // Direction and column are set away from 1 and 0, so that texts which leave them out visibly
    // bring those defaults back.
    list.SetSortDirection(-1);
    list.SetSortColumn(1);
    ConsoleCapture capture;
    // A text without a readable count is still a success. 99999999999 doesn't fit an int and
    // counts as unreadable, so it changes no rows.
    EXPECT_TRUE(list.FromString(c.lpszText)) << c.lpszText;
    EXPECT_EQ(list.ToString(), c.lpszWritten) << c.lpszText;
    EXPECT_EQ(Uids(list), c.uids) << c.lpszText;
    // Whatever identifiers the rows carry, their codes must run from 0 upwards without a gap.
    std::vector<std::string> codes;
    for (size_t i = 0; i < c.uids.size(); ++i) codes.push_back(std::to_string(i));
    EXPECT_EQ(Codes(list), codes) << c.lpszText;
    EXPECT_TRUE(capture.lines().empty()) << c.lpszText;
  }
}

TEST_F(ListTest, FromStringRefusesAnAbsurdRowCount) {
  AddRows(2);
  ConsoleCapture capture;
  // This count fits an int, so it is read and then refused by the limit, unlike a number too large
  // to read, which returns true.
  EXPECT_FALSE(lpList->FromString("2000000000 5 -1 1"));
  EXPECT_EQ(capture.failures(),
            std::vector<std::string>{"TavexDataList : !(iCount<=TAVEXLIST_MAXROWS)"});
  // The refusal comes before anything is stored: next identifier 5 and direction -1 from the text
  // were not taken over either.
  EXPECT_EQ(lpList->ToString(), "2 2 1 0");
  // A count of 100000 is still within the limit. The two present rows stay and 99998 are added.
  EXPECT_TRUE(lpList->FromString("100000 5 1 0"));
  EXPECT_EQ(lpList->GetNbItems(), 100000);
}

TEST_F(ListTest, CompareItemsOrdersTwoRowsByAColumn) {
  AddRows(3);
  // Quality becomes 5, 7, 5, which gives a smaller, a larger and an equal pair. Width stays 800 in
  // each row, so column 1 compares equal.
  TavexGet(lpList->GetStorage(0), "Quality")->FromString("5");
  TavexGet(lpList->GetStorage(1), "Quality")->FromString("7");
  TavexGet(lpList->GetStorage(2), "Quality")->FromString("5");
  struct Case {
    // The result is -1 when the first row's value is the smaller one. Bad rows or columns give 0
    // as well, so 0 alone does not prove that two values are equal.
    int iCol, iRow1, iRow2, iResult;
  };
  const Case cases[] = {
      {0, 0, 1, -1},
      {0, 1, 0, 1},
      {0, 0, 2, 0},
      {1, 0, 1, 0},
      // bad rows or columns
      {0, -1, 1, 0},
      {0, 0, 3, 0},
      {2, 0, 1, 0},
      {-1, 0, 1, 0},
  };
  ConsoleCapture capture;
  for (const Case& c : cases)
    EXPECT_EQ(lpList->CompareItems(c.iCol, c.iRow1, c.iRow2), c.iResult)
        << c.iCol << " " << c.iRow1 << " " << c.iRow2;
  // Bad indexes are answered quietly here, unlike in GetItem, which logs them.
  EXPECT_TRUE(capture.lines().empty());
}

TEST(TavexDataList, CompareItemsOnATextColumnOrdersBytes) {
  TavexDataList list("Profils", "Profiles", "Profil", 0);
  list.Add(new TavexDataString("Nom", "Name", ""), 0);
  list.PrepareColumns();
  for (const char* lpszName : {"b", "a", "B"}) {
    list.AddModel();
    // The row just added is the last one, so its index is the count less one.
    static_cast<TavexDataString*>(TavexGet(list.GetStorage(list.GetNbItems() - 1), "Name"))
        ->Set(lpszName);
  }
  EXPECT_EQ(list.CompareItems(0, 0, 1), 1);
  EXPECT_EQ(list.CompareItems(0, 1, 0), -1);
  // Bytes are compared: "B" is 0x42 and "b" is 0x62, so the capital sorts first.
  EXPECT_EQ(list.CompareItems(0, 2, 0), -1);  // letter case counts: "B" < "b"
  EXPECT_EQ(list.CompareItems(0, 1, 1), 0);
}

// --- Walks ---------------------------------------------------------------------------

bool Count(TavexData* lpTavexData, void* lpContext1, void* lpContext2) {
  // The first context is the vector that collects the paths. The item is recorded before the stop
  // test, so the item that ends a walk is counted too.
  static_cast<std::vector<std::string>*>(lpContext1)->push_back(lpTavexData->GetPath());
  const char* lpszStop = static_cast<const char*>(lpContext2);
  // Returning false ends the whole walk. A null second context means there is no stop and the walk
  // runs to its end.
  return !(lpszStop && lpTavexData->GetPath() == lpszStop);
}

TEST_F(ListTest, WalksVisitRowsOrTheModel) {
  AddRows(2);
  std::vector<std::string> visited;
  // Iterate calls the function for the list, then for each row followed by that row's items. The
  // model is left out.
  EXPECT_TRUE(lpList->Iterate(Count, &visited, nullptr));
  EXPECT_EQ(visited,
            (std::vector<std::string>{"Root.Profiles", "Root.Profiles.0", "Root.Profiles.0.Quality",
                                      "Root.Profiles.0.Width", "Root.Profiles.0.Hidden",
                                      "Root.Profiles.1", "Root.Profiles.1.Quality",
                                      "Root.Profiles.1.Width", "Root.Profiles.1.Hidden"}));
  visited.clear();
  // IterateStructure goes through the model in place of the rows, so the result is the same
  // however many rows there are.
  EXPECT_TRUE(lpList->IterateStructure(Count, &visited, nullptr));
  EXPECT_EQ(visited,
            (std::vector<std::string>{
                "Root.Profiles", "Root.Profiles.Profiles", "Root.Profiles.Profiles.Quality",
                "Root.Profiles.Profiles.Width", "Root.Profiles.Profiles.Hidden"}));
  visited.clear();
  // IterateChildren gives the rows alone, without the list itself and without the items inside
  // them.
  EXPECT_TRUE(lpList->IterateChildren(Count, &visited, nullptr));
  EXPECT_EQ(visited, (std::vector<std::string>{"Root.Profiles.0", "Root.Profiles.1"}));

  // From the root, the list is walked in place.
  visited.clear();
  EXPECT_TRUE(lpRoot->Iterate(Count, &visited, nullptr));
  // The root plus the nine calls of the list's own walk: the list, and two rows with three items
  // each.
  EXPECT_EQ(visited.size(), 10u);
  visited.clear();
  EXPECT_TRUE(lpRoot->IterateStructure(Count, &visited, nullptr));
  // The root, the list, the model and its three items.
  EXPECT_EQ(visited.size(), 6u);

  struct Stop {
    // A pointer to member lets one table cover the three walks, which share a signature.
    bool (TavexDataList::*walk)(TavexDataStorage::fnTavexDataAction, void*, void*);
    const char* lpszStop;
    // Calls up to and including the stop. For "Root.Profiles.1" that is the list, row 0, its three
    // items and row 1, so 6.
    size_t uCalls;
  };
  const Stop stops[] = {
      {&TavexDataList::Iterate, "Root.Profiles", 1},
      {&TavexDataList::Iterate, "Root.Profiles.0.Width", 4},
      {&TavexDataList::Iterate, "Root.Profiles.1", 6},
      {&TavexDataList::IterateStructure, "Root.Profiles", 1},
      {&TavexDataList::IterateStructure, "Root.Profiles.Profiles.Quality", 3},
      {&TavexDataList::IterateChildren, "Root.Profiles.0", 1},
  };
  for (const Stop& s : stops) {
    visited.clear();
    // The context parameter is a plain void*, so the const has to be cast away; Count only reads
    // the text.
    EXPECT_FALSE((lpList->*s.walk)(Count, &visited, const_cast<char*>(s.lpszStop))) << s.lpszStop;
    EXPECT_EQ(visited.size(), s.uCalls) << s.lpszStop;
  }
  // A null function is refused with one line by each walk, which makes three in all.
  ConsoleCapture capture;
  EXPECT_FALSE(lpList->Iterate(nullptr, nullptr, nullptr));
  EXPECT_FALSE(lpList->IterateStructure(nullptr, nullptr, nullptr));
  EXPECT_FALSE(lpList->IterateChildren(nullptr, nullptr, nullptr));
  ASSERT_EQ(capture.lines().size(), 3u);
  for (const std::string& sLine : capture.lines())
    EXPECT_TRUE(Logged(sLine, "TavexDataList", "!(fnAction)"));
}

// The settings reader resets the list and sets its text form when it is
// called for the list, then reads the new rows in the same walk.
bool ReadLikeTheSettingsFile(TavexData* lpTavexData, void* lpContext1, void*) {
  std::vector<std::string>* lpVisited = static_cast<std::vector<std::string>*>(lpContext1);
  // The text is taken before the item is changed, so the recorded values are the old ones.
  lpVisited->push_back(lpTavexData->GetPath() + "=" + std::string(lpTavexData->ToString()));
  if (lpTavexData->GetSubType() == TAVEXSUBTYPELIST) {
    // FromString keeps present rows when the count allows it. Emptying the list first makes sure
    // that both rows are new ones, with identifiers 5 and 6 and the model's values.
    lpTavexData->Reset();
    lpTavexData->FromString("2 5 1 0");
  } else if (lpTavexData->GetCode() == "Quality") {
    lpTavexData->FromString("42");
  }
  return true;
}

TEST_F(ListTest, WalkSeesTheRowsTheCallbackMadeForTheList) {
  AddRows(3);
  std::vector<std::string> visited;
  // The callback throws away three rows and makes two while the walk is running, so the walk may
  // look at the rows only after the call for the list has returned.
  EXPECT_TRUE(lpList->Iterate(ReadLikeTheSettingsFile, &visited, nullptr));
  EXPECT_EQ(visited, (std::vector<std::string>{
                         "Root.Profiles=3 3 1 0", "Root.Profiles.0=5", "Root.Profiles.0.Quality=60",
                         "Root.Profiles.0.Width=800", "Root.Profiles.0.Hidden=0",
                         "Root.Profiles.1=6", "Root.Profiles.1.Quality=60",
                         "Root.Profiles.1.Width=800", "Root.Profiles.1.Hidden=0"}));
  EXPECT_EQ(Uids(*lpList), (std::vector<unsigned long>{5, 6}));
  // The walk recorded 60 for this item, and the callback set 42 just after that.
  EXPECT_EQ(lpList->GetItem(1, 0), "42");
  EXPECT_EQ(lpList->ToString(), "2 7 1 0");
}

bool Record(TavexData* lpTavexData, void* lpContext1, void* lpContext2) {
  // Same as Count, with the item's text added. For a row that text is its identifier.
  static_cast<std::vector<std::string>*>(lpContext1)
      ->push_back(lpTavexData->GetPath() + "=" + std::string(lpTavexData->ToString()));
  const char* lpszStop = static_cast<const char*>(lpContext2);
  return !(lpszStop && lpTavexData->GetPath() == lpszStop);
}

TEST_F(ListTest, IdentifierZeroBecomesTheIndexAfterTheRowsWalk) {
  AddRows(4);
  // A row's text form is its identifier, so these calls give rows 1 to 3 the identifier 0, as a
  // text without identifiers would.
  lpList->GetStorage(1)->FromString("abc");  // reads 0
  lpList->GetStorage(2)->FromString("0");
  lpList->GetStorage(3)->FromString("0");
  lpList->GetStorage(0)->SetCode("wrong");
  std::vector<std::string> visited;
  // Stopped in row 3: its identifier is not fixed.
  EXPECT_FALSE(lpList->Iterate(Record, &visited, const_cast<char*>("Root.Profiles.3.Width")));
  // The callback sees the rows renumbered, and an identifier before its fix.
  EXPECT_EQ(visited[1], "Root.Profiles.0=0");
  EXPECT_EQ(visited[5], "Root.Profiles.1=0");
  EXPECT_EQ(visited[9], "Root.Profiles.2=0");
  // A row's 0 is replaced by its index once its items have been walked. Rows 1 and 2 got that far;
  // row 3 was stopped at Width and keeps 0.
  EXPECT_EQ(Uids(*lpList), (std::vector<unsigned long>{0, 1, 2, 0}));
  EXPECT_EQ(Codes(*lpList), (std::vector<std::string>{"0", "1", "2", "3"}));
  // A walk that runs to its end also repairs row 3. Only the identifiers matter here, so the old
  // entries stay in the vector.
  EXPECT_TRUE(lpList->Iterate(Record, &visited, nullptr));
  EXPECT_EQ(Uids(*lpList), (std::vector<unsigned long>{0, 1, 2, 3}));
}

TEST_F(ListTest, ResetEmptiesTheRowsOnly) {
  AddRows(2);
  lpList->SetSortDirection(-1);
  lpList->Reset();
  // The next identifier stays 2 and the direction -1, so rows added after a reset do not reuse old
  // identifiers.
  EXPECT_EQ(lpList->ToString(), "0 2 -1 0");
  EXPECT_EQ(lpList->GetNbColumns(), 2);
  EXPECT_EQ(lpList->GetModel()->GetCode(), "Profiles");
  std::vector<std::string> visited;
  EXPECT_TRUE(lpList->IterateChildren(Count, &visited, nullptr));
  EXPECT_TRUE(visited.empty());
}

// --- Copy ----------------------------------------------------------------------------

TEST_F(ListTest, CloneCopiesRowsCounterAndSortAndOutlivesTheSource) {
  // Deleting one of three rows sets the identifiers 1 and 2 apart from the codes 0 and 1, and the
  // count 2 apart from the next identifier 3. A copy that rebuilt its rows from 0 would show.
  AddRows(3);
  lpList->DeleteItem(0);
  TavexGet(lpList->GetStorage(1), "Quality")->FromString("90");
  lpList->SetSortDirection(-1);
  lpList->SetSortColumn(1);
  // Set after the rows were made: existing rows keep 60, and only a row added to a copy will start
  // with 70.
  lpQuality->Set(70);

  // Two ways to copy the list: as part of its whole tree, and alone without a parent. The loop
  // below checks both alike.
  std::unique_ptr<TavexDataStorage> lpRootCopy(static_cast<TavexDataStorage*>(lpRoot->Clone()));
  ASSERT_TRUE(lpRootCopy);
  std::unique_ptr<TavexDataList> lpCopy(static_cast<TavexDataList*>(lpList->Clone()));
  ASSERT_TRUE(lpCopy);
  // Delete the sources: the copies share nothing with them.
  const std::string sWritten = lpList->ToString();
  lpRoot.reset();
  lpList = nullptr;

  // The dynamic cast shows that the copied child is still a list and not a plain storage.
  TavexDataList* lpInTree = dynamic_cast<TavexDataList*>(TavexGet(lpRootCopy.get(), "Profiles"));
  ASSERT_TRUE(lpInTree);
  for (TavexDataList* lpL : {lpCopy.get(), lpInTree}) {
    EXPECT_EQ(lpL->GetSubType(), TAVEXSUBTYPELIST);
    // The list's own flags are carried over, unlike those of the items in its model.
    EXPECT_EQ(lpL->GetFlags(), 0x02u);
    EXPECT_EQ(lpL->ToString(), sWritten);
    EXPECT_EQ(sWritten, "2 3 -1 1");
    EXPECT_EQ(Uids(*lpL), (std::vector<unsigned long>{1, 2}));
    EXPECT_EQ(Codes(*lpL), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(lpL->GetStorage(0)->GetParent(), lpL);
    EXPECT_EQ(lpL->GetItem(1, 0), "90");
    EXPECT_EQ(lpL->GetItem(0, 0), "60");
    EXPECT_EQ(lpL->GetModel()->GetParent(), lpL);
    EXPECT_EQ(lpL->GetModel()->GetCode(), "Profiles");
    EXPECT_EQ(lpL->GetModel()->GetInteger("Quality"), 70);
    // The copied items carry no flags: the hidden item is a column of the
    // copy.
    EXPECT_EQ(lpL->GetNbColumns(), 3);
    EXPECT_EQ(lpL->GetColumnCode(0), "Quality");
    lpL->AddModel();
    // The counter was copied as 3, so the new row does not clash with identifiers 1 and 2.
    EXPECT_EQ(lpL->GetItemUid(2), 3ul);
    EXPECT_EQ(lpL->GetItem(2, 0), "70");
  }
  // Only the list inside the copied tree has a root above it, so the full paths are checked there.
  EXPECT_EQ(lpInTree->GetStorage(0)->GetPath(), "Root.Profiles.0");
  EXPECT_EQ(TavexGet(lpInTree->GetStorage(1), "Width")->GetPath(), "Root.Profiles.1.Width");
}

}  // namespace
