// Enabling conditions: what each answers from the watched items' current
// values, how they combine, and how they are attached to items of a tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAndCondition.h"
#include "CIntValueCondition.h"
#include "CNonNullCondition.h"
#include "COrCondition.h"
#include "CStringLengthCondition.h"
#include "Tavex.h"
#include "TavexDataChoice.h"
#include "TavexDataList.h"
#include "TavexDataNumeric.h"
#include "TavexDataStorage.h"
#include "TavexDataText.h"
#include "TestSupport.h"

using testsupport::ConsoleCapture;
using Lines = std::vector<std::string>;

namespace {

// The watched pointer types stand for families of unrelated classes; the
// conditions only use the item's address, so the pointer is reinterpreted
// rather than cast through the class hierarchy.
template <typename T>
T* Watch(TavexData* lpItem) {
  return reinterpret_cast<T*>(lpItem);
}

// A condition whose answer the test sets, counting how often it is asked.
class Fixed final : public CCondition {
 public:
  // Tests build fixed answers from this and combine them, so what a combination asks can be
  // counted without items behind it.
  explicit Fixed(bool bAnswer) : m_bAnswer(bAnswer) {}
  bool Validate() override {
    ++m_iAsked;
    return m_bAnswer;
  }
  // Left public so that a test can flip the answer between two questions to the same object.
  bool m_bAnswer;
  // Grows with each Validate and is not reset, so a check on it sees the total since construction.
  int m_iAsked = 0;
};

// One condition is run over three kinds of integer item, all watched through a TavexDataInt
// pointer. The third constructor argument inverts the comparison: with 0 and true the condition
// holds while the value differs from 0, with 3 and false while it equals 3.
TEST(CIntValueCondition, FollowsAnyIntegerItemAndInversion) {
  CHOICELIST table[] = {{2, "Texte"}, {5, "Images"}};
  TavexDataBool flag("Redimensionner", "Resize", 0);
  TavexDataRangedInt quality("Qualit\xE9", "Quality", 0, 0, 100);
  TavexDataChoiceList kind("Type", "ExtensionType", 0, table, 2);
  for (TavexData* lpWatched : std::vector<TavexData*>{&flag, &quality, &kind}) {
    SCOPED_TRACE(lpWatched->GetCode());
    CIntValueCondition nonZero(Watch<TavexDataInt>(lpWatched), 0, true);
    // Declared after the condition that governs them, so the two items are destroyed before it.
    TavexDataInt width("Largeur", "Width", 640);
    TavexDataInt note("Remarque", "Note", 0);
    EXPECT_TRUE(nonZero.TakeOver(&width, false));
    // The same condition governs both items. The flag belongs to the attachment, not to the
    // condition, so at any value exactly one of width and note is enabled.
    EXPECT_TRUE(nonZero.TakeOver(&note, true));
    // Read afresh at every question.
    for (int iValue : {0, 5, 0, -1}) {
      // Values outside the item's range have to be accepted here: -1 is below quality's 0 to 100.
      // A setter that clamped it to 0 would make the check of width fail.
      ASSERT_TRUE(TavexSetIntValue(lpWatched, iValue));
      EXPECT_EQ(width.Validate(), iValue != 0) << iValue;
      EXPECT_EQ(note.Validate(), iValue == 0) << iValue;
    }
  }
  TavexDataInt count("Nombre", "Count", 3);
  CIntValueCondition isThree(&count, 3, false);
  EXPECT_TRUE(isThree.Validate());
  count.Set(4);
  EXPECT_FALSE(isThree.Validate());
}

TEST(SingleItemConditions, NonNullAndTextLength) {
  TavexDataBool flag("Actif", "On", 0);
  CNonNullCondition on(&flag);
  EXPECT_FALSE(on.Validate());
  // Any value other than 0 counts, not just 1.
  flag.Set(7);
  EXPECT_TRUE(on.Validate());

  TavexDataString name("Nom", "Name", "");
  TavexDataFolder folder("Dossier", "Folder", "");
  CStringLengthCondition named(&name);
  // A folder item is read as a text item too, although the condition is declared for
  // TavexDataString.
  CStringLengthCondition placed(Watch<TavexDataString>(&folder));
  EXPECT_FALSE(named.Validate());
  EXPECT_FALSE(placed.Validate());
  name.Set("   ");  // blanks are text
  folder.Set("C:\\Images");
  EXPECT_TRUE(named.Validate());
  EXPECT_TRUE(placed.Validate());
}

TEST(SingleItemConditions, WithoutOrWithTheWrongItemAnswerFalse) {
  CIntValueCondition value(nullptr, 0, true);
  CNonNullCondition nonNull(nullptr);
  CStringLengthCondition length(nullptr);
  // Started after the constructors, so the three messages are those of Validate, in the order the
  // conditions are asked.
  ConsoleCapture capture;
  EXPECT_FALSE(value.Validate());
  EXPECT_FALSE(nonNull.Validate());
  EXPECT_FALSE(length.Validate());
  EXPECT_EQ(capture.failures(),
            (Lines{"CIntValueCondition : !(lpTavexData)", "CNonNullCondition : !(lpTavexData)",
                   "CStringLengthCondition : !(lpTavexData)"}));

  // An item of another kind behind the pointer is refused, not misread.
  TavexDataString text("Nom", "Name", "abc");
  TavexDataInt number("Nombre", "Count", 1);
  CIntValueCondition onText(Watch<TavexDataInt>(&text), 0, true);
  CStringLengthCondition onNumber(Watch<TavexDataString>(&number));
  // Drops the three messages of the null items; the count of 2 below is then one refusal for each
  // mismatched item.
  capture.clear();
  EXPECT_FALSE(onText.Validate());
  EXPECT_FALSE(onNumber.Validate());
  EXPECT_EQ(capture.failures().size(), 2u);
}

TEST(CombinedConditions, AndStopsAtFirstFalseOrAtFirstTrue) {
  Fixed yes(true), no(false);
  // The And asks yes, gets true and must go on to no; the Or asks no, gets false and must go on to
  // yes. Each is therefore asked twice in all.
  CAndCondition both(&yes, &no);
  COrCondition either(&no, &yes);
  EXPECT_FALSE(both.Validate());
  EXPECT_TRUE(either.Validate());
  EXPECT_EQ(yes.m_iAsked, 2);
  EXPECT_EQ(no.m_iAsked, 2);

  Fixed never(false);
  // The first entry decides here: false ends the And and true ends the Or, so the second is not
  // asked and its counter stays 0.
  CAndCondition stopsEarly(&no, &never);
  COrCondition stopsEarlyToo(&yes, &never);
  EXPECT_FALSE(stopsEarly.Validate());
  EXPECT_TRUE(stopsEarlyToo.Validate());
  EXPECT_EQ(never.m_iAsked, 0);

  // Combinations nest, and one condition may sit in several of them.
  COrCondition nested(&both, &stopsEarlyToo);
  // The first entry, both, answers false, so the Or goes on to stopsEarlyToo, which is true
  // through yes.
  EXPECT_TRUE(nested.Validate());
  EXPECT_TRUE(nested.AddCondition(&no));
  // Two entries from the constructor and the one just added.
  EXPECT_EQ(nested.m_vConditions.size(), 3u);
}

TEST(CombinedConditions, NullConditionsAreLeftOutAndEmptyListsAnswerTheirNeutral) {
  Fixed yes(true);
  ConsoleCapture capture;
  // A null argument is logged and not stored. If it were kept as an entry, the evaluation would
  // reach it after yes and answer false, as the next test shows.
  CAndCondition andOne(&yes, nullptr);
  EXPECT_EQ(capture.failures(), Lines{"CAndCondition : !(lpCCondition)"});
  EXPECT_EQ(andOne.m_vConditions.size(), 1u);
  EXPECT_TRUE(andOne.Validate());
  yes.m_bAnswer = false;
  EXPECT_FALSE(andOne.Validate());

  capture.clear();
  CAndCondition andNone(nullptr, nullptr);
  COrCondition orNone(nullptr, nullptr);
  // AddCondition reports the refusal to its caller as well as logging it. This is the fifth
  // message, after two from each constructor.
  EXPECT_FALSE(orNone.AddCondition(nullptr));
  EXPECT_EQ(capture.failures(),
            (Lines{"CAndCondition : !(lpCCondition)", "CAndCondition : !(lpCCondition)",
                   "COrCondition : !(lpCCondition)", "COrCondition : !(lpCCondition)",
                   "COrCondition : !(lpCCondition)"}));
  // With nothing stored, no entry can be false for the And and none can be true for the Or, so
  // they answer true and false.
  EXPECT_TRUE(andNone.Validate());
  EXPECT_FALSE(orNone.Validate());
}

// Null entries are refused by the constructor and by AddCondition, so the test writes one into the
// list itself. Both kinds of combination then answer false when they reach it, even the And whose
// first entry was true.
TEST(CombinedConditions, NullEntryEndsTheEvaluationWithFalse) {
  Fixed yes(true), no(false);
  struct Case {
    bool bAnd;
    CCondition* lpFirst;
    bool bResult;
    size_t uLogged;  // the null entry is met only when the first does not decide
  } cases[] = {
      {true, &yes, false, 1},
      {true, &no, false, 0},
      {false, &no, false, 1},
      {false, &yes, true, 0},
  };
  for (const Case& c : cases) {
    CAndCondition all(c.lpFirst, &yes);
    COrCondition any(c.lpFirst, &yes);
    // Both combinations are built in each case, but only the one chosen by bAnd is altered and
    // asked.
    std::vector<CCondition*>& list = c.bAnd ? all.m_vConditions : any.m_vConditions;
    list[1] = nullptr;
    ConsoleCapture capture;
    EXPECT_EQ(c.bAnd ? all.Validate() : any.Validate(), c.bResult);
    Lines expected;
    // For {And, yes} the true first entry leads on to the null, giving one message and false. For
    // {Or, yes} the first entry already decides, giving true and no message.
    if (c.uLogged)
      expected.push_back(std::string(c.bAnd ? "CAndCondition" : "COrCondition") +
                         " : !(m_vConditions[i])");
    EXPECT_EQ(capture.failures(), expected);
  }
}

// A profile tree: a name, a resize box, and a list whose rows have a
// width governed by both.
class ConditionTree : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root.Add(new TavexDataString("Nom", "Name", ""), 0);
    m_root.Add(new TavexDataBool("Redimensionner", "Resize", 0), 0);
    m_lpList = new TavexDataList("Profils", "Profiles", "Profil", 0);
    m_root.Add(m_lpList, 0);
    m_lpList->Add(new TavexDataInt("Largeur", "Width", 1024), 0);
    m_lpList->PrepareColumns();
    // The row is copied from the model here, before a test attaches anything, so a condition taken
    // over later reaches the model's Width and not this row's.
    m_lpList->AddModel();
  }
  TavexDataStorage m_root{"Racine", "Root"};
  TavexDataList* m_lpList = nullptr;
};

