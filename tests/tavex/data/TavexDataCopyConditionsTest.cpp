// Copies of a tree carry its conditions: the rows of a list (copies of its
// model), a copy of a storage, a copy of a list. A condition that watches
// items of the copied tree watches the copy's own items in the copy; one
// that watches only items outside it is the same condition; the conditions
// made for a copy go with the copy.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CAndCondition.h"
#include "CNonNullCondition.h"
#include "CStringLengthCondition.h"
#include "FixedCondition.h"
#include "Tavex.h"
#include "TavexDataList.h"
#include "TavexDataNumeric.h"
#include "TavexDataText.h"
#include "TestSupport.h"

using testsupport::ConsoleCapture;

namespace {

const char* const kRowCodes[] = {"Name", "Quality", "Resize", "Width", "Note"};

// Root { Enabled, Profiles: list { Name, Quality, Resize, Width, Extra {
// Note } } }, governed as the plug-in's profiles are: Enabled (outside the
// list) governs Name; a name given governs Quality and Resize; a name and
// resizing govern Width; no resizing governs Note, in a storage of the row
// of its own.
struct ProfileTree {
  std::unique_ptr<TavexDataStorage> lpRoot{new TavexDataStorage("Racine", "Root")};
  TavexDataList* lpList = nullptr;
  std::unique_ptr<CNonNullCondition> lpEnabled;
  std::unique_ptr<CStringLengthCondition> lpNameGiven;
  std::unique_ptr<CNonNullCondition> lpResizeWanted;
  std::unique_ptr<CAndCondition> lpNameAndResize;

  ProfileTree() {
    TavexData* lpSwitch = lpRoot->Add(new TavexDataBool("Actif", "Enabled", 1), 0);
    lpList = static_cast<TavexDataList*>(
        lpRoot->Add(new TavexDataList("Profils", "Profiles", "Profil", 0), 0));
    lpList->Add(new TavexDataString("Nom", "Name", "Web"), 0);
    lpList->Add(new TavexDataRangedInt("Qualit\xE9", "Quality", 60, 0, 100), 0);
    lpList->Add(new TavexDataBool("Redimensionner", "Resize", 1), 0);
    lpList->Add(new TavexDataInt("Largeur", "Width", 640), 0);
    TavexDataStorage* lpExtra =
        static_cast<TavexDataStorage*>(lpList->Add(new TavexDataStorage("Plus", "Extra"), 0));
    lpExtra->Add(new TavexDataString("Note", "Note", ""), 0);
    lpList->PrepareColumns();

    TavexDataStorage* lpTop = lpRoot.get();
    lpEnabled.reset(new CNonNullCondition(static_cast<TavexDataBool*>(lpSwitch)));
    lpNameGiven.reset(new CStringLengthCondition(
        static_cast<TavexDataString*>(TavexGetStructure(lpTop, "Name"))));
    lpResizeWanted.reset(
        new CNonNullCondition(static_cast<TavexDataBool*>(TavexGetStructure(lpTop, "Resize"))));
    lpNameAndResize.reset(new CAndCondition(lpNameGiven.get(), lpResizeWanted.get()));
    lpEnabled->TakeOver(lpTop, "Name", false);
    lpNameGiven->TakeOver(lpTop, "Quality", false);
    lpNameGiven->TakeOver(lpTop, "Resize", false);
    lpNameAndResize->TakeOver(lpTop, "Width", false);
    lpResizeWanted->TakeOver(lpTop, "Note", true);
  }
};

TavexData* Item(TavexDataStorage* lpTree, const char* lpszCode) {
  TavexData* lpItem = TavexGetStructure(lpTree, lpszCode);
  EXPECT_NE(lpItem, nullptr) << lpszCode;
  return lpItem;
}

// Which items of a row (or of the model) are enabled, as "1" and "0" in
// the order of kRowCodes.
std::string Enabled(TavexDataStorage* lpRow) {
  std::string sFlags;
  for (const char* lpszCode : kRowCodes) {
    TavexData* lpItem = Item(lpRow, lpszCode);
    sFlags += lpItem && lpItem->Validate() ? '1' : '0';
  }
  return sFlags;
}

void Set(TavexDataStorage* lpTree, const char* lpszCode, const char* lpszValue) {
  TavexData* lpItem = Item(lpTree, lpszCode);
  ASSERT_TRUE(lpItem && lpItem->FromString(lpszValue)) << lpszCode;
}

TEST(CopiedConditions, EachRowFollowsItsOwnItems) {
  ConsoleCapture console;
  ProfileTree tree;
  ASSERT_TRUE(tree.lpList->AddModel());
  ASSERT_TRUE(tree.lpList->AddModel());
  TavexDataStorage* lpModel = tree.lpList->GetModel();
  TavexDataStorage* lpRow0 = tree.lpList->GetStorage(0);
  TavexDataStorage* lpRow1 = tree.lpList->GetStorage(1);

  struct Step {
    TavexDataStorage* lpTree;  // where the value changes
    const char* lpszCode;
    const char* lpszValue;
    const char* lpszRow0;
    const char* lpszRow1;
    const char* lpszModel;
  };
  const Step steps[] = {
      {lpRow0, "Name", "Web", "11110", "11110", "11110"},
      {lpRow0, "Name", "", "10000", "11110", "11110"},
      {lpRow1, "Resize", "0", "10000", "11101", "11110"},
      {lpModel, "Name", "", "10000", "11101", "10000"},
      {lpRow0, "Name", "Photo", "11110", "11101", "10000"},
      // Outside the list: the same item governs every row's name.
      {tree.lpRoot.get(), "Enabled", "0", "01110", "01101", "00000"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.lpszCode) + "=" + step.lpszValue);
    Set(step.lpTree, step.lpszCode, step.lpszValue);
    EXPECT_EQ(Enabled(lpRow0), step.lpszRow0);
    EXPECT_EQ(Enabled(lpRow1), step.lpszRow1);
    EXPECT_EQ(Enabled(lpModel), step.lpszModel);
  }
  // Copying replaced no condition: nothing was written.
  EXPECT_TRUE(console.lines().empty());
}

