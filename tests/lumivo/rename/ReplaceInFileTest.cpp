// Replacement in a file's contents: text files only, every byte kept,
// written whole or not at all.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "RenameAndReplace.h"
#include "RenameTestSupport.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using renametest::RenameTest;
using testsupport::Logged;

typedef RenameTest ReplaceInFileTest;

TEST_F(ReplaceInFileTest, ReplacesInTextFilesOnlyKeepingEveryOtherByte) {
  const std::string utf16("\xFF\xFEP\0h\0o\0t\0o\0", 12);
  const std::string utf16Replaced("\xFF\xFEI\0m\0a\0g\0e\0", 12);
  struct Case {
    const char* name;
    std::string before, after;
  } const cases[] = {
      {"notes.txt", "Photo photo PHOTO pHOTO\r\n", "Image image IMAGE pHOTO\r\n"},
      {"zero.ini", std::string("Photo\0photo\0\0end", 17), std::string("Image\0image\0\0end", 17)},
      {"wide.txt", utf16, utf16Replaced},  // in its own encoding
      {"empty.txt", "", ""},
      {"picture.jpg", "Photo photo", "Photo photo"},  // not a text: not opened
      {"OTHER.TXT", "photo", "image"},                // patterns ignore case
  };
  for (const Case& c : cases) ASSERT_TRUE(testsupport::WriteBytes(PathOf(c.name), c.before));
  for (const Case& c : cases) {
    EXPECT_TRUE(ReplaceInFile(PathOf(c.name), "Photo", "Image", REPLACEMODE_KEEPCASE)) << c.name;
    EXPECT_EQ(testsupport::FileBytes(PathOf(c.name)), c.after) << c.name;
  }
}

// A text larger than the pieces it is read in (a megabyte) and than the
// step of the flushes made while it is written (eight): occurrences across
// every piece boundary, each form of the keep-case mode, and the same
// result as the replacement of the whole text in memory.
TEST_F(ReplaceInFileTest, ALargeTextGivesWhatTheWholeTextGives) {
  const std::size_t kPiece = std::size_t(1) << 20;
  std::string text;
  text.reserve(20 * kPiece);
  const char* const kForms[] = {"Photo", "photo", "PHOTO", "pHoTo"};
  for (unsigned i = 0; text.size() < 20 * kPiece; ++i) {
    text += "une ph";
    text += std::string(i % 7, 'o');
    text += kForms[i % 4];
    text += i % 5 ? " " : "\r\n";
  }
  // Across the boundaries, starting at each byte before it.
  for (std::size_t k = 1; k <= 5; ++k) text.replace(k * kPiece - k, 5, kForms[k % 3]);
  const std::string file = PathOf("large.txt");
  ASSERT_TRUE(testsupport::WriteBytes(file, text));
  for (int eMode : {REPLACEMODE_KEEPCASE, REPLACEMODE_IGNORECASE, REPLACEMODE_EXACTCASE}) {
    String sExpected = text;
    ASSERT_TRUE(ReplaceInString(sExpected, "Photo", "Images", eMode));
    ASSERT_TRUE(testsupport::WriteBytes(file, text));
    EXPECT_TRUE(ReplaceInFile(file, "Photo", "Images", eMode));
    EXPECT_TRUE(testsupport::FileBytes(file) == sExpected) << "mode " << eMode;
  }
  EXPECT_EQ(Read(), (renametest::Tree{{"large.txt", testsupport::FileBytes(file)}}));
}

// A file others hold open for reading and writing but not for deletion
// cannot be replaced by a new one (Windows), as a file in a folder that
// takes no new file (elsewhere, as root): it is rewritten where it stands.
TEST_F(ReplaceInFileTest, AFileThatCannotBeReplacedButWrittenIsRewrittenInPlace) {
  const std::string file = PathOf("shared.txt");
  ASSERT_TRUE(testsupport::WriteBytes(file, "Photo photo PHOTO"));
#ifdef _WIN32
  HANDLE hHeld = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(ReplaceInFile(file, "Photo", "Image", REPLACEMODE_KEEPCASE));
  CloseHandle(hHeld);
#else
  {
    testsupport::FolderRefusingNewFiles locked(m_dir.path());
    if (!locked.active()) GTEST_SKIP() << "no folder can refuse new files here";
    EXPECT_TRUE(ReplaceInFile(file, "Photo", "Image", REPLACEMODE_KEEPCASE));
  }
#endif
  EXPECT_EQ(Read(), (renametest::Tree{{"shared.txt", "Image image IMAGE"}}));
}

