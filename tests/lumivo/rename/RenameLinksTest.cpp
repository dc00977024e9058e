// Links inside a renamed or cloned tree: a symbolic link to a folder
// outside the selection and one to its own folder. Neither is entered,
// nothing behind them is renamed or rewritten, and the walk ends at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "RenameAndReplace.h"
#include "RenameTestSupport.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using renametest::RenameTest;
using renametest::Tree;

typedef RenameTest RenameLinksTest;

// In a folder of its own: Photos holds a text, a link to Elsewhere (outside
// the selection) and a link to itself (to "."); Elsewhere holds a text.
TEST_F(RenameLinksTest, RenameAndCloneNeverEnterALink) {
  struct Case {
    std::string folder;
    std::function<bool(const String&)> run;
    std::string sLinksAfter;  // the folder that holds the links afterwards
    Tree expected;
    std::string traced;  // the line that says the link was not followed
  } const cases[] = {
      {"rename",
       [](const String& sRoot) {
         return RenameEntry(sRoot, "Photos", "Photo", "Image", REPLACEMODE_KEEPCASE);
       },
       "Images",
       {{"Images/", ""},
        {"Images/image.txt", "Image"},
        {"Images/outside@", ""},
        {"Images/loop@", ""},
        {"Elsewhere/", ""},
        {"Elsewhere/photo.txt", "Photo"}},
       "LIEN [{Images}]+[outside] non suivi"},
      {"clone",
       [](const String& sRoot) {
         return CloneEntry(sRoot, "Photos", sRoot, "Photo", "Image", REPLACEMODE_KEEPCASE);
       },
       "Photos",
       {{"Photos/", ""},
        {"Photos/photo.txt", "Photo"},
        {"Photos/outside@", ""},
        {"Photos/loop@", ""},
        {"Images/", ""},
        {"Images/image.txt", "Image"},
        {"Elsewhere/", ""},
        {"Elsewhere/photo.txt", "Photo"}},
       "LIEN src:'{Photos}' 'outside' non suivi, pas de copie"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string f = c.folder + "/";
    Make({{f, ""},
          {f + "Photos/", ""},
          {f + "Photos/photo.txt", "Photo"},
          {f + "Elsewhere/", ""},
          {f + "Elsewhere/photo.txt", "Photo"}});
    testsupport::SymbolicLink outside(PathOf(f + "Elsewhere"), PathOf(f + "Photos/outside"));
    testsupport::SymbolicLink loop(".", PathOf(f + "Photos/loop"));
    if (!outside.made() || !loop.made()) GTEST_SKIP() << "no symbolic links here";
    lumivotest::ErrorBoxes boxes;
    EXPECT_TRUE(c.run(PathOf(c.folder) + platform::kPathSeparator));
    // Where the links are now: removed there before the folder goes.
    outside.MovedTo(PathOf(f + c.sLinksAfter + "/outside"));
    loop.MovedTo(PathOf(f + c.sLinksAfter + "/loop"));
    Tree expected;
    for (const auto& entry : c.expected) expected[f + entry.first] = entry.second;
    EXPECT_EQ(Read(c.folder), expected);
    EXPECT_TRUE(boxes.texts().empty());
    std::string traced = c.traced;
    const std::string::size_type nOpen = traced.find('{'), nClose = traced.find('}');
    traced.replace(
        nOpen, nClose + 1 - nOpen,
        PathOf(f + traced.substr(nOpen + 1, nClose - nOpen - 1)) + platform::kPathSeparator);
    const std::vector<std::string> lines = boxes.console().lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), traced), lines.end()) << traced;
    // The one text was handled once: the walk did not come round again.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("FICHIER", 0) == 0; }),
              1);
  }
}

#ifndef _WIN32
// A link's own name is replaced, as the file manager renames a link; it
// still points where it did, and what it points to keeps its name and
// bytes. (Wine's move of a link moves what it points to instead.)
TEST_F(RenameLinksTest, ALinkIsRenamedItselfAndStillPointsWhereItDid) {
  Make({{"Photos/", ""}, {"Elsewhere/", ""}, {"Elsewhere/photo.txt", "Photo"}});
  ASSERT_EQ(symlink(PathOf("Elsewhere").c_str(), PathOf("Photos/Photo-folder").c_str()), 0);
  ASSERT_EQ(
      symlink(PathOf("Elsewhere/photo.txt").c_str(), PathOf("Photos/photo-notes.txt").c_str()), 0);
  lumivotest::ErrorBoxes boxes;
  EXPECT_TRUE(RenameEntry(Root(), "Photos", "Photo", "Image", REPLACEMODE_KEEPCASE));
  EXPECT_EQ(Read(), (Tree{{"Images/", ""},
                          {"Images/Image-folder@", ""},
                          {"Images/image-notes.txt@", ""},
                          {"Elsewhere/", ""},
                          {"Elsewhere/photo.txt", "Photo"}}));
  EXPECT_EQ(std::filesystem::read_symlink(PathOf("Images/Image-folder")).string(),
            PathOf("Elsewhere"));
  EXPECT_EQ(std::filesystem::read_symlink(PathOf("Images/image-notes.txt")).string(),
            PathOf("Elsewhere/photo.txt"));
  EXPECT_TRUE(boxes.texts().empty());
}
#endif

TEST_F(RenameLinksTest, OnlyLinksAreLinks) {
  Make({{"Folder/", ""}, {"file.txt", "x"}});
  testsupport::SymbolicLink folder(PathOf("Folder"), PathOf("folder-link"));
  if (!folder.made()) GTEST_SKIP() << "no symbolic links here";
  EXPECT_TRUE(platform::IsLinkOrJunction(PathOf("folder-link").c_str()));
  EXPECT_FALSE(platform::IsLinkOrJunction(PathOf("Folder").c_str()));
  EXPECT_FALSE(platform::IsLinkOrJunction(PathOf("file.txt").c_str()));
  EXPECT_FALSE(platform::IsLinkOrJunction(PathOf("missing").c_str()));
  EXPECT_FALSE(platform::IsLinkOrJunction(nullptr));
#ifndef _WIN32
  // Natively a link to a file, and one to nothing, are links too.
  testsupport::SymbolicLink file(PathOf("file.txt"), PathOf("file-link"));
  testsupport::SymbolicLink dangling(PathOf("missing"), PathOf("dangling"));
  EXPECT_TRUE(platform::IsLinkOrJunction(PathOf("file-link").c_str()));
  EXPECT_TRUE(platform::IsLinkOrJunction(PathOf("dangling").c_str()));
#endif
}

}  // namespace
