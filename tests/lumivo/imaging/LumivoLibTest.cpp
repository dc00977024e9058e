// The type of a path: folders from the file system, files from the first
// TypesList row whose patterns match the whole path; the type shared by a
// selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumivoLib.h"
#include "LumivoSettingsFixture.h"
#include "TestSupport.h"

using lumivotest::PluginSettings;
using lumivotest::SetTypes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// Files and folders of a temporary folder to classify.
class FileTypes : public PluginSettings {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitWith(""));
    for (const char* lpszFile : {"photo.jpg", "PHOTO.JPG", "scan.Jpeg", "notes.txt",
                                 "notes.txt.bak", "sans extension", "archive.jpg.zip"})
      ASSERT_TRUE(WriteBytes(m_files.file(lpszFile), "x"));
    ASSERT_TRUE(testsupport::MakeFolder(m_files.file("album.jpg")));
    ASSERT_TRUE(testsupport::MakeFolder(m_files.file("photos")));
    ASSERT_TRUE(WriteBytes(m_files.file("photos") + "/brut.dat", "x"));
  }
  std::string Path(const char* lpszName) const { return m_files.file(lpszName); }
  int Type(const char* lpszName) const { return GetFileType(Path(lpszName).c_str()); }

  TempDir m_files;
};

TEST_F(FileTypes, FirstMatchingRowWinsOnTheWholePath) {
  SetTypes({{"*.jpg;*.jpeg", "5"},
            {"*.txt", "2"},
            {"*.jpg", "2"},       // never reached for a .jpg
            {"*photos?b*", "5"},  // a folder's name in the pattern
            {"*.raw", "7"}});
  struct Case {
    const char* lpszName;
    int iType;
  };
  const Case cases[] = {
      {"photo.jpg", 5},     {"PHOTO.JPG", 5},       {"scan.Jpeg", 5},       {"notes.txt", 2},
      {"notes.txt.bak", 0}, {"sans extension", 0},  {"archive.jpg.zip", 0}, {"album.jpg", 1},
      {"photos", 1},        {"photos/brut.dat", 5}, {"absent.jpg", 0},      {"absent", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Type(c.lpszName), c.iType) << c.lpszName;
  // (The system has a GetFileType of its own, for handles.)
  EXPECT_EQ(GetFileType(static_cast<const char*>(nullptr)), 0);
}

TEST_F(FileTypes, EmptyTableTypesFoldersOnly) {
  SetTypes({});
  EXPECT_EQ(Type("photo.jpg"), 0);
  EXPECT_EQ(Type("notes.txt"), 0);
  EXPECT_EQ(Type("album.jpg"), 1);
}

// A path whose attributes cannot be read is no folder and no file of a type,
// whatever the rows say.
TEST_F(FileTypes, VanishedPathHasNoType) {
  SetTypes({{"*", "5"}});
  EXPECT_EQ(Type("photo.jpg"), 5);
  EXPECT_EQ(Type("disparu.jpg"), 0);
  EXPECT_EQ(GetFileType((Path("absent") + "/photo.jpg").c_str()), 0);
  EXPECT_EQ(GetFileType(""), 0);
}

// Empty patterns, a lone ';' or blanks match no file; the rows after them
// still do.
TEST_F(FileTypes, EmptyPatternsMatchNothing) {
  SetTypes({{"", "5"}, {";", "5"}, {" ", "5"}, {";;", "5"}, {"*.txt", "2"}});
  EXPECT_EQ(Type("photo.jpg"), 0);
  EXPECT_EQ(Type("sans extension"), 0);
  EXPECT_EQ(Type("notes.txt"), 2);
}

TEST_F(FileTypes, SelectionHasTheTypeAllItsPathsShare) {
  SetTypes({{"*.jpg;*.jpeg", "5"}, {"*.txt", "2"}});
  struct Case {
    std::vector<const char*> names;
    int iType;
  };
  const Case cases[] = {
      {{}, 0},
      {{"photo.jpg"}, 5},
      {{"photo.jpg", "scan.Jpeg", "PHOTO.JPG"}, 5},
      {{"album.jpg", "photos"}, 1},
      {{"notes.txt", "notes.txt"}, 2},
      {{"photo.jpg", "notes.txt"}, 0},
      {{"album.jpg", "photo.jpg"}, 0},
      {{"photo.jpg", "album.jpg"}, 0},
      {{"sans extension", "sans extension"}, 0},
      {{"photo.jpg", "absent.jpg"}, 0},
      {{"absent", "absent"}, 0},
  };
  for (const Case& c : cases) {
    std::vector<String> paths;
    std::string sNames;
    for (const char* lpszName : c.names) {
      paths.push_back(Path(lpszName));
      sNames += std::string(lpszName) + ",";
    }
    EXPECT_EQ(GetSelectionType(paths), c.iType) << sNames;
  }
}

// Without trees (a failed start) the table is empty: folders only.
TEST_F(FileTypes, WithoutTreesFoldersOnly) {
  SetTypes({{"*.jpg", "5"}});
  StorageExit();
  EXPECT_EQ(Type("photo.jpg"), 0);
  EXPECT_EQ(Type("album.jpg"), 1);
  EXPECT_EQ(GetSelectionType({Path("photo.jpg")}), 0);
}

}  // namespace
