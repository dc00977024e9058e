// Lookups by code over the two walks, the tree-wide reset and
// recalculation, path lookups, value shortcuts, console dumps, backups.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Tavex.h"
#include "TavexDataList.h"
#include "TavexDataNumeric.h"
#include "TavexDataStorage.h"
#include "TavexDataText.h"
#include "TestSupport.h"

using testsupport::ConsoleCapture;
using testsupport::Logged;

namespace {

// An item that counts its recalculations and resets.
class Counting : public TavexData {
 public:
  explicit Counting(const char* lpszCode)
      : TavexData("c", lpszCode, TAVEXTYPESTRING, TAVEXSUBTYPERESULT) {}
  bool Calc() override {
    ++m_iCalcs;
    // True on the first call, false on the second, so two runs over a tree show the walk both
    // answers.
    return m_iCalcs % 2 == 1;  // whatever it answers, the walk goes on
  }
  void Reset() override { ++m_iResets; }
  // The copy starts with both counters at zero, so the counts of a row are its own and not those
  // of the item it was cloned from.
  TavexData* Clone() override { return new Counting(GetCode().c_str()); }
  int m_iCalcs = 0;
  int m_iResets = 0;
};

// Root { Quality, Page { Quality, Width }, Profiles: list { Quality, Size }, Tail }
class Lookups : public ::testing::Test {
 protected:
  // Two items share the code Quality, with the values 1 and 2, so that a test can tell which one a
  // search met first. Add returns the base type, hence the casts where a test needs the members of
  // the derived class.
  void SetUp() override {
    lpQuality = root.Add(new TavexDataInt("q", "Quality", 1), 0);
    lpPage = static_cast<TavexDataStorage*>(root.Add(new TavexDataStorage("p", "Page"), 0));
    lpPage->Add(new TavexDataInt("q", "Quality", 2), 0);
    lpWidth = lpPage->Add(new TavexDataInt("w", "Width", 3), 0);
    lpList = static_cast<TavexDataList*>(root.Add(new TavexDataList("l", "Profiles", "m", 0), 0));
    lpModelSize = lpList->Add(new TavexDataInt("s", "Size", 4), 0);
    lpList->PrepareColumns();
    lpTail = static_cast<Counting*>(root.Add(new Counting("Tail"), 0));
  }
  TavexDataStorage root{"r", "Root"};
  TavexData* lpQuality = nullptr;
  TavexDataStorage* lpPage = nullptr;
  TavexData* lpWidth = nullptr;
  TavexDataList* lpList = nullptr;
  TavexData* lpModelSize = nullptr;
  Counting* lpTail = nullptr;
};

// The lookups share one signature, so a test can run the same checks over all of them.
typedef TavexData* (*LookupFn)(TavexDataStorage*, const String&);
const LookupFn kLookups[] = {TavexGet, TavexGetSilent, TavexGetStructure};

TEST_F(Lookups, FirstInWalkOrderIgnoringCase) {
  ConsoleCapture capture;
  for (LookupFn lookup : kLookups) {
    EXPECT_EQ(lookup(&root, "Root"), &root);  // its own code finds itself
    EXPECT_EQ(lookup(&root, "ROOT"), &root);
    EXPECT_EQ(lookup(&root, "quality"), lpQuality);
    EXPECT_EQ(lookup(&root, "WIDTH"), lpWidth);
    // The search covers only the storage it is given: from Page the nearest Quality holds 2, while
    // from the root the one holding 1 comes first.
    EXPECT_EQ(lookup(lpPage, "Quality")->ToString(), "2");
    EXPECT_EQ(lookup(&root, "Profiles"), lpList);
    EXPECT_EQ(lookup(&root, "tail"), lpTail);
    EXPECT_EQ(lookup(&root, "Height"), nullptr);
    EXPECT_EQ(lookup(&root, ""), nullptr);
  }
  EXPECT_TRUE(capture.lines().empty());  // not found is no fault of the lookup
}

TEST_F(Lookups, InsideAListRowsOrModel) {
  // No rows: the value walk does not find the row item at all.
  EXPECT_EQ(TavexGet(&root, "Size"), nullptr);
  // The structure walk goes through the list's model instead of its rows, so it finds the item
  // even while the list is empty.
  EXPECT_EQ(TavexGetStructure(&root, "Size"), lpModelSize);
  lpList->AddModel();
  lpList->AddModel();
  // The row has its own copy of the item. From here on the value walk answers with the copy in the
  // first row, and the structure walk still with the item in the model.
  TavexData* lpRow0Size = TavexGet(lpList->GetStorage(0), "Size");
  ASSERT_TRUE(lpRow0Size);
  EXPECT_NE(lpRow0Size, lpModelSize);
  EXPECT_EQ(TavexGet(&root, "size"), lpRow0Size);
  EXPECT_EQ(TavexGetSilent(&root, "size"), lpRow0Size);
  EXPECT_EQ(TavexGetStructure(&root, "size"), lpModelSize);
  // A row's code is its index; the model carries the list's code.
  EXPECT_EQ(TavexGet(&root, "1"), lpList->GetStorage(1));
  // List and model share a code, so the starting point decides: from the list, the list itself
  // matches first; from the model, the model does.
  EXPECT_EQ(TavexGetStructure(lpList, "Profiles"), lpList);
  EXPECT_EQ(TavexGetStructure(lpList->GetModel(), "Profiles"), lpList->GetModel());
  EXPECT_EQ(root.GetInteger("Size"), 4);
}

// A null storage is a caller's error, unlike a code that is not found: it gives one log line and a
// failing result. The capture is made anew for each function, so each is held to exactly one line.
TEST_F(Lookups, NullStorageIsLoggedAndFails) {
  for (LookupFn lookup : kLookups) {
    ConsoleCapture capture;
    EXPECT_EQ(lookup(nullptr, "Root"), nullptr);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(Logged(capture.lines()[0], "Tavex", "!(lpTavexDataStorage)"));
  }
  for (bool (*service)(TavexDataStorage*) : {TavexReset, TavexCalc}) {
    ConsoleCapture capture;
    EXPECT_FALSE(service(nullptr));
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(Logged(capture.lines()[0], "Tavex", "!(lpTavexDataStorage)"));
  }
}

TEST_F(Lookups, ResetPutsDefaultsBackAndEmptiesLists) {
  static_cast<TavexDataInt*>(lpQuality)->Set(50);
  static_cast<TavexDataInt*>(lpWidth)->Set(60);
  lpList->AddModel();
  lpList->AddModel();
  // Set after the rows were added and on the model only, so that the check below can tell whether
  // the reset reached the model.
  static_cast<TavexDataInt*>(lpModelSize)->Set(70);
  EXPECT_TRUE(TavexReset(&root));
  EXPECT_EQ(root.GetInteger("Quality"), 1);
  EXPECT_EQ(lpPage->GetInteger("Width"), 3);
  // A list is reset by dropping its rows, not by putting defaults back into them.
  EXPECT_EQ(lpList->GetNbItems(), 0);
  EXPECT_EQ(lpList->ToString(), "0 2 1 0");
  // The model is not part of the value walk.
  EXPECT_EQ(lpList->GetModel()->GetInteger("Size"), 70);
  EXPECT_EQ(lpTail->m_iResets, 1);
}

TEST_F(Lookups, CalcVisitsEveryItemWhateverItAnswers) {
  // A second counting item inside a row: rows are visited, the model is not.
  lpList->Add(new Counting("InRow"), 0);
  // Rows are made from the model as it is now, so the counting item had to be added first to be in
  // both of them.
  lpList->AddModel();
  lpList->AddModel();
  EXPECT_TRUE(TavexCalc(&root));
  // In this second run the counting items answer false. The item in row 0 does so first, yet row 1
  // and Tail must still be reached and the result must still be true.
  EXPECT_TRUE(TavexCalc(&root));
  EXPECT_EQ(lpTail->m_iCalcs, 2);
  for (int iRow = 0; iRow < 2; ++iRow)
    EXPECT_EQ(static_cast<Counting*>(TavexGet(lpList->GetStorage(iRow), "InRow"))->m_iCalcs, 2);
  // The structure walk is the way to the model's own item, whose count shows that the calculation
  // passed it by.
  EXPECT_EQ(static_cast<Counting*>(TavexGetStructure(lpList, "InRow"))->m_iCalcs, 0);
}

// Root { N, A { B, C { B } }, List: list { Quality, Label } with 4 rows }
class Tree : public ::testing::Test {
 protected:
  // B occurs at two depths, with the values 1 and 2, so a path that resolves to the wrong level
  // shows up. The rows get the qualities 0, 10, 20 and 30, which tell them apart by value.
  void SetUp() override {
    lpN = root.Add(new TavexDataInt("n", "N", 5), 0);
    lpA = static_cast<TavexDataStorage*>(root.Add(new TavexDataStorage("a", "A"), 0));
    lpAB = lpA->Add(new TavexDataInt("b", "B", 1), 0);
    lpC = static_cast<TavexDataStorage*>(lpA->Add(new TavexDataStorage("c", "C"), 0));
    lpACB = lpC->Add(new TavexDataInt("b", "B", 2), 0);
    lpList = static_cast<TavexDataList*>(root.Add(new TavexDataList("l", "List", "m", 0), 0));
    lpList->Add(new TavexDataInt("q", "Quality", 60), 0);
    lpList->Add(new TavexDataString("t", "Label", "x"), 0);
    lpList->PrepareColumns();
    for (int iRow = 0; iRow < 4; ++iRow) {
      // Each row must exist before RowItem can look into it, so a failure here ends the set-up.
      ASSERT_TRUE(lpList->AddModel());
      TavexSetIntValue(RowItem(iRow, "Quality"), 10 * iRow);
    }
  }
  TavexData* RowItem(int iRow, const char* lpszCode) {
    // Looks only inside the given row, so the same code in other rows can't be returned by
    // mistake.
    return TavexGet(lpList->GetStorage(iRow), lpszCode);
  }
  std::vector<int> RowQualities() {
    std::vector<int> v;
    for (int iRow = 0; iRow < lpList->GetNbItems(); ++iRow)
      v.push_back(Int(RowItem(iRow, "Quality")));
    return v;
  }
  static int Int(TavexData* lpTavexData) {
    // A value no test stores, so a read that fails can't pass for a real result such as 0.
    int iValue = -12345;
    EXPECT_TRUE(TavexGetIntValue(lpTavexData, iValue));
    return iValue;
  }
  TavexDataStorage root{"r", "Root"};
  TavexData* lpN = nullptr;
  TavexDataStorage* lpA = nullptr;
  TavexData* lpAB = nullptr;
  TavexDataStorage* lpC = nullptr;
  TavexData* lpACB = nullptr;
  TavexDataList* lpList = nullptr;
};

// The first segment must be the code of the source itself, and each further one a direct child of
// the item before it. Under a list the next segment is a row index: "Root.List.2.Quality" goes
// from the root to the list, to row 2, then to that row's item.
TEST_F(Tree, PathsResolveThroughDirectChildrenAndRows) {
  const std::vector<std::pair<const char*, TavexData*>> cases = {
      {"Root", &root},
      {"root", &root},
      {"N", nullptr},  // without ".", only the source itself can match
      {"Root.N", lpN},
      {"ROOT.n", lpN},
      {"Root.A.B", lpAB},
      {"Root.A.C.B", lpACB},
      {"Root.B", nullptr},  // never skips a level
      {"Root.C.B", nullptr},
      {"Other.N", nullptr},
      {"Root.N.X", nullptr},  // a value item has no children
      {"Root.A.C.B.X", nullptr},
      {"Root.List", lpList},
      {"Root.List.3", lpList->GetStorage(3)},
      {"Root.List.2.Quality", RowItem(2, "Quality")},
      {"root.list.0.label", RowItem(0, "Label")},
      {"Root.List.abc", lpList->GetStorage(0)},  // not a number: row 0
      {"Root.List.abc.Quality", nullptr},        // row 0's code is "0"
      {"Root.List.4", nullptr},                  // outside the rows
      {"Root.List.-1", nullptr},
      {"Root.List.9.Quality", nullptr},
      {"Root.List.List.Quality", nullptr},  // the model is not a row
      {"Root.List.1.Nope", nullptr},
      {"", nullptr},
      {".", nullptr},
  };
  ConsoleCapture capture;
  // The path is added to the message, since the pointers alone would not tell which case failed.
  for (const auto& c : cases) EXPECT_EQ(TavexGetPath(&root, c.first), c.second) << c.first;
  // Any item can be the source; its own code is the first segment.
  EXPECT_EQ(TavexGetPath(lpN, "n"), lpN);
  EXPECT_EQ(TavexGetPath(lpN, "Root.N"), nullptr);
  EXPECT_EQ(TavexGetPath(lpA, "A.C.B"), lpACB);
  // A row's code is its index, so a path that starts at row 1 begins with "1".
  EXPECT_EQ(TavexGetPath(lpList->GetStorage(1), "1.Quality"), RowItem(1, "Quality"));
  EXPECT_TRUE(capture.lines().empty());  // a bad row index goes unreported

  EXPECT_EQ(TavexGetPath(nullptr, "Root"), nullptr);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_TRUE(Logged(capture.lines()[0], "Tavex", "!(lpTavexDataSource)"));
}

// This search compares the whole path of an item, counted from the root of the tree, where
// TavexGetPath starts from its source. So "A.B" finds nothing here, although A has a child B.
TEST_F(Tree, FullPathSearchIgnoresCaseAndNeedsTheWholePath) {
  ConsoleCapture capture;
  EXPECT_EQ(TavexGetPath2(&root, "root.a.c.b"), lpACB);
  EXPECT_EQ(TavexGetPath2(&root, "Root.A.B"), lpAB);
  EXPECT_EQ(TavexGetPath2(&root, "ROOT.LIST.1.quality"), RowItem(1, "Quality"));
  EXPECT_EQ(TavexGetPath2(&root, "Root"), &root);
  EXPECT_EQ(TavexGetPath2(&root, "B"), nullptr);
  EXPECT_EQ(TavexGetPath2(&root, "A.B"), nullptr);
  EXPECT_EQ(TavexGetPath2(&root, "Root.List.List.Quality"), nullptr);  // not in the value walk
  // The storage given limits where the search looks, not how the path is written: "A.C" would be
  // the form for TavexGetPath.
  EXPECT_EQ(TavexGetPath2(lpA, "Root.A.C"), lpC);                      // paths start at the root
  EXPECT_TRUE(capture.lines().empty());

  EXPECT_EQ(TavexGetPath2(nullptr, "Root"), nullptr);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_TRUE(Logged(capture.lines()[0], "Tavex", "!(lpTavexDataStorage)"));
}

// A shortcut answers with false, 0 or an empty string when the code is missing or the item is of a
// kind it does not read, and logs nothing. A caller therefore can't tell a stored 0 from a missing
// item by the result alone.
TEST(Shortcuts, ReadTheirKindAndAnswerQuietlyOtherwise) {
  TavexDataStorage root("r", "Root");
  root.Add(new TavexDataBool("f", "Flag", 1), 0);
  root.Add(new TavexDataBool("o", "Off", 0), 0);
  root.Add(new TavexDataInt("c", "Count", 7), 0);
  root.Add(new TavexDataColor("k", "Colour", 0xFF), 0);
  root.Add(new TavexDataString("s", "Name", "abc"), 0);
  root.Add(new TavexDataDouble("d", "Ratio", 2.5), 0);
  root.Add(new TavexDataStorage("p", "Page"), 0);
  ConsoleCapture capture;
  EXPECT_TRUE(StBool(&root, "Flag"));
  EXPECT_FALSE(StBool(&root, "Off"));
  // An integer item is read as a flag too: 7 is not zero, hence true.
  EXPECT_TRUE(StBool(&root, "count"));
  EXPECT_FALSE(StBool(&root, "Name"));
  EXPECT_FALSE(StBool(&root, "Missing"));
  EXPECT_EQ(StInt(&root, "COUNT"), 7);
  // Flags and colours count as integers for this shortcut.
  EXPECT_EQ(StInt(&root, "Flag"), 1);
  EXPECT_EQ(StInt(&root, "Colour"), 0xFF);
  EXPECT_EQ(StInt(&root, "Name"), 0);
  // A double is not converted: 2.5 gives 0, not 2.
  EXPECT_EQ(StInt(&root, "Ratio"), 0);
  EXPECT_EQ(StInt(&root, "Page"), 0);
  EXPECT_EQ(StInt(&root, "Missing"), 0);
  EXPECT_EQ(StString(&root, "name"), "abc");
  // No conversion to text either; a number has to be read with StInt.
  EXPECT_EQ(StString(&root, "Count"), "");
  EXPECT_EQ(StString(&root, "Root"), "");
  EXPECT_EQ(StString(&root, "Missing"), "");
  EXPECT_TRUE(capture.lines().empty());
}

typedef std::vector<std::pair<std::string, unsigned short>> Entries;

// Reduces the captured output to text and colour, in the order written, so that a whole dump can
// be compared in one step and a difference in either one fails.
Entries EntriesOf(const ConsoleCapture& capture) {
  Entries entries;
  for (const auto& e : capture.entries()) entries.emplace_back(e.text, e.attribute);
  return entries;
}

// Root { N, Text, Page { W }, List: list { Q } with one row, Tail }
class Dump : public ::testing::Test {
 protected:
  // One item of each sort the dumps treat differently: values, an inner storage, a list with a
  // row, and a value after them all that shows the walk comes back to the root's children.
  void SetUp() override {
    root.Add(new TavexDataInt("n", "N", 5), 0);
    // Neither a format nor a colour mark.
    lpText = static_cast<TavexDataString*>(root.Add(new TavexDataString("t", "Text", "50%s!"), 0));
    TavexDataStorage* lpPage =
        static_cast<TavexDataStorage*>(root.Add(new TavexDataStorage("p", "Page"), 0));
    lpPage->Add(new TavexDataInt("w", "W", 3), 0);
    TavexDataList* lpList =
        static_cast<TavexDataList*>(root.Add(new TavexDataList("l", "List", "m", 0), 0));
    lpList->Add(new TavexDataInt("q", "Q", 7), 0);
    lpList->AddModel();
    root.Add(new TavexDataString("t", "Tail", "t"), 0);
  }
  TavexDataStorage root{"r", "Root"};
  TavexDataString* lpText = nullptr;
};

TEST_F(Dump, PrintGivesPathsAndValuesStoragesInYellow) {
  ConsoleCapture capture;
  EXPECT_TRUE(TavexPrint(&root));
  // Storages, lists and rows are written in 14, values in 15, and each line end is an entry of its
  // own in 15. Value lines end in a blank, which keeps a last character such as the "!" of Text
  // from being read as a colour mark.
  const Entries expected = {
      {"Root=-1", 14},          {"\r\n", 15}, {"Root.N=5 ", 15},         {"\r\n", 15},
      {"Root.Text=50%s! ", 15}, {"\r\n", 15}, {"Root.Page=-1", 14},      {"\r\n", 15},
      {"Root.Page.W=3 ", 15},   {"\r\n", 15}, {"Root.List=1 1 1 0", 14}, {"\r\n", 15},
      {"Root.List.0=0", 14},    {"\r\n", 15}, {"Root.List.0.Q=7 ", 15},  {"\r\n", 15},
      {"Root.Tail=t ", 15},     {"\r\n", 15},
  };
  EXPECT_EQ(EntriesOf(capture), expected);
}

TEST_F(Dump, PrintIniGivesSectionsAndKeys) {
  ConsoleCapture capture;
  EXPECT_TRUE(TavexPrintIni(&root));
  // A storage opens a section named by "@" and its full path, and a value is written under its own
  // code alone. Lines follow the walk, so Tail comes after the keys of the row with no second
  // [@Root]. Only Text has a blank at its end, because its value ends in a character that would
  // count as a mark.
  const std::vector<std::string> expected = {"[@Root]",        "N=5", "Text=50%s! ",
                                             "[@Root.Page]",   "W=3", "[@Root.List]",
                                             "[@Root.List.0]", "Q=7", "Tail=t"};
  EXPECT_EQ(capture.lines(), expected);
  // Section lines are white as well, unlike the storage lines of TavexPrint.
  for (const auto& e : capture.entries()) EXPECT_EQ(e.attribute, 15) << e.text;
}

TEST_F(Dump, ALongValueKeepsItsColour) {
  // The printer keeps 1023 characters and takes the last for a mark.
  lpText->Set(std::string(2000, '!'));
  for (bool (*print)(TavexDataStorage*) : {TavexPrint, TavexPrintIni}) {
    ConsoleCapture capture;
    EXPECT_TRUE(print(&root));
    const std::vector<std::string> lines = capture.lines();
    // One line each for Root, N, Text, Page, W, List, its row, Q and Tail. Text is the third in
    // both dumps, hence index 2 below.
    ASSERT_EQ(lines.size(), 9u);
    // The 1023 characters include the closing blank, so the value has to be cut early enough to
    // leave room for it.
    EXPECT_EQ(lines[2].size(), 1023u);
    EXPECT_EQ(lines[2].back(), ' ');
    for (const auto& e : capture.entries())
      if (e.text.size() > 1000) {
        // Only the long entry is checked, because TavexPrint rightly writes its storage lines in
        // another colour.
        EXPECT_EQ(e.attribute, 15);
      }
  }
}

// 0x98 of the ANSI code page is "~" on the console: still a letter.
TEST_F(Dump, ALetterShownAsAMarkKeepsItsPlace) {
  lpText->Set("Plage\x98");
  ConsoleCapture capture;
  EXPECT_TRUE(TavexPrintIni(&root));
  ASSERT_EQ(capture.lines().size(), 9u);
  // The blank after "~" shows that the last character is judged as it appears on the console, not
  // by its byte in the value.
  EXPECT_EQ(capture.lines()[2], "Text=Plage~ ");
  for (const auto& e : capture.entries()) EXPECT_EQ(e.attribute, 15) << e.text;
}

TEST(DumpArguments, NullStorageIsLogged) {
  for (bool (*print)(TavexDataStorage*) : {TavexPrint, TavexPrintIni}) {
    ConsoleCapture capture;
    EXPECT_FALSE(print(nullptr));
    // The failure is logged once and nothing else is reported, whichever dump is called.
    EXPECT_EQ(capture.failures(), std::vector<std::string>{"Tavex : !(lpTavexDataStorage)"});
  }
}

// Lets a unique_ptr release a backup through its own function, so it is freed even when an ASSERT
// leaves the test early.
struct FreeBackup {
  void operator()(BACKUPDATA* lpBackupData) const { TavexFreeBackupData(lpBackupData); }
};
typedef std::unique_ptr<BACKUPDATA, FreeBackup> Backup;

// The log holds the text of the failed condition itself, so this must match the expression in the
// restore function character for character. A change to that call, even in its spacing, has to be
// repeated here.
const char kRestoreWalk[] =
    "Tavex : !(lpTavexDataStorage->Iterate( (TavexDataStorage::fnTavexDataAction)"
    "TavexRestoreCallback, lpBackupData))";

TEST_F(Tree, BackupRecordsAPrefixAndKeepsOnlyTheLastCopy) {
  Backup backup(TavexAllocBackupData());
  ASSERT_TRUE(backup);
  // A new backup holds no copy yet; restoring from it in this state fails.
  EXPECT_EQ(backup->lpClone, nullptr);
  EXPECT_EQ(backup->sPathPrefix, "");

  TavexSetIntValue(lpN, 6);
  EXPECT_TRUE(TavexBackup(&root, backup.get()));
  // The root has nothing above it, so there is no prefix to record.
  EXPECT_EQ(backup->sPathPrefix, "");
  ASSERT_TRUE(backup->lpClone);
  // The copy stands alone, outside the tree, so its path starts at its own code.
  EXPECT_EQ(backup->lpClone->GetParent(), nullptr);
  EXPECT_EQ(backup->lpClone->GetPath(), "Root");

  TavexSetIntValue(lpN, 7);
  EXPECT_TRUE(TavexBackup(&root, backup.get()));  // the first copy is freed
  TavexSetIntValue(lpN, 8);
  // N was 6 at the first backup, 7 at the second and 8 now. Getting 7 back shows that the second
  // copy replaced the first.
  EXPECT_TRUE(TavexRestore(&root, backup.get()));
  EXPECT_EQ(Int(lpN), 7);

  EXPECT_TRUE(TavexBackup(lpC, backup.get()));
  // Prefix and path of the copy together give the path of the original: "Root.A." and "C" make
  // "Root.A.C". The prefix is needed because the copy has lost its parents.
  EXPECT_EQ(backup->sPathPrefix, "Root.A.");
  EXPECT_EQ(backup->lpClone->GetPath(), "C");
}

// The second round shows that a restore leaves the backup usable. The values to restore differ
// between the two items called B, so matching them by code alone would fail.
TEST_F(Tree, RestorePutsEveryValueBackAgainAndAgain) {
  Backup backup(TavexAllocBackupData());
  ASSERT_TRUE(TavexBackup(&root, backup.get()));
  ConsoleCapture capture;
  for (int iRound = 0; iRound < 2; ++iRound) {
    // Another value in each round, so the second restore has a real change to undo.
    TavexSetIntValue(lpN, 50 + iRound);
    TavexSetIntValue(lpAB, 51);
    TavexSetIntValue(lpACB, 52);
    TavexSetIntValue(RowItem(3, "Quality"), 53);
    RowItem(1, "Label")->FromString("changed");
    EXPECT_TRUE(TavexRestore(&root, backup.get()));
    EXPECT_EQ(Int(lpN), 5);
    EXPECT_EQ(Int(lpAB), 1);
    EXPECT_EQ(Int(lpACB), 2);
    EXPECT_EQ(RowQualities(), (std::vector<int>{0, 10, 20, 30}));
    EXPECT_EQ(RowItem(1, "Label")->ToString(), "x");
  }
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(Tree, RestoreBringsListsBackToTheirRows) {
  // Makes index and identifier differ, so a restore that numbered the rows afresh from 0 would be
  // caught by the identifiers.
  lpList->DeleteItem(0);  // identifiers 1, 2, 3 at the indexes 0, 1, 2
  Backup backup(TavexAllocBackupData());
  ASSERT_TRUE(TavexBackup(&root, backup.get()));
  const std::vector<int> qualities = {10, 20, 30};
  const std::vector<unsigned long> uids = {1, 2, 3};
  // Reads the rows again at each call, since every restore may change their number.
  auto Uids = [this] {
    std::vector<unsigned long> v;
    for (int iRow = 0; iRow < lpList->GetNbItems(); ++iRow) v.push_back(lpList->GetItemUid(iRow));
    return v;
  };

  // More rows than the backup.
  lpList->AddModel();
  lpList->AddModel();
  TavexSetIntValue(RowItem(0, "Quality"), 99);
  EXPECT_TRUE(TavexRestore(&root, backup.get()));
  EXPECT_EQ(RowQualities(), qualities);
  EXPECT_EQ(Uids(), uids);

  // Fewer rows.
  lpList->DeleteItem(0);
  lpList->DeleteItem(0);
  TavexSetIntValue(RowItem(0, "Quality"), 99);
  EXPECT_TRUE(TavexRestore(&root, backup.get()));
  EXPECT_EQ(RowQualities(), qualities);
  EXPECT_EQ(Uids(), uids);

  // None at all.
  TavexReset(&root);
  EXPECT_TRUE(TavexRestore(&root, backup.get()));
  EXPECT_EQ(RowQualities(), qualities);
  EXPECT_EQ(Uids(), uids);
}

TEST_F(Tree, RestoreOfAnInnerStorageLeavesTheRestAlone) {
  Backup backup(TavexAllocBackupData());
  // The copy covers A and what is below it. N lies outside, so its later change to 40 must survive
  // the restore.
  ASSERT_TRUE(TavexBackup(lpA, backup.get()));
  TavexSetIntValue(lpN, 40);
  TavexSetIntValue(lpAB, 41);
  TavexSetIntValue(lpACB, 42);
  EXPECT_TRUE(TavexRestore(lpA, backup.get()));
  EXPECT_EQ(Int(lpAB), 1);
  EXPECT_EQ(Int(lpACB), 2);
  EXPECT_EQ(Int(lpN), 40);
}

TEST(Restore, StopsAtAnItemTheBackupLacks) {
  // Root { X, S { (Z, added later) }, Y }
  TavexDataStorage root("r", "Root");
  TavexData* lpX = root.Add(new TavexDataInt("x", "X", 1), 0);
  TavexDataStorage* lpS =
      static_cast<TavexDataStorage*>(root.Add(new TavexDataStorage("s", "S"), 0));
  TavexData* lpY = root.Add(new TavexDataInt("y", "Y", 2), 0);
  Backup backup(TavexAllocBackupData());
  ASSERT_TRUE(TavexBackup(&root, backup.get()));
  TavexSetIntValue(lpX, 10);
  TavexSetIntValue(lpY, 20);
  // Added after the backup, so the copy has no counterpart for Z. The walk goes Root, X, S, Z, Y
  // and meets it between the two values checked below.
  lpS->Add(new TavexDataInt("z", "Z", 3), 0);
  ConsoleCapture capture;
  // A failed restore is not undone: what came before the item that stopped it keeps the restored
  // value, and the rest keeps its current one.
  EXPECT_FALSE(TavexRestore(&root, backup.get()));
  int iValue = 0;
  EXPECT_TRUE(TavexGetIntValue(lpX, iValue));
  EXPECT_EQ(iValue, 1);  // before Z in walk order
  EXPECT_TRUE(TavexGetIntValue(lpY, iValue));
  EXPECT_EQ(iValue, 20);  // after it
  // Two messages for one fault: first the step that finds no counterpart, then the walk that was
  // broken off because of it.
  EXPECT_EQ(capture.failures(), (std::vector<std::string>{"Tavex : !(lpClone)", kRestoreWalk}));
  EXPECT_EQ(capture.lines().size(), 2u);
}

TEST(Restore, BadArgumentsAreLogged) {
  TavexDataStorage root("r", "Root");
  root.Add(new TavexDataInt("x", "X", 1), 0);
  // Allocated but never filled, for the case of a backup without a copy.
  Backup empty(TavexAllocBackupData());
  Backup full(TavexAllocBackupData());
  ASSERT_TRUE(TavexBackup(&root, full.get()));
  struct Case {
    TavexDataStorage* lpStorage;
    BACKUPDATA* lpBackup;
    std::vector<std::string> failures;
  };
  // A bad backup is noticed only at the first step of the walk, so the walk's own failure follows
  // in the log. A null storage is refused before any walk starts and gives a single message.
  const Case cases[] = {
      {&root, nullptr, {"Tavex : !(lpBackupData)", kRestoreWalk}},
      {&root, empty.get(), {"Tavex : !(lpBackupData->lpClone)", kRestoreWalk}},
      {nullptr, full.get(), {"Tavex : !(lpTavexDataStorage)"}},
  };
  for (const Case& c : cases) {
    ConsoleCapture capture;
    EXPECT_FALSE(TavexRestore(c.lpStorage, c.lpBackup));
    EXPECT_EQ(capture.failures(), c.failures);
  }
  ConsoleCapture capture;
  EXPECT_FALSE(TavexBackup(nullptr, full.get()));
  EXPECT_FALSE(TavexBackup(&root, nullptr));
  EXPECT_EQ(capture.failures(),
            (std::vector<std::string>{"Tavex : !(lpTavexDataStorage)", "Tavex : !(lpBackupData)"}));
  EXPECT_TRUE(full->lpClone);  // a refused backup keeps the copy
  // Drops the two messages just checked, so that the last check sees only what freeing a null
  // pointer logs, which must be nothing.
  capture.clear();
  TavexFreeBackupData(nullptr);
  EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
