// The plan of a rename and replace and the plan applied: what the plan
// lists is what applying does, entry by entry, and what the walk of old
// does; the plan itself changes nothing; names that collide or are no
// names are marked and skipped; entries changed since the plan are left
// alone and reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "RenameJournal.h"
#include "RenamePlan.h"
#include "RenameTestSupport.h"

namespace {

using renametest::RenameTest;
using renametest::Tree;
using renametest::Under;

const std::string kBinary("Photo\0binary", 12);

// Every kind of entry the walk meets: a folder renamed above its entries,
// texts with occurrences in each case, a text without any, a picture (only
// renamed), an empty folder.
const Tree kPhotos = {
    {"Photos/", ""},
    {"Photos/photo.txt", "Photo photo PHOTO"},
    {"Photos/PHOTO.jpg", kBinary},
    {"Photos/readme.txt", "nothing here"},
    {"Photos/Sub/", ""},
    {"Photos/Sub/notes.ini", "photos\r\nPhoto=1"},
    {"Photos/Photo album/", ""},
};

typedef RenameTest RenamePlanTest;

TEST_F(RenamePlanTest, ApplyingDoesWhatThePlanListsAndWhatTheWalkDoes) {
  struct Case {
    const char* lpszFind;
    const char* lpszReplace;
    int eMode;
    long long nNames, nFiles, nOccurrences;
  };
  const Case cases[] = {{"Photo", "Image", REPLACEMODE_KEEPCASE, 4, 2, 5},
                        {"photo", "pic", REPLACEMODE_IGNORECASE, 4, 2, 5},
                        {"Photo", "Image", REPLACEMODE_EXACTCASE, 2, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lpszFind) + " mode " + std::to_string(c.eMode));
    std::filesystem::remove_all(PathOf("walk"));
    std::filesystem::remove_all(PathOf("plan"));
    Make(Under("walk/", kPhotos));
    Make(Under("plan/", kPhotos));
    lumivotest::ErrorBoxes boxes;
    EXPECT_TRUE(
        ReplaceInSelectedPath(PathOf("walk/Photos"), c.lpszFind, c.lpszReplace, c.eMode, false));
    const States before = StatesOf("plan");
    RenamePlan plan;
    ASSERT_TRUE(PlanSelectedPaths({PathOf("plan/Photos")}, c.lpszFind, c.lpszReplace, c.eMode,
                                  false, plan));
    // The plan only reads: every byte, name and date as they were.
    EXPECT_EQ(Read("plan"), Under("plan/", kPhotos));
    EXPECT_EQ(StatesOf("plan"), before);
    EXPECT_EQ(plan.vEntries.size(), kPhotos.size());
    EXPECT_EQ(plan.Names(), c.nNames);
    EXPECT_EQ(plan.Files(), c.nFiles);
    EXPECT_EQ(plan.Occurrences(), c.nOccurrences);
    EXPECT_EQ(plan.Skipped(), 0);

    std::vector<String> vChanged;
    EXPECT_TRUE(ApplyRenamePlan(plan, nullptr, vChanged));
    EXPECT_TRUE(vChanged.empty());
    EXPECT_EQ(Under("", Read("plan"), "plan/"), Under("", Read("walk"), "walk/"));
    // Entry by entry: each is at its planned path, gone from its old one
    // when renamed; a file's bytes changed exactly when occurrences were
    // counted in it.
    for (const RENAMEPLANENTRY& entry : plan.vEntries) {
      const String sAfter = entry.sRoot + entry.FinalName();
      EXPECT_FALSE(platform::PathIsMissing(sAfter.c_str())) << sAfter;
      if (entry.Renames()) {
        EXPECT_TRUE(platform::PathIsMissing((entry.sRoot + entry.sName).c_str())) << sAfter;
      }
      if (entry.eKind == RENAMEKIND_FILE) {
        EXPECT_EQ(platform::StampOfFile(sAfter.c_str()) != entry.stamp, entry.nOccurrences > 0)
            << sAfter;
      }
    }
    EXPECT_TRUE(boxes.texts().empty());
  }
}

