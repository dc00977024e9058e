// The conversion's folder walk and links: a link to a folder outside the
// selection and one to its own folder are neither entered nor offered.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LumivoErrorBoxes.h"
#include "LumivoLib.h"
#include "PlatformFiles.h"
#include "TestSupport.h"

namespace {

TEST(CollectFolderFiles, LinksAreNeitherEnteredNorOffered) {
  testsupport::TempDir dir;
  const char s = platform::kPathSeparator;
  const std::string sFolder = dir.file("Photos"), sElsewhere = dir.file("Elsewhere");
  ASSERT_TRUE(testsupport::MakeFolder(sFolder));
  ASSERT_TRUE(testsupport::MakeFolder(sElsewhere));
  ASSERT_TRUE(testsupport::WriteBytes(sFolder + s + "a.jpg", "a"));
  ASSERT_TRUE(testsupport::WriteBytes(sElsewhere + s + "b.jpg", "b"));
  testsupport::SymbolicLink outside(sElsewhere, sFolder + s + "outside");
  // The target "." is resolved from the folder that holds the link, so loop leads back to Photos;
  // a walk that entered it would meet a.jpg again as loop/a.jpg, then loop/loop/a.jpg.
  testsupport::SymbolicLink loop(".", sFolder + s + "loop");
  // Creating symbolic links can need a privilege on Windows, so their absence skips the test.
  if (!outside.made() || !loop.made()) GTEST_SKIP() << "no symbolic links here";
  lumivotest::ErrorBoxes boxes;
  std::vector<String> vFiles;
  EXPECT_EQ(CollectFolderFiles(nullptr, sFolder, vFiles), 1);
  // Comparing the whole list rules out b.jpg reached through outside, a second a.jpg through loop,
  // and the links' own names.
  EXPECT_EQ(vFiles, (std::vector<String>{sFolder + s + "a.jpg"}));
  EXPECT_TRUE(boxes.texts().empty());
  const std::vector<std::string> lines = boxes.console().lines();
  // A skipped link shows no box, only this console line; loop's line is not checked.
  const std::string traced = "LIEN [" + sFolder + s + "outside] non suivi";
  EXPECT_NE(std::find(lines.begin(), lines.end(), traced), lines.end()) << traced;
}

}  // namespace