TEST_F(ConditionTree, TakeOverByCodeGovernsTheDeclaredItem) {
  // The code is written in lower case on purpose: the lookup has to find the item declared as
  // "Name", or the later change of that item would not enable the width.
  CStringLengthCondition named(Watch<TavexDataString>(TavexGetStructure(&m_root, "name")));
  CNonNullCondition resized(Watch<TavexDataBool>(TavexGetStructure(&m_root, "Resize")));
  CAndCondition both(&named, &resized);
  ASSERT_TRUE(both.TakeOver(&m_root, "Width", false));
  // Inverted, so Name is enabled only while Resize is 0. The same object also serves as the second
  // half of both.
  ASSERT_TRUE(resized.TakeOver(&m_root, "Name", true));

  TavexData* lpModelWidth = TavexGetStructure(&m_root, "Width");
  // The two lookups differ inside a list: TavexGetStructure finds the item of the model, TavexGet
  // that of a row. TakeOver by code attaches to the model's.
  TavexData* lpRowWidth = TavexGet(&m_root, "Width");
  ASSERT_NE(lpModelWidth, lpRowWidth);
  EXPECT_EQ(lpModelWidth->GetParent(), m_lpList->GetModel());
  TavexData* lpName = TavexGet(&m_root, "Name");
  // Resize starts at 0, which is enough to make the And false and, through the inversion, Name
  // enabled.
  EXPECT_FALSE(lpModelWidth->Validate());
  EXPECT_TRUE(lpName->Validate());

  static_cast<TavexDataString*>(lpName)->Set("Web");
  // Both halves now hold, so the width becomes enabled, while the inverted use of resized disables
  // Name in the same step.
  TavexSetIntValue(TavexGet(&m_root, "Resize"), 1);
  EXPECT_TRUE(lpModelWidth->Validate());
  EXPECT_FALSE(lpName->Validate());
  // Rows are copies: conditions are not carried into them.
  EXPECT_TRUE(lpRowWidth->Validate());
}

TEST_F(ConditionTree, TakeOverWithoutATargetAttachesNothing) {
  CCondition always;
  ConsoleCapture capture;
  // A code that is not in the tree ends in the same refusal as a null target, with the same
  // message.
  EXPECT_FALSE(always.TakeOver(&m_root, "Missing", false));
  EXPECT_FALSE(always.TakeOver(static_cast<CConditionable*>(nullptr), true));
  EXPECT_EQ(capture.failures(),
            (Lines{"CCondition : !(lpCConditionable)", "CCondition : !(lpCConditionable)"}));
  // The base condition always holds; a second one replaces it with a warning.
  Fixed no(false);
  TavexData* lpName = TavexGet(&m_root, "Name");
  EXPECT_TRUE(always.TakeOver(lpName, false));
  EXPECT_TRUE(lpName->Validate());
  // Leaves only what the replacement writes to be counted.
  capture.clear();
  // Replacing succeeds despite the warning, and from then on the new condition alone decides.
  EXPECT_TRUE(no.TakeOver(lpName, false));
  EXPECT_FALSE(lpName->Validate());
  EXPECT_EQ(capture.lines().size(), 1u);
}

}  // namespace