// Enough texts to be counted on several threads, in every encoding and
// size the count reads in its own way (a text larger than its first
// piece, where the occurrence comes after it): the plan counts what
// applying replaces, and applying does what the walk does.
TEST_F(RenamePlanTest, ManyTextsAreCountedAsApplyingReplacesThem) {
  auto utf16 = [](const std::string& sAscii) {
    std::string sBytes("\xFF\xFE", 2);
    for (const char c : sAscii) sBytes += std::string{c, '\0'};
    return sBytes;
  };
  const std::string sLong = std::string(70000, 'x') + " Photo \xC3\xA9t\xC3\xA9 photo";
  Tree tree = {{"Photos/", ""}, {"Photos/Sub/", ""}};
  for (int i = 0; i < 48; ++i) {
    const std::string sName = "Photos/" + std::string(i % 2 ? "Sub/" : "") + "Photo " +
                              std::to_string(i) + (i % 7 == 6 ? ".jpg" : ".txt");
    switch (i % 6) {
      case 0:
        tree[sName] = "Photo de vacances, photo \xE9t\xE9";
        break;
      case 1:
        tree[sName] = "\xC3\xA9t\xC3\xA9: Photo, PHOTO";
        break;
      case 2:
        tree[sName] = "\xEF\xBB\xBFphoto \xC3\xA9t\xC3\xA9";
        break;
      case 3:
        tree[sName] = utf16("Photo photo");
        break;
      case 4:
        tree[sName] = sLong;
        break;
      default:
        tree[sName] = "nothing here";
        break;
    }
  }
  struct Case {
    const char* lpszFind;
    const char* lpszReplace;
    int eMode;
  };
  const Case cases[] = {{"Photo", "Image", REPLACEMODE_KEEPCASE},
                        {"\xC3\x89T\xC3\x89", "hiver", REPLACEMODE_IGNORECASE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszFind);
    std::filesystem::remove_all(PathOf("walk"));
    std::filesystem::remove_all(PathOf("plan"));
    Make(Under("walk/", tree));
    Make(Under("plan/", tree));
    lumivotest::ErrorBoxes boxes;
    EXPECT_TRUE(
        ReplaceInSelectedPath(PathOf("walk/Photos"), c.lpszFind, c.lpszReplace, c.eMode, false));
    RenamePlan plan;
    ASSERT_TRUE(PlanSelectedPaths({PathOf("plan/Photos")}, c.lpszFind, c.lpszReplace, c.eMode,
                                  false, plan));
    EXPECT_EQ(Read("plan"), Under("plan/", tree));
    ASSERT_EQ(plan.vEntries.size(), tree.size());
    // Each text's count, worked out from its own words.
    for (const RENAMEPLANENTRY& entry : plan.vEntries) {
      if (entry.eKind != RENAMEKIND_FILE) continue;
      // Its bytes by its name, one in the whole tree.
      std::string sBytes;
      for (const auto& made : tree)
        if (made.first.size() > entry.sName.size() &&
            made.first.compare(made.first.size() - entry.sName.size() - 1, std::string::npos,
                               "/" + entry.sName) == 0)
          sBytes = made.second;
      long long nWanted = 0;
      if (entry.sName.find(".jpg") == std::string::npos && c.eMode == REPLACEMODE_KEEPCASE)
        nWanted = sBytes == "nothing here" ? 0 : sBytes[0] == '\xEF' ? 1 : 2;
      else if (entry.sName.find(".jpg") == std::string::npos)
        nWanted = sBytes == "nothing here" || sBytes[0] == '\xFF' ? 0 : 1;
      EXPECT_EQ(entry.nOccurrences, nWanted) << entry.sName;
    }
    std::vector<String> vChanged;
    EXPECT_TRUE(ApplyRenamePlan(plan, nullptr, vChanged));
    EXPECT_TRUE(vChanged.empty());
    EXPECT_EQ(Under("", Read("plan"), "plan/"), Under("", Read("walk"), "walk/"));
    EXPECT_TRUE(boxes.texts().empty());
  }
}