TEST(CopiedConditions, ACopyKeepsTheShapeOfTheConditionsAndTheirInversion) {
  ProfileTree tree;
  ASSERT_TRUE(tree.lpList->AddModel());
  TavexDataStorage* lpRow = tree.lpList->GetStorage(0);
  // One condition governing two items is one condition in the copy, and the
  // same one inside the combination.
  CCondition* lpNameGiven = Item(lpRow, "Quality")->GetCondition();
  ASSERT_NE(lpNameGiven, nullptr);
  EXPECT_NE(lpNameGiven, tree.lpNameGiven.get());
  EXPECT_EQ(Item(lpRow, "Resize")->GetCondition(), lpNameGiven);
  CAndCondition* lpAnd = dynamic_cast<CAndCondition*>(Item(lpRow, "Width")->GetCondition());
  ASSERT_NE(lpAnd, nullptr);
  ASSERT_EQ(lpAnd->m_vConditions.size(), 2u);
  EXPECT_EQ(lpAnd->m_vConditions[0], lpNameGiven);
  EXPECT_EQ(Item(lpRow, "Note")->GetCondition(), lpAnd->m_vConditions[1]);
  EXPECT_TRUE(Item(lpRow, "Note")->IsConditionInverted());
  EXPECT_FALSE(Item(lpRow, "Width")->IsConditionInverted());
  // A condition on an item outside the copied tree is the creator's own.
  EXPECT_EQ(Item(lpRow, "Name")->GetCondition(), tree.lpEnabled.get());
}

// A condition of a class of its own is handed on as it is.
TEST(CopiedConditions, AConditionOfAnUnknownClassIsShared) {
  ProfileTree tree;
  FixedCondition never(false);
  Item(tree.lpRoot.get(), "Width")->SetCondition(&never, true);
  ASSERT_TRUE(tree.lpList->AddModel());
  TavexData* lpWidth = Item(tree.lpList->GetStorage(0), "Width");
  EXPECT_EQ(lpWidth->GetCondition(), &never);
  EXPECT_TRUE(lpWidth->IsConditionInverted());
}

// A copy of the root, of the list, of a row: each follows its own values,
// and a copy of the whole tree outlives the tree and its conditions.
TEST(CopiedConditions, CopiesOfTreesListsAndRowsFollowTheirOwnItems) {
  enum Copied { ROOT, LIST, ROW };
  for (Copied eCopied : {ROOT, LIST, ROW}) {
    SCOPED_TRACE(eCopied);
    std::unique_ptr<ProfileTree> lpTree(new ProfileTree);
    ASSERT_TRUE(lpTree->lpList->AddModel());
    TavexDataStorage* lpSource = eCopied == ROOT   ? lpTree->lpRoot.get()
                                 : eCopied == LIST ? lpTree->lpList
                                                   : lpTree->lpList->GetStorage(0);
    std::unique_ptr<TavexDataStorage> lpCopy(static_cast<TavexDataStorage*>(lpSource->Clone()));
    ASSERT_TRUE(lpCopy);
    TavexDataStorage* lpCopyRow = lpCopy.get();
    if (eCopied != ROW) {
      TavexDataList* lpCopyList = static_cast<TavexDataList*>(
          eCopied == LIST ? lpCopy.get() : TavexGet(lpCopy.get(), "Profiles"));
      ASSERT_EQ(lpCopyList->GetNbItems(), 1);
      lpCopyRow = lpCopyList->GetStorage(0);
      // The copy's model governs itself too.
      Set(lpCopyList->GetModel(), "Name", "");
      EXPECT_EQ(Enabled(lpCopyList->GetModel()), "10000");
    }
    Set(lpCopyRow, "Name", "");
    EXPECT_EQ(Enabled(lpCopyRow), "10000");
    EXPECT_EQ(Enabled(lpTree->lpList->GetStorage(0)), "11110");
    Set(lpTree->lpList->GetStorage(0), "Resize", "0");
    EXPECT_EQ(Enabled(lpCopyRow), "10000");
    Set(lpCopyRow, "Name", "Web");
    EXPECT_EQ(Enabled(lpCopyRow), "11110");
    if (eCopied == ROOT) {
      lpTree.reset();
      Set(lpCopy.get(), "Enabled", "0");
      Set(lpCopyRow, "Resize", "0");
      EXPECT_EQ(Enabled(lpCopyRow), "01101");
    }
  }
}

// Rows come and go many times; their conditions go with them (the leak
// check of the native build counts what stays).
TEST(CopiedConditions, RowsDeletedOrResetTakeTheirConditionsWithThem) {
  ProfileTree tree;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(tree.lpList->AddModel());
  ASSERT_TRUE(tree.lpList->DeleteItem(3));
  ASSERT_TRUE(tree.lpList->FromString("25 30 1 0"));
  EXPECT_EQ(Enabled(tree.lpList->GetStorage(24)), "11110");
  tree.lpList->Reset();
  ASSERT_TRUE(tree.lpList->AddModel());
  Set(tree.lpList->GetStorage(0), "Name", "");
  EXPECT_EQ(Enabled(tree.lpList->GetStorage(0)), "10000");
}

}  // namespace
