// The journal of a change and its undo: the tree back as it was (names,
// bytes, attributes and dates of the rewritten files), entries changed
// since left and reported, a clone's copies removed, the journal gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "RenameJournal.h"
#include "RenamePlan.h"
#include "RenameTestSupport.h"

namespace {

using renametest::RenameTest;
using renametest::Tree;

const std::string kBinary("Photo\0binary", 12);

const Tree kPhotos = {
    {"Photos/", ""},
    {"Photos/photo.txt", "Photo photo PHOTO"},
    {"Photos/locked.txt", "a read-only Photo"},
    {"Photos/PHOTO.jpg", kBinary},
    {"Photos/readme.txt", "nothing here"},
    {"Photos/Photo album/", ""},
    {"Photos/Photo album/Photo.ini", "Photo=1\r\nphoto=2"},
    {"Photos/Photo album/Deeper Photo/", ""},
    {"Photos/Photo album/Deeper Photo/Photo.txt", std::string(300000, 'p') + "Photo"},
};

class RenameJournalTest : public RenameTest {
 protected:
  // Plans and applies the change with a journal; false when it failed.
  bool Change(const std::vector<String>& vPaths, bool bCopy) {
    RenamePlan plan;
    if (!PlanSelectedPaths(vPaths, "Photo", "Image", REPLACEMODE_KEEPCASE, bCopy, plan))
      return false;
    RenameJournal journal(Journal());
    if (!journal.Begin(bCopy)) return false;
    std::vector<String> vChanged;
    if (!ApplyRenamePlan(plan, &journal, vChanged) || !vChanged.empty()) return false;
    return journal.Commit();
  }
  String Journal() const { return m_journal.path() + platform::kPathSeparator + "undo"; }
  std::vector<std::string> Undo() {
    std::vector<String> vLeft;
    EXPECT_TRUE(UndoRenameJournal(Journal(), vLeft));
    std::vector<std::string> vSorted(vLeft.begin(), vLeft.end());
    std::sort(vSorted.begin(), vSorted.end());
    return vSorted;
  }

  testsupport::TempDir m_journal;
};

TEST_F(RenameJournalTest, UndoPutsTheTreeBackExactly) {
  Make(kPhotos);
  // Dates a second apart from what a rewrite would give them.
  for (const auto& entry : kPhotos)
    if (entry.first.back() != '/')
      std::filesystem::last_write_time(
          PathOf(entry.first),
          std::filesystem::last_write_time(PathOf(entry.first)) - std::chrono::hours(50));
  testsupport::MakeReadOnly(PathOf("Photos/locked.txt"));
  const States before = StatesOf();
  ASSERT_TRUE(Change({PathOf("Photos")}, false));
  ASSERT_NE(Read(), kPhotos);

  RENAMEJOURNALINFO info;
  ASSERT_TRUE(ReadRenameJournal(Journal(), info));
  EXPECT_FALSE(info.bClone);
  // Seven names and four rewritten texts.
  EXPECT_EQ(info.nChanges, 11);
  EXPECT_EQ(info.sDate.size(), 16u) << info.sDate;

  lumivotest::ErrorBoxes boxes;
  EXPECT_EQ(Undo(), std::vector<std::string>());
  EXPECT_EQ(Read(), kPhotos);
  EXPECT_EQ(StatesOf(), before);
  EXPECT_TRUE(platform::PathIsMissing(Journal().c_str()));
  EXPECT_FALSE(ReadRenameJournal(Journal(), info));
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_NE(boxes.console().all().find("ANNULATION : contenu de ["), std::string::npos);
}

// A file edited since the change, and a renamed entry moved away, are
// left as they are and reported; the rest goes back.
TEST_F(RenameJournalTest, EntriesChangedSinceAreLeftAndReported) {
  Make(kPhotos);
  ASSERT_TRUE(Change({PathOf("Photos")}, false));
  const std::string sEdited = "Images/image.txt";
  ASSERT_TRUE(testsupport::WriteBytes(PathOf(sEdited), "Image, edited since"));
  std::filesystem::rename(PathOf("Images/IMAGE.jpg"), PathOf("Images/moved.jpg"));
  EXPECT_EQ(Undo(), (std::vector<std::string>{PathOf("Images/IMAGE.jpg"), PathOf(sEdited)}));
  Tree expected = kPhotos;
  expected.erase("Photos/photo.txt");
  expected.erase("Photos/PHOTO.jpg");
  expected["Photos/image.txt"] = "Image, edited since";
  expected["Photos/moved.jpg"] = kBinary;
  EXPECT_EQ(Read(), expected);
  EXPECT_TRUE(platform::PathIsMissing(Journal().c_str()));
}

// A name given another letter case only comes back too.
TEST_F(RenameJournalTest, ANameOfAnotherCaseComesBack) {
  Make({{"photo.jpg", kBinary}});
  RenamePlan plan;
  ASSERT_TRUE(PlanSelectedPaths({PathOf("photo.jpg")}, "photo", "Photo", REPLACEMODE_EXACTCASE,
                                false, plan));
  RenameJournal journal(Journal());
  ASSERT_TRUE(journal.Begin(false));
  std::vector<String> vChanged;
  ASSERT_TRUE(ApplyRenamePlan(plan, &journal, vChanged));
  ASSERT_TRUE(journal.Commit());
  // (Wine keeps the letter case a file had: only the undo is looked at.)
  EXPECT_EQ(Undo(), std::vector<std::string>());
  EXPECT_EQ(Read(), (Tree{{"photo.jpg", kBinary}}));
}

// The next change replaces the journal: the undo takes back that one only.
TEST_F(RenameJournalTest, TheNextChangeReplacesTheJournal) {
  Make({{"Photo1.txt", "Photo"}, {"Photo2.txt", "Photo"}});
  ASSERT_TRUE(Change({PathOf("Photo1.txt")}, false));
  ASSERT_TRUE(Change({PathOf("Photo2.txt")}, false));
  EXPECT_EQ(Undo(), std::vector<std::string>());
  EXPECT_EQ(Read(), (Tree{{"Image1.txt", "Image"}, {"Photo2.txt", "Photo"}}));
}

// A clone's undo removes the copies it made that are unchanged; an edited
// copy, and a folder something was put in since, stay and are reported;
// the source is never touched.
TEST_F(RenameJournalTest, ACloneUndoRemovesOnlyItsUnchangedCopies) {
  Make(kPhotos);
  ASSERT_TRUE(Change({PathOf("Photos")}, true));
  RENAMEJOURNALINFO info;
  ASSERT_TRUE(ReadRenameJournal(Journal(), info));
  EXPECT_TRUE(info.bClone);
  EXPECT_EQ(info.nChanges, static_cast<long long>(kPhotos.size()));
  ASSERT_TRUE(testsupport::WriteBytes(PathOf("Images/image.txt"), "edited copy"));
  ASSERT_TRUE(testsupport::WriteBytes(PathOf("Images/Image album/mine.txt"), "new"));
  EXPECT_EQ(Undo(), (std::vector<std::string>{PathOf("Images"), PathOf("Images/Image album"),
                                              PathOf("Images/image.txt")}));
  Tree expected = kPhotos;
  expected["Images/"] = "";
  expected["Images/image.txt"] = "edited copy";
  expected["Images/Image album/"] = "";
  expected["Images/Image album/mine.txt"] = "new";
  EXPECT_EQ(Read(), expected);
}

}  // namespace
