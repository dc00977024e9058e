#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TavexProfile.h"
#include "TestSupport.h"

using testsupport::ConsoleCapture;
using testsupport::MakeReadOnly;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// The names in a folder, so that a test sees any temporary file left.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    names.push_back(entry.path().filename().string());
  return names;
}

const char kOld[] = "[A]\r\n k = old \r\n";

}  // namespace

TEST(TavexProfileSave, FailedSaveLeavesTheOldFile) {
  struct Case {
    const char* name;
    bool readOnly;
  };
  for (const Case& c : {Case{"writable target", false}, Case{"read-only target", true}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("a.ini");
    ASSERT_TRUE(WriteBytes(path, kOld));
    TavexProfileFile profile;
    ASSERT_TRUE(profile.Load(path.c_str()));
    ASSERT_TRUE(profile.SetString("A", "k", "new"));
    if (c.readOnly) MakeReadOnly(path);
    EXPECT_EQ(profile.Save(), !c.readOnly);
    EXPECT_EQ(profile.IsModified(), c.readOnly);  // still to be written
    std::string bytes;
    ASSERT_TRUE(ReadBytes(path, bytes));
    EXPECT_EQ(bytes, c.readOnly ? std::string(kOld) : std::string("[A]\r\nk=new\r\n"));
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.ini"});
    if (c.readOnly) {
      EXPECT_FALSE(TavexProfileFile::WriteString(path.c_str(), "A", "k", "new"));
      EXPECT_FALSE(TavexProfileFile::SaveTextAtomically(path.c_str(), "x", 1));
      ASSERT_TRUE(ReadBytes(path, bytes));
      EXPECT_EQ(bytes, kOld);
      EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.ini"});
    }
  }
}

TEST(TavexProfileSave, MissingFolderIsNotCreated) {
  TempDir dir;
  const std::string path = dir.file("no-folder") + "/a.ini";
  TavexProfileFile profile;
  ASSERT_TRUE(profile.Load(path.c_str()));
  EXPECT_EQ(profile.GetLoadStatus(), TavexProfileFile::LOAD_MISSING);
  ASSERT_TRUE(profile.SetString("A", "k", "v"));
  EXPECT_FALSE(profile.Save());
  EXPECT_FALSE(TavexProfileFile::WriteString(path.c_str(), "A", "k", "v"));
  EXPECT_TRUE(FolderEntries(dir.path()).empty());
}

TEST(TavexProfileSave, FolderAsTargetIsRefused) {
  TempDir dir;
  const std::string folder = dir.file("sub");
  std::filesystem::create_directory(folder);
  TavexProfileFile profile;
  EXPECT_FALSE(profile.Load(folder.c_str()));
  ASSERT_TRUE(profile.SetString("A", "k", "v"));
  {
    ConsoleCapture capture;
    EXPECT_FALSE(profile.Save());  // what could not be read is not replaced
    EXPECT_EQ(capture.lines().size(), 1u);
  }
  EXPECT_FALSE(profile.SaveAs(folder.c_str()));
  EXPECT_FALSE(TavexProfileFile::WriteString(folder.c_str(), "A", "k", "v"));
  EXPECT_FALSE(TavexProfileFile::SaveTextAtomically(folder.c_str(), "x", 1));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"sub"});
  EXPECT_TRUE(FolderEntries(folder).empty());
}

TEST(TavexProfileSave, PreparedTextReplacesTheFile) {
  TempDir dir;
  const std::string path = dir.file("a.ini");
  ASSERT_TRUE(WriteBytes(path, std::string(5000, 'o')));
  const std::string text("[@]\r\nRoot=-1\r\n\0tail", 19);
  EXPECT_TRUE(TavexProfileFile::SaveTextAtomically(path.c_str(), text.data(), text.size()));
  std::string bytes;
  ASSERT_TRUE(ReadBytes(path, bytes));
  EXPECT_EQ(bytes, text);
  EXPECT_TRUE(TavexProfileFile::SaveTextAtomically(path.c_str(), nullptr, 0));
  ASSERT_TRUE(ReadBytes(path, bytes));
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.ini"});
}

TEST(TavexProfileSave, NewFileKeepsTheOldOnesAttributes) {
  TempDir dir;
  const std::string path = dir.file("a.ini");
  ASSERT_TRUE(WriteBytes(path, kOld));
#ifdef _WIN32
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
#else
  ASSERT_EQ(chmod(path.c_str(), 0604), 0);
#endif
  ASSERT_TRUE(TavexProfileFile::WriteString(path.c_str(), "A", "k", "new"));
#ifdef _WIN32
  EXPECT_TRUE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN);
#else
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
#endif
}