// A text in which the search text does not occur is not opened for
// writing: its bytes, its date, its read-only attribute and its second
// name (a hard link) stay, and nothing is left beside it.
TEST_F(ReplaceInFileTest, ATextFileWithoutHitIsLeftUntouched) {
  struct Case {
    const char* name;
    std::string find;
    int eMode;
    bool bReadOnly;
  } const cases[] = {
      {"keep.txt", "Photo", REPLACEMODE_KEEPCASE, false},
      {"ignore.txt", "Photo", REPLACEMODE_IGNORECASE, false},
      {"exact.txt", "photo", REPLACEMODE_EXACTCASE, true},  // "Photo" is not "photo"
      {"empty-search.txt", "", REPLACEMODE_KEEPCASE, false},
      {"no-mode.txt", "Photo", 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = PathOf(c.name), second = PathOf(std::string("second-") + c.name);
    ASSERT_TRUE(
        testsupport::WriteBytes(file, c.eMode == REPLACEMODE_EXACTCASE ? "Photo" : "Image"));
    std::filesystem::create_hard_link(file, second);
    const auto old = std::filesystem::last_write_time(file) - std::chrono::hours(24);
    std::filesystem::last_write_time(file, old);
    if (c.bReadOnly) testsupport::MakeReadOnly(file);
    lumivotest::ErrorBoxes boxes;
    EXPECT_TRUE(ReplaceInFile(file, c.find, "Image", c.eMode));
    EXPECT_EQ(std::filesystem::last_write_time(file), old);
    EXPECT_EQ(static_cast<bool>(platform::FileAttributes(file.c_str()) &
                                platform::kFileAttributeReadOnly),
              c.bReadOnly);
    EXPECT_TRUE(boxes.texts().empty());
    // Still one file under two names: a byte added through one shows
    // through the other.
    if (c.bReadOnly) platform::ChangeFileAttributes(file.c_str(), platform::kFileAttributeNormal);
    { std::ofstream(second, std::ios::binary | std::ios::app) << "!"; }
    EXPECT_EQ(testsupport::FileBytes(file), testsupport::FileBytes(second));
    EXPECT_EQ(testsupport::FileBytes(file).back(), '!');
  }
  EXPECT_EQ(Read().size(), 2 * (sizeof cases / sizeof cases[0]));
  // An image is never opened, so not even its absence matters.
  EXPECT_TRUE(ReplaceInFile(PathOf("gone.jpg"), "Photo", "Image", REPLACEMODE_EXACTCASE));
}

TEST_F(ReplaceInFileTest, AReadOnlyFileIsReplacedAndLeftWritable) {
  const std::string file = PathOf("locked.txt");
  ASSERT_TRUE(testsupport::WriteBytes(file, "Photo"));
  testsupport::MakeReadOnly(file);
  ASSERT_TRUE(platform::FileAttributes(file.c_str()) & platform::kFileAttributeReadOnly);
  EXPECT_TRUE(ReplaceInFile(file, "Photo", "Image", REPLACEMODE_KEEPCASE));
  EXPECT_EQ(testsupport::FileBytes(file), "Image");
  EXPECT_FALSE(platform::FileAttributes(file.c_str()) & platform::kFileAttributeReadOnly);
}

TEST_F(ReplaceInFileTest, AnUnreadableFileIsShownAndLeftAlone) {
  lumivotest::ErrorBoxes boxes;
  // A text that cannot be opened: held by another program without sharing
  // (Windows), a pipe (elsewhere).
  const std::string held = PathOf("held.txt");
#ifdef _WIN32
  ASSERT_TRUE(testsupport::WriteBytes(held, "a"));
  HANDLE hHeld = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
#else
  ASSERT_EQ(mkfifo(held.c_str(), 0666), 0);
#endif
  EXPECT_FALSE(ReplaceInFile(held, "a", "b", REPLACEMODE_EXACTCASE));
  EXPECT_EQ(
      boxes.console().failures(),
      (std::vector<std::string>{"RenameAndReplace : !(hFile!=0)",
                                "RenameAndReplace : !(ReadStringFile(sFileName, sFileContent))"}));
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Impossible de lire le fichier " + held +
                                                     "\nV\xE9rifiez les droits de lecture."}));
#ifdef _WIN32
  CloseHandle(hHeld);
  EXPECT_EQ(testsupport::FileBytes(held), "a");
#endif
  // Missing: nothing to replace.
  EXPECT_TRUE(ReplaceInFile(PathOf("missing.txt"), "a", "b", REPLACEMODE_EXACTCASE));
}

// The whole text is held in memory only where it must be rewritten where
// it stands (held by a program that does not share its deletion, Windows;
// its folder takes no new file, elsewhere): there a text above 1 GiB is
// refused with the box, unchanged. Piece by piece any size is read.
TEST_F(ReplaceInFileTest, OnlyATextRewrittenWhereItStandsHasASizeLimit) {
  const std::uintmax_t nHuge = (std::uintmax_t(1) << 30) + 1;
  const std::string file = PathOf("huge.txt");
  ASSERT_TRUE(testsupport::WriteBytes(file, ""));
  std::filesystem::resize_file(file, nHuge - 5);
  { std::ofstream(file, std::ios::binary | std::ios::app) << "Photo"; }
  ASSERT_EQ(std::filesystem::file_size(file), nHuge);
  lumivotest::ErrorBoxes boxes;
  EXPECT_TRUE(ReplaceInFile(file, "Other", "Image", REPLACEMODE_EXACTCASE));
  EXPECT_TRUE(boxes.texts().empty());
#ifdef _WIN32
  HANDLE hHeld = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(ReplaceInFile(file, "Photo", "Image", REPLACEMODE_EXACTCASE));
  CloseHandle(hHeld);
#else
  {
    testsupport::FolderRefusingNewFiles locked(m_dir.path());
    if (!locked.active()) GTEST_SKIP() << "no folder can refuse new files here";
    EXPECT_FALSE(ReplaceInFile(file, "Photo", "Image", REPLACEMODE_EXACTCASE));
  }
#endif
  EXPECT_EQ(std::filesystem::file_size(file), nHuge);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Impossible de lire le fichier " + file +
                                                     "\nV\xE9rifiez les droits de lecture."}));
  EXPECT_EQ(
      boxes.console().failures(),
      (std::vector<std::string>{"RenameAndReplace : !(lpByte)",
                                "RenameAndReplace : !(ReadStringFile(sFileName, sFileContent))"}));
}