// A new name an entry holds already, or one a sibling takes first, and a
// new name that is no name: marked in the plan, traced, skipped by
// applying (the rest done, no error box); the text of a file keeping its
// name is still replaced.
TEST_F(RenamePlanTest, CollisionsAndNoNamesAreMarkedAndSkipped) {
  Make({{"Photo.txt", "Photo"},
        {"Image.txt", "kept"},
        {"Photo-1.jpg", kBinary},
        {"Photo/", ""},
        {"Photo/Photo.jpg", kBinary}});
  lumivotest::ErrorBoxes boxes;
  RenamePlan plan;
  ASSERT_TRUE(PlanSelectedPaths({PathOf("Photo.txt"), PathOf("Photo-1.jpg")}, "Photo", "Image",
                                REPLACEMODE_EXACTCASE, false, plan));
  ASSERT_EQ(plan.vEntries.size(), 2u);
  EXPECT_EQ(plan.vEntries[0].eSkip, RENAMESKIP_COLLISION);
  EXPECT_EQ(plan.vEntries[0].nOccurrences, 1);
  EXPECT_EQ(plan.vEntries[1].eSkip, RENAMESKIP_NONE);
  RenamePlan noName;
  ASSERT_TRUE(
      PlanSelectedPaths({PathOf("Photo")}, "Photo", "a/b", REPLACEMODE_EXACTCASE, false, noName));
  ASSERT_EQ(noName.vEntries.size(), 2u);
  EXPECT_EQ(noName.vEntries[0].eSkip, RENAMESKIP_NONAME);
  EXPECT_EQ(noName.vEntries[1].eSkip, RENAMESKIP_NONAME);
  EXPECT_EQ(noName.Skipped(), 2);

  std::vector<String> vChanged;
  EXPECT_TRUE(ApplyRenamePlan(plan, nullptr, vChanged));
  EXPECT_TRUE(ApplyRenamePlan(noName, nullptr, vChanged));
  EXPECT_TRUE(vChanged.empty());
  EXPECT_EQ(Read(), (Tree{{"Photo.txt", "Image"},
                          {"Image.txt", "kept"},
                          {"Image-1.jpg", kBinary},
                          {"Photo/", ""},
                          {"Photo/Photo.jpg", kBinary}}));
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_NE(boxes.console().all().find("APERCU [" + PathOf("Photo.txt") + "]"), std::string::npos);

  // Two entries of one folder given one name: the second is skipped.
  Make({{"xab.jpg", kBinary}, {"x.jabpg", kBinary}});
  RenamePlan twice;
  ASSERT_TRUE(PlanSelectedPaths({PathOf("xab.jpg"), PathOf("x.jabpg")}, "ab", "",
                                REPLACEMODE_EXACTCASE, false, twice));
  ASSERT_EQ(twice.vEntries.size(), 2u);
  EXPECT_EQ(twice.vEntries[0].eSkip, RENAMESKIP_NONE);
  EXPECT_EQ(twice.vEntries[1].eSkip, RENAMESKIP_COLLISION);
  EXPECT_TRUE(ApplyRenamePlan(twice, nullptr, vChanged));
  EXPECT_TRUE(vChanged.empty());
  EXPECT_EQ(Read().count("x.jpg"), 1u);
  EXPECT_EQ(Read().count("x.jabpg"), 1u);
  EXPECT_TRUE(boxes.texts().empty());
}

