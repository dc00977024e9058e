// Choice items: alternatives from a fixed table or from the rows of a list,
// names and checks of values without alternative, and copies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Tavex.h"
#include "TavexDataChoice.h"
#include "TavexDataList.h"
#include "TavexDataText.h"
#include "TavexLang.h"
#include "TestSupport.h"

using testsupport::TempDir;

namespace {

// Shared by several tests, which rely on 0 and 3 having no alternative. The number of entries is
// passed separately, so the 2 given to the constructors must follow any change here.
CHOICELIST g_types[] = {{2, "Texte"}, {5, "Images"}};

TEST(TavexDataChoiceList, ValuesNamesAndChecks) {
  TavexDataChoiceList kind("Type", "ExtensionType", 5, g_types, 2);
  EXPECT_EQ(kind.ToString(), "5");
  EXPECT_EQ(kind.ToUserString(), "Images");
  EXPECT_TRUE(kind.Check());
  EXPECT_EQ(kind.GetChoiceSize(), 2);
  EXPECT_EQ(kind.GetChoiceValue(0), 2);
  EXPECT_EQ(kind.GetChoiceValue(1), 5);
  // GetChoiceValue takes a position but GetChoiceName takes a value: 2 is the value of "Texte", at
  // position 0.
  EXPECT_EQ(kind.GetChoiceName(2), "Texte");

  // Values are stored as given: no alternative is required.
  EXPECT_TRUE(kind.FromString("3"));
  EXPECT_EQ(kind.Get(), 3);
  // Storing 3 succeeded, so Check is the place where a value without alternative shows. Reset then
  // returns to the 5 given at construction.
  EXPECT_FALSE(kind.Check());
  kind.Reset();
  EXPECT_EQ(kind.Get(), 5);

  TavexDataChoiceList unset("Type", "ExtensionType", 0, g_types, 2);
  EXPECT_FALSE(unset.Check());
  EXPECT_EQ(unset.ToUserString(), "TavexDataChoiceList::GetChoiceName() buggy value");
  // The first alternative with a value wins.
  CHOICELIST twice[] = {{1, "Un"}, {1, "Premier"}};
  TavexDataChoiceList first("x", "X", 1, twice, 2);
  EXPECT_EQ(first.ToUserString(), "Un");
}

TEST(TavexDataChoiceList, OddTablesGiveNoAlternativeInsteadOfACrash) {
  testsupport::ConsoleCapture capture;
  // A null table makes the stated count of 3 worthless: the size becomes 0. This is the one
  // construction here that logs; the negative count and the missing name pass silently.
  TavexDataChoiceList noTable("x", "X", 0, nullptr, 3);
  TavexDataChoiceList negative("x", "X", 0, g_types, -1);
  CHOICELIST unnamed[] = {{4, nullptr}};
  TavexDataChoiceList blank("x", "X", 4, unnamed, 1);
  EXPECT_EQ(capture.failures(), std::vector<std::string>{"TavexDataChoice : !(lpChoiceList)"});
  for (TavexDataChoiceList* lpItem : {&noTable, &negative}) {
    EXPECT_EQ(lpItem->GetChoiceSize(), 0);
    EXPECT_FALSE(lpItem->Check());
    EXPECT_EQ(lpItem->GetChoiceValue(0), -1);
  }
  // Check looks at the value alone: 4 is in the table, though its name is null.
  EXPECT_TRUE(blank.Check());
  EXPECT_EQ(blank.ToUserString(), "");
  // With one alternative the only position is 0; 1 and -1 lie on either side of it and both give
  // -1.
  EXPECT_EQ(blank.GetChoiceValue(1), -1);
  EXPECT_EQ(blank.GetChoiceValue(-1), -1);
}

TEST(TavexDataChoiceList, ShownTextsOfBadValuesAreTranslated) {
  TempDir dir;
  const std::string sFile = dir.file("lang.ini");
  ASSERT_TRUE(testsupport::WriteBytes(
      sFile,
      "[LanguageFile]\r\nTavexDataChoiceList::GetChoiceName() buggy value=Bad value\r\n"
      "# Reference Invalide #=# Invalid reference #\r\nImages=Pictures\r\n"));
  // The language file applies to the whole process, not to one item. It is set only after the file
  // was written, so a failed write ends the test with the setting untouched.
  SetUserLanguageFile(sFile);
  TavexDataChoiceList unset("Type", "ExtensionType", 0, g_types, 2);
  TavexDataChoiceList images("Type", "ExtensionType", 5, g_types, 2);
  TavexDataList empty("Profils", "Profiles", "Profil", 0);
  TavexDataReferenceInList nowhere("Profil", "Profile", 0, &empty);
  // The texts are taken while the file is in force and compared after the second
  // SetUserLanguageFile call, since they are translated when asked for, not at construction.
  const String sUnset = unset.ToUserString();
  const String sImages = images.ToUserString();
  const String sNowhere = nowhere.ToUserString();
  SetUserLanguageFile("");
  EXPECT_EQ(sUnset, "Bad value");
  EXPECT_EQ(sImages, "Images");  // alternatives are shown as stored
  EXPECT_EQ(sNowhere, "# Invalid reference #");
}

// The template has no table: it gives a position back as the value and the same name for its
// value.
TEST(TavexDataChoiceTemplate, DescribesOneAlternative) {
  TavexDataChoiceTemplate<TAVEXSUBTYPECHOICELIST> single("x", "X", 9);
  EXPECT_EQ(single.GetChoiceSize(), 1);
  EXPECT_EQ(single.GetChoiceValue(4), 4);
  EXPECT_EQ(single.GetChoiceName(9), "TEMPLATE");
  TavexDataChoiceTemplate<TAVEXSUBTYPECHOICELIST> other("y", "Y", 12);
  // The sign is the opposite of strcmp's custom: called on the item holding 9 against 12 it is 1,
  // and the other way round -1.
  EXPECT_EQ(single.Compare(&other), 1);
  EXPECT_EQ(other.Compare(&single), -1);
}

// Three profiles whose rows carry the identifiers 4, 7 and 9.
class ProfileList : public ::testing::Test {
 protected:
  void SetUp() override {
    m_list.Add(new TavexDataString("Nom", "Name", ""), 0);
    m_list.PrepareColumns();
    // In the list's text form the first number is the count of rows, here 0, and the second the
    // identifier the next row will get, here 4. It must be read before the rows are added.
    ASSERT_TRUE(m_list.FromString("0 4 1 0"));
    for (const char* lpszName : {"Web", "Mail", "Print"}) {
      m_list.AddModel();
      // The row just added is the last one, and the search starts at that row, so it finds the
      // row's own Name.
      auto* lpName = static_cast<TavexDataString*>(
          TavexGetStructure(m_list.GetStorage(m_list.GetNbItems() - 1), "Name"));
      lpName->Set(lpszName);
    }
    // 4, 5, 6 -> 4, 7, 9: identifiers are the rows' text form.
    m_list.GetStorage(1)->FromString("7");
    // The gaps keep identifiers apart from positions: a reference that counted rows from the first
    // identifier would expect 5 and 6.
    m_list.GetStorage(2)->FromString("9");
  }
  TavexDataList m_list{"Profils", "Profiles", "Profil", 0};
};

// A reference stores the identifier of a row, not its position, so removing another row must not
// change what it names.
TEST_F(ProfileList, ReferenceFollowsItsRowThroughDeletions) {
  TavexDataReferenceInList last("Profil", "Profile", 9, &m_list);
  TavexDataReferenceInList middle("Profil", "Profile", 7, &m_list);
  EXPECT_EQ(last.GetChoiceSize(), 3);
  EXPECT_EQ(last.GetChoiceValue(1), 7);
  EXPECT_EQ(last.GetChoiceValue(3), -1);
  EXPECT_EQ(last.GetChoiceName(9), "Print");
  EXPECT_EQ(last.ToString(), "9");
  EXPECT_TRUE(middle.Check());

  // Removes the row with identifier 7. "Print" moves from position 2 to 1 but keeps 9, so last
  // still finds it, while middle holds an identifier that no row has.
  ASSERT_TRUE(m_list.DeleteItem(1));
  EXPECT_EQ(last.GetChoiceSize(), 2);
  EXPECT_EQ(last.ToUserString(), "Print");
  EXPECT_EQ(last.GetChoiceValue(1), 9);
  EXPECT_TRUE(last.Check());
  EXPECT_FALSE(middle.Check());
  EXPECT_EQ(middle.ToUserString(), "# Reference Invalide #");
}

TEST_F(ProfileList, CopiesKeepTheirAlternatives) {
  TavexDataReferenceInList reference("Profil", "Profile", 4, &m_list);
  reference.Set(7);
  // Clone hands over a new object that the caller must delete; the cast below checks that it kept
  // its class.
  std::unique_ptr<TavexData> lpCopy(reference.Clone());
  auto* lpReference = dynamic_cast<TavexDataReferenceInList*>(lpCopy.get());
  ASSERT_NE(lpReference, nullptr);
  EXPECT_EQ(lpReference->GetList(), &m_list);  // the very list, not a copy
  EXPECT_EQ(lpReference->ToUserString(), "Mail");
  lpReference->Reset();
  // The copy resets to 7, the value held when it was copied, not to the 4 its source was
  // constructed with.
  EXPECT_EQ(lpReference->Get(), 7);

  TavexDataChoiceList kind("Type", "ExtensionType", 2, g_types, 2);
  kind.Set(5);
  std::unique_ptr<TavexData> lpKindCopy(kind.Clone());
  auto* lpKind = dynamic_cast<TavexDataChoiceList*>(lpKindCopy.get());
  ASSERT_NE(lpKind, nullptr);
  // The size and the names show that the copy took over the table along with the value.
  EXPECT_EQ(lpKind->GetChoiceSize(), 2);
  EXPECT_EQ(lpKind->GetChoiceName(2), "Texte");
  EXPECT_EQ(lpKind->ToUserString(), "Images");
  EXPECT_EQ(lpKind->GetCode(), "ExtensionType");
}

TEST(TavexDataReferenceInList, EmptyOrMissingListHasNoValidValue) {
  TavexDataList empty("Profils", "Profiles", "Profil", 0);
  TavexDataReferenceInList reference("Profil", "Profile", 0, &empty);
  EXPECT_EQ(reference.GetChoiceSize(), 0);
  // With no rows even position 0 is outside, and the value 0 is not valid by default.
  EXPECT_EQ(reference.GetChoiceValue(0), -1);
  EXPECT_FALSE(reference.Check());
  EXPECT_EQ(reference.ToUserString(), "# Reference Invalide #");

  // Started before the constructor, so the two messages counted at the end are the total for
  // building the item and asking it three questions.
  testsupport::ConsoleCapture capture;
  TavexDataReferenceInList detached("Profil", "Profile", 0, nullptr);
  EXPECT_EQ(detached.GetChoiceSize(), 0);
  EXPECT_FALSE(detached.Check());
  EXPECT_EQ(detached.ToUserString(), "# Reference Invalide #");
  EXPECT_EQ(capture.failures().size(), 2u);
}

}  // namespace