// A file that may be read but not replaced: held open by another program
// that lets others read only (Windows), or made immutable (elsewhere, as
// root). Let go when it ends.
class Unreplaceable {
 public:
  explicit Unreplaceable(const std::string& path) : m_path(path) {
#ifdef _WIN32
    m_hFile = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                          nullptr);
    m_bHeld = m_hFile != INVALID_HANDLE_VALUE;
#else
    m_bHeld = Chattr("+i");
#endif
  }
  ~Unreplaceable() {
#ifdef _WIN32
    if (m_bHeld) CloseHandle(m_hFile);
#else
    if (m_bHeld) Chattr("-i");
#endif
  }
  bool held() const { return m_bHeld; }

 private:
#ifdef _WIN32
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
#else
  // Sets or clears the file system's immutable flag; false when chattr
  // cannot.
  bool Chattr(const char* flag) const {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      FILE* quiet = std::freopen("/dev/null", "w", stderr);
      (void)quiet;
      execl("/usr/bin/chattr", "chattr", flag, m_path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
#endif
  std::string m_path;
  bool m_bHeld = false;
};

#ifndef _WIN32
// A write that fails half-way: the process may make no file larger than a
// megabyte, so the new text's second piece is refused. The text keeps
// every byte and its read-only attribute, and nothing of ours is left.
TEST_F(ReplaceInFileTest, AWriteThatFailsHalfWayLeavesTheFileAsItWas) {
  std::string text;
  while (text.size() < (std::size_t(3) << 20)) text += "Photo photo PHOTO\r\n";
  const std::string file = PathOf("long.txt");
  ASSERT_TRUE(testsupport::WriteBytes(file, text));
  testsupport::MakeReadOnly(file);
  lumivotest::ErrorBoxes boxes;
  rlimit saved = {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const rlimit small = {rlim_t(1) << 20, saved.rlim_max};
  void (*savedSignal)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool bDone = ReplaceInFile(file, "Photo", "Image", REPLACEMODE_KEEPCASE);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedSignal);
  EXPECT_FALSE(bDone);
  EXPECT_TRUE(testsupport::FileBytes(file) == text);
  EXPECT_TRUE(platform::FileAttributes(file.c_str()) & platform::kFileAttributeReadOnly);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Impossible d'enregistrer le fichier " + file +
                                                     "\nV\xE9rifiez les droits d'\xE9"
                                                     "criture."}));
  const std::vector<std::string> failures = boxes.console().failures();
  ASSERT_GE(failures.size(), 2u);
  EXPECT_EQ(failures[failures.size() - 2],
            "RenameAndReplace : !(file.WriteBuffer((unsigned char*)sFileContent.c_str(), "
            "sFileContent.length()))");
  EXPECT_EQ(failures.back(), "RenameAndReplace : WriteStringFile(sFileName, sFileContent)");
  EXPECT_EQ(Read().size(), 1u);
}
#endif

TEST_F(ReplaceInFileTest, AFileThatCannotBeReplacedKeepsItsBytesAndShowsTheBox) {
  const std::string file = PathOf("kept.txt");
  ASSERT_TRUE(testsupport::WriteBytes(file, "Photo\nphoto\n"));
  testsupport::MakeReadOnly(file);
  lumivotest::ErrorBoxes boxes;
  {
    Unreplaceable hold(file);
    if (!hold.held()) GTEST_SKIP() << "no immutable flag here";
    EXPECT_FALSE(ReplaceInFile(file, "Photo", "Image", REPLACEMODE_KEEPCASE));
  }
  EXPECT_EQ(testsupport::FileBytes(file), "Photo\nphoto\n");
  // Still read-only, as it was.
  EXPECT_TRUE(platform::FileAttributes(file.c_str()) & platform::kFileAttributeReadOnly);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Impossible d'enregistrer le fichier " + file +
                                                     "\nV\xE9rifiez les droits d'\xE9"
                                                     "criture."}));
  const std::vector<std::string> failures = boxes.console().failures();
  ASSERT_FALSE(failures.empty());
  EXPECT_EQ(failures.back(), "RenameAndReplace : WriteStringFile(sFileName, sFileContent)");
  // Nothing of ours is left beside it.
  EXPECT_EQ(Read(), (renametest::Tree{{"kept.txt", "Photo\nphoto\n"}}));
}

}  // namespace