// An entry edited, replaced by a folder or removed between the plan and
// its application is left as it is now and reported; the others are done.
TEST_F(RenamePlanTest, EntriesChangedSinceThePlanAreLeftAndReported) {
  Make({{"Photos/", ""},
        {"Photos/Photo1.txt", "Photo"},
        {"Photos/Photo2.txt", "Photo"},
        {"Photos/Photo3.txt", "Photo"},
        {"Photos/Photo4.txt", "Photo"},
        {"Photos/Photo album/", ""},
        {"Photos/Photo album/Photo.txt", "Photo"}});
  RenamePlan plan;
  ASSERT_TRUE(
      PlanSelectedPaths({PathOf("Photos")}, "Photo", "Image", REPLACEMODE_KEEPCASE, false, plan));
  ASSERT_TRUE(testsupport::WriteBytes(PathOf("Photos/Photo2.txt"), "Photo, edited"));
  std::filesystem::remove(PathOf("Photos/Photo3.txt"));
  std::filesystem::create_directory(PathOf("Photos/Photo3.txt"));
  std::filesystem::remove(PathOf("Photos/Photo4.txt"));
  std::filesystem::remove_all(PathOf("Photos/Photo album"));
  ASSERT_TRUE(testsupport::WriteBytes(PathOf("Photos/Photo album"), "a file now"));
  // Found by nothing that was planned: left alone.
  ASSERT_TRUE(testsupport::WriteBytes(PathOf("Photos/Photo5.txt"), "Photo"));
  lumivotest::ErrorBoxes boxes;
  std::vector<String> vChanged;
  EXPECT_TRUE(ApplyRenamePlan(plan, nullptr, vChanged));
  std::vector<std::string> vReported(vChanged.begin(), vChanged.end());
  std::sort(vReported.begin(), vReported.end());
  const std::string sImages = PathOf("Images") + platform::kPathSeparator;
  EXPECT_EQ(vReported, (std::vector<std::string>{sImages + "Photo album", sImages + "Photo2.txt",
                                                 sImages + "Photo3.txt", sImages + "Photo4.txt"}));
  EXPECT_EQ(Read(), (Tree{{"Images/", ""},
                          {"Images/Image1.txt", "Image"},
                          {"Images/Photo2.txt", "Photo, edited"},
                          {"Images/Photo3.txt/", ""},
                          {"Images/Photo album", "a file now"},
                          {"Images/Photo5.txt", "Photo"}}));
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_NE(boxes.console().all().find("MODIFIE DEPUIS L'APERCU [" + sImages + "Photo2.txt]"),
            std::string::npos);
}

// A clone's plan lists the copy of every entry; applied, it makes them, as
// the walk of old does, the source only read.
TEST_F(RenamePlanTest, CloneAppliesAsTheWalkDoes) {
  Make(Under("walk/", kPhotos));
  Make(Under("plan/", kPhotos));
  lumivotest::ErrorBoxes boxes;
  EXPECT_TRUE(
      ReplaceInSelectedPath(PathOf("walk/Photos"), "Photo", "Image", REPLACEMODE_KEEPCASE, true));
  RenamePlan plan;
  ASSERT_TRUE(PlanSelectedPaths({PathOf("plan/Photos")}, "Photo", "Image", REPLACEMODE_KEEPCASE,
                                true, plan));
  EXPECT_EQ(Read("plan"), Under("plan/", kPhotos));
  EXPECT_EQ(plan.vEntries.size(), kPhotos.size());
  EXPECT_EQ(plan.KeptBytes(), 0u);
  std::vector<String> vChanged;
  EXPECT_TRUE(ApplyRenamePlan(plan, nullptr, vChanged));
  EXPECT_EQ(Under("", Read("plan"), "plan/"), Under("", Read("walk"), "walk/"));
  EXPECT_TRUE(boxes.texts().empty());

  // Cloned again: every copy is there already, nothing is made.
  RenamePlan again;
  ASSERT_TRUE(PlanSelectedPaths({PathOf("plan/Photos")}, "Photo", "Image", REPLACEMODE_KEEPCASE,
                                true, again));
  ASSERT_EQ(again.vEntries.size(), 1u);
  EXPECT_EQ(again.vEntries[0].eSkip, RENAMESKIP_COLLISION);
}

// What the journal would keep: the bytes of the files rewritten in place,
// and the cap it is weighed against.
TEST_F(RenamePlanTest, TheKeptBytesAreWeighedAgainstTheCap) {
  Make({{"a.txt", std::string(100, 'x') + "Photo"},
        {"b.txt", std::string(50, 'y') + "Photo"},
        {"c.txt", "none"}});
  RenamePlan plan;
  ASSERT_TRUE(PlanSelectedPaths({PathOf("a.txt"), PathOf("b.txt"), PathOf("c.txt")}, "Photo",
                                "Image", REPLACEMODE_KEEPCASE, false, plan));
  EXPECT_EQ(plan.KeptBytes(), 160u);
  EXPECT_TRUE(plan.Undoable(160));
  EXPECT_FALSE(plan.Undoable(159));
  EXPECT_TRUE(plan.Undoable(kRenameJournalCap));
}

}  // namespace