// A folder that lets the file be changed but takes no new file: the file is
// rewritten where it stands (longer and shorter), and nothing is added.
TEST(TavexProfileSave, FolderRefusingNewFilesGetsTheFileRewrittenInPlace) {
  TempDir dir;
  const std::string path = dir.file("a.ini");
  ASSERT_TRUE(WriteBytes(path, kOld));
  testsupport::FolderRefusingNewFiles locked(dir.path());
  if (!locked.active()) GTEST_SKIP() << "no folder can refuse new files here";
  TavexProfileFile profile;
  ASSERT_TRUE(profile.Load(path.c_str()));
  ASSERT_TRUE(profile.SetString("A", "k", std::string(300, 'n').c_str()));
  EXPECT_TRUE(profile.Save());
  EXPECT_EQ(testsupport::FileBytes(path), "[A]\r\nk=" + std::string(300, 'n') + "\r\n");
  EXPECT_TRUE(TavexProfileFile::WriteString(path.c_str(), "A", "k", "v"));
  EXPECT_EQ(testsupport::FileBytes(path), "[A]\r\nk=v\r\n");
  EXPECT_TRUE(TavexProfileFile::SaveTextAtomically(path.c_str(), "x", 1));
  EXPECT_EQ(testsupport::FileBytes(path), "x");
  // A file that is not there cannot be made.
  EXPECT_FALSE(TavexProfileFile::SaveTextAtomically(dir.file("b.ini").c_str(), "x", 1));
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.ini"});
}

#ifdef _WIN32
// The replaced file keeps what belongs to it rather than to its bytes: its
// attributes and its other streams (Wine keeps no streams: there such a
// name is a file of its own, which must survive as well). A relative path
// is replaced as a full one.
TEST(TavexProfileSave, ReplacedFileKeepsItsAttributesAndStreams) {
  TempDir dir;
  const std::string path = dir.file("a.ini");
  ASSERT_TRUE(WriteBytes(path, kOld));
  ASSERT_TRUE(WriteBytes(path + ":extra", "stream"));
  const DWORD dwKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), dwKept));
  char szCurrent[MAX_PATH];
  ASSERT_TRUE(GetCurrentDirectoryA(MAX_PATH, szCurrent));
  ASSERT_TRUE(SetCurrentDirectoryA(dir.path().c_str()));
  const bool bSaved = TavexProfileFile::WriteString("a.ini", "A", "k", "new");
  SetCurrentDirectoryA(szCurrent);
  EXPECT_TRUE(bSaved);
  EXPECT_EQ(testsupport::FileBytes(path), "[A]\r\nk=new\r\n");
  EXPECT_EQ(GetFileAttributesA(path.c_str()) & dwKept, dwKept);
  EXPECT_EQ(testsupport::FileBytes(path + ":extra"), "stream");
}
#endif

#ifdef _WIN32
// A reader that shares writing but not deletion keeps the file from being
// replaced, not from being written: the file is rewritten in place.
TEST(TavexProfileSave, FileOpenByAnotherReaderIsWrittenInPlace) {
  TempDir dir;
  const std::string path = dir.file("a.ini");
  ASSERT_TRUE(WriteBytes(path, kOld));
  HANDLE hReader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(hReader, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(TavexProfileFile::WriteString(path.c_str(), "A", "k", "new"));
  CloseHandle(hReader);
  EXPECT_EQ(testsupport::FileBytes(path), "[A]\r\nk=new\r\n");
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.ini"});
}
#endif

TEST(TavexProfileSave, APathInTheCodePageNamesTheSameFileAsItsUtf8Form) {
  // Programs linking the library pass paths in the code page, the plug-in
  // in UTF-8: both name the file "caf\u00E9.ini".
  TempDir dir;
  // Joined by hand: a path object would read the name in the code page.
  const std::string utf8 = dir.path() + "/caf\xC3\xA9.ini", page = dir.path() + "/caf\xE9.ini";
  ASSERT_TRUE(TavexProfileFile::SaveTextAtomically(utf8.c_str(), kOld, sizeof kOld - 1));
  char value[16] = "";
  for (const std::string& path : {utf8, page}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(TavexProfileFile::ReadString(path.c_str(), "A", "k", "none", value, sizeof value),
              3u);
    EXPECT_STREQ(value, "old");
  }
  ASSERT_TRUE(TavexProfileFile::WriteString(page.c_str(), "A", "k", "new"));
  EXPECT_EQ(TavexProfileFile::ReadString(utf8.c_str(), "A", "k", "none", value, sizeof value), 3u);
  EXPECT_STREQ(value, "new");
  EXPECT_EQ(FolderEntries(dir.path()).size(), 1u);
}
