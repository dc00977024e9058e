// Lookups by code over the two walks, and the tree-wide reset and
// recalculation.
#include <gtest/gtest.h>

#include <string>

#include "Tavex.h"
#include "TavexDataList.h"
#include "TavexDataNumeric.h"
#include "TavexDataStorage.h"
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
    return m_iCalcs % 2 == 1;  // whatever it answers, the walk goes on
  }
  void Reset() override { ++m_iResets; }
  TavexData* Clone() override { return new Counting(GetCode().c_str()); }
  int m_iCalcs = 0;
  int m_iResets = 0;
};

// Root { Quality, Page { Quality, Width }, Profiles: list { Quality, Size }, Tail }
class Lookups : public ::testing::Test {
 protected:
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

typedef TavexData* (*LookupFn)(TavexDataStorage*, const String&);
const LookupFn kLookups[] = {TavexGet, TavexGetSilent, TavexGetStructure};

TEST_F(Lookups, FirstInWalkOrderIgnoringCase) {
  ConsoleCapture capture;
  for (LookupFn lookup : kLookups) {
    EXPECT_EQ(lookup(&root, "Root"), &root);  // its own code finds itself
    EXPECT_EQ(lookup(&root, "ROOT"), &root);
    EXPECT_EQ(lookup(&root, "quality"), lpQuality);
    EXPECT_EQ(lookup(&root, "WIDTH"), lpWidth);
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
  EXPECT_EQ(TavexGetStructure(&root, "Size"), lpModelSize);
  lpList->AddModel();
  lpList->AddModel();
  TavexData* lpRow0Size = TavexGet(lpList->GetStorage(0), "Size");
  ASSERT_TRUE(lpRow0Size);
  EXPECT_NE(lpRow0Size, lpModelSize);
  EXPECT_EQ(TavexGet(&root, "size"), lpRow0Size);
  EXPECT_EQ(TavexGetSilent(&root, "size"), lpRow0Size);
  EXPECT_EQ(TavexGetStructure(&root, "size"), lpModelSize);
  // A row's code is its index; the model carries the list's code.
  EXPECT_EQ(TavexGet(&root, "1"), lpList->GetStorage(1));
  EXPECT_EQ(TavexGetStructure(lpList, "Profiles"), lpList);
  EXPECT_EQ(TavexGetStructure(lpList->GetModel(), "Profiles"), lpList->GetModel());
  EXPECT_EQ(root.GetInteger("Size"), 4);
}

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
  static_cast<TavexDataInt*>(lpModelSize)->Set(70);
  EXPECT_TRUE(TavexReset(&root));
  EXPECT_EQ(root.GetInteger("Quality"), 1);
  EXPECT_EQ(lpPage->GetInteger("Width"), 3);
  EXPECT_EQ(lpList->GetNbItems(), 0);
  EXPECT_EQ(lpList->ToString(), "0 2 1 0");
  // The model is not part of the value walk.
  EXPECT_EQ(lpList->GetModel()->GetInteger("Size"), 70);
  EXPECT_EQ(lpTail->m_iResets, 1);
}

TEST_F(Lookups, CalcVisitsEveryItemWhateverItAnswers) {
  // A second counting item inside a row: rows are visited, the model is not.
  lpList->Add(new Counting("InRow"), 0);
  lpList->AddModel();
  lpList->AddModel();
  EXPECT_TRUE(TavexCalc(&root));
  EXPECT_TRUE(TavexCalc(&root));
  EXPECT_EQ(lpTail->m_iCalcs, 2);
  for (int iRow = 0; iRow < 2; ++iRow)
    EXPECT_EQ(static_cast<Counting*>(TavexGet(lpList->GetStorage(iRow), "InRow"))->m_iCalcs, 2);
  EXPECT_EQ(static_cast<Counting*>(TavexGetStructure(lpList, "InRow"))->m_iCalcs, 0);
}

}  // namespace
