// Renaming in place and cloning beside: whole folder trees in a temporary
// folder, the traces, the failures with their boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "RenameAndReplace.h"
#include "RenameTestSupport.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

using renametest::RenameTest;
using renametest::Tree;

// The end shared by the boxes for a refused renaming. The accents are code page bytes, and the
// literal is cut after \xE9 because the c that follows would be read as one more hexadecimal
// digit.
const std::string kCantRename =
    "\nV\xE9rifiez les droits d'\xE9"
    "criture et qu'aucun fichier du m\xEAme nom n'existe...";

// The console lines that begin with one of the walk's own words.
std::vector<std::string> WalkLines(const testsupport::ConsoleCapture& console) {
  std::vector<std::string> result;
  // rfind with position 0 asks whether the line begins with the word; the count of a folder has
  // its number first, so it is searched for anywhere. The lines keep their order, which the tests
  // rely on for the first and last ones.
  for (const std::string& line : console.lines())
    if (line.rfind("renommage", 0) == 0 || line.rfind("Copie", 0) == 0 ||
        line.rfind("DOSSIER", 0) == 0 || line.rfind("FICHIER", 0) == 0 ||
        line.find(" fichiers") != std::string::npos)
      result.push_back(line);
  return result;
}

// The length keeps the zero byte and what follows it: 5 + 1 + 6 = 12; without it the string would
// end after "Photo". The search text is in it on purpose of the check: a replacement made in a
// binary file would show.
const std::string kBinary("Photo\0binary", 12);

// Names and texts in the three forms, a folder whose own name does not match but whose file's text
// does, and an empty folder. It uses kBinary, which therefore has to be defined above it.
const Tree kPhotos = {
    {"Photos/", ""},     {"Photos/photo.txt", "Photo photo PHOTO"}, {"Photos/PHOTO.jpg", kBinary},
    {"Photos/Sub/", ""}, {"Photos/Sub/notes.ini", "photos"},        {"Photos/Empty/", ""},
};

typedef RenameTest RenameEntryTest;

TEST_F(RenameEntryTest, RenamesTheFolderFirstThenEverythingBelowIt) {
  Make(kPhotos);
  lumivotest::ErrorBoxes boxes;
  // The search text is only a part of the folder's name: "Photos" becomes "Images", and the s
  // stays.
  EXPECT_TRUE(RenameEntry(Root(), "Photos", "Photo", "Image", REPLACEMODE_KEEPCASE));
  EXPECT_EQ(Read(), (Tree{
                        {"Images/", ""},
                        {"Images/image.txt", "Image image IMAGE"},
                        {"Images/IMAGE.jpg", kBinary},  // renamed, contents untouched
                        {"Images/Sub/", ""},
                        {"Images/Sub/notes.ini", "images"},
                        {"Images/Empty/", ""},
                    }));
  EXPECT_TRUE(boxes.texts().empty());
  const std::vector<std::string> lines = WalkLines(boxes.console());
  // Guards the fixed positions read below.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "renommage de [Photos] en [Images]");
  // The walk already names the folder "Images": the renaming comes before the listing, and the
  // paths of all entries below are built on the new name.
  EXPECT_EQ(lines[1], "DOSSIER [" + Root() + "]+[Images]+[*]");
  // The count is of the folder's direct entries, folders included: photo.txt, PHOTO.jpg, Sub and
  // Empty make 4, while notes.ini counts in Sub.
  EXPECT_EQ(lines.back(), "4 fichiers");
  const String sInner = Root() + "Images" + platform::kPathSeparator;
  // The order in which a folder lists its entries is the file system's, so these lines are looked
  // for anywhere between the first and the last.
  for (const std::string& expected :
       {"FICHIER [" + sInner + "]+[image.txt]", "DOSSIER [" + sInner + "]+[Empty]+[*]",
        std::string("0 fichiers"), std::string("renommage de [PHOTO.jpg] en [IMAGE.jpg]")})
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
  // The lines ending in the mark show in colour 13.
  for (const auto& entry : boxes.console().entries()) {
    if (entry.text.rfind("DOSSIER", 0) == 0 || entry.text.rfind("FICHIER", 0) == 0) {
      EXPECT_EQ(entry.attribute, 13) << entry.text;
    }
  }
}

// "a.txt" becomes "aa.txt", which still holds an "a"; a walk that met it again would make it
// "aaaa.txt". The same goes for the folder "ab" and for the text "a", replaced once to "aa".
TEST_F(RenameEntryTest, AnEntryIsVisitedOnceEvenWhenItsNewNameStillMatches) {
  Make({{"Dir/", ""}, {"Dir/a.txt", "a"}, {"Dir/b.txt", "b"}, {"Dir/ab/", ""}});
  lumivotest::ErrorBoxes boxes;
  EXPECT_TRUE(RenameEntry(Root(), "Dir", "a", "aa", REPLACEMODE_EXACTCASE));
  EXPECT_EQ(Read(),
            (Tree{{"Dir/", ""}, {"Dir/aa.txt", "aa"}, {"Dir/b.txt", "b"}, {"Dir/aab/", ""}}));
}

TEST_F(RenameEntryTest, AFileWithoutTheSearchTextKeepsItsNameAndHasItsTextReplaced) {
  Make({{"notes.txt", "Photo"}});
  lumivotest::ErrorBoxes boxes;
  // The entry may be a single file as well as a folder. With the new name equal to the old one
  // there is nothing to move, and the text is still handled.
  EXPECT_TRUE(RenameEntry(Root(), "notes.txt", "Photo", "Image", REPLACEMODE_IGNORECASE));
  EXPECT_EQ(Read(), (Tree{{"notes.txt", "Image"}}));
  EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(RenameEntryTest, TheFailingEntryIsCountedAndTheRestOfItsFolderIsLeft) {
  Make({{"Dir/", ""},
        {"Dir/n0.txt", "01234"},
        {"Dir/n1.txt", "01234"},
        {"Dir/n2.txt", "01234"},
        {"Dir/n3.txt", "01234"},
        {"Dir/n4.txt", "01234"}});
  std::vector<std::string> order;
  // The test asks for the listing order instead of assuming one, because what is done and what is
  // left depends on which entry comes third.
  ASSERT_TRUE(platform::ListFolder(PathOf("Dir").c_str(), order));
  // order[2] is read next, so a wrong count has to end the test here.
  ASSERT_EQ(order.size(), 5u);
  // The digit of the third listed name, replaced by a separator: only that
  // name becomes invalid.
  const std::string digit = order[2].substr(1, 1);
  lumivotest::ErrorBoxes boxes;
  // "Dir" holds no digit, so the folder keeps its name and the failure comes from inside it; it
  // must still reach the caller as false.
  EXPECT_FALSE(RenameEntry(Root(), "Dir", digit, "/", REPLACEMODE_EXACTCASE));
  std::string replaced = "01234";
  // With "n3.txt" listed third, the digit is "3" and a replaced text reads "012/4".
  replaced.replace(replaced.find(digit), 1, "/");
  // The two files before the failure have their texts replaced. The third keeps its text, since
  // the renaming comes first and failed, and the last two are not reached.
  for (std::size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(testsupport::FileBytes(PathOf("Dir/" + order[i])), i < 2 ? replaced : "01234")
        << order[i];
  const String sDir = Root() + "Dir" + platform::kPathSeparator;
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Impossible de renommer le fichier " + sDir +
                                                     order[2] + " en n/.txt" + kCantRename}));
  const std::vector<std::string> lines = WalkLines(boxes.console());
  ASSERT_FALSE(lines.empty());
  // Two entries done and the failing one make 3, not the 5 of the folder.
  EXPECT_EQ(lines.back(), "3 fichiers");
  // The console names the call that failed, by its text in the code.
  EXPECT_NE(std::find(boxes.console().failures().begin(), boxes.console().failures().end(),
                      "RenameAndReplace : MoveFile(sRootSubSource, String(sRoot+sNewFileName))"),
            boxes.console().failures().end());
}

// Without its z, "az.txt" would be "a.txt", which exists. Neither the other names nor the texts
// hold a z, so the result is the same whichever file is listed first, and both contents must
// survive.
TEST_F(RenameEntryTest, TwoNamesThatBecomeOneNeverOverwrite) {
  Make({{"Dir/", ""}, {"Dir/a.txt", "first"}, {"Dir/az.txt", "second"}});
  lumivotest::ErrorBoxes boxes;
  EXPECT_FALSE(RenameEntry(Root(), "Dir", "z", "", REPLACEMODE_EXACTCASE));
  EXPECT_EQ(Read(), (Tree{{"Dir/", ""}, {"Dir/a.txt", "first"}, {"Dir/az.txt", "second"}}));
  const String sDir = Root() + "Dir" + platform::kPathSeparator;
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Impossible de renommer le fichier " + sDir +
                                                     "az.txt en a.txt" + kCantRename}));
}

TEST_F(RenameEntryTest, ANewNameThatIsNoNameIsRefused) {
  struct Case {
    std::string find, replacement;
  };
  // The new names are "/.txt", "..", an empty one and one of 304 characters: a separator, the
  // parent folder, nothing and too long.
  std::vector<Case> cases = {
      {"photo", "/"}, {"photo.txt", ".."}, {"photo.txt", ""}, {"photo", std::string(300, 'x')}};
#ifdef _WIN32
  // Characters Windows does not take in a file name; for ":" the new name would be "ph:t:.txt".
  for (const char* invalid : {":", "?", "\\", "*", "<", "|"}) cases.push_back({"o", invalid});
#endif
  Make({{"Dir/", ""}, {"Dir/photo.txt", "photo"}});
  const String sDir = Root() + "Dir" + platform::kPathSeparator;
  for (const Case& c : cases) {
    lumivotest::ErrorBoxes boxes;
    // The file is given directly, with its folder as the root, so the search text touches no
    // folder name.
    EXPECT_FALSE(RenameEntry(sDir, "photo.txt", c.find, c.replacement, REPLACEMODE_EXACTCASE))
        << c.replacement;
    EXPECT_EQ(boxes.texts().size(), 1u) << c.replacement;
    // The text holds the search text too, and must not be replaced once the renaming is refused.
    // The unchanged file also serves the next case.
    EXPECT_EQ(Read(), (Tree{{"Dir/", ""}, {"Dir/photo.txt", "photo"}})) << c.replacement;
  }
}

// The longest name an entry may have: 255 characters, however long the
// whole path grows. One at the limit is a name like any other, one more
// is refused and nothing moves.
TEST_F(RenameEntryTest, ANameAtTheLengthLimitIsRenamedOneMoreIsRefused) {
  Make({{"Dir/", ""}, {"Dir/photo.txt", "photo"}, {"Dir/Photo.ini", "Photo"}});
  const String sDir = Root() + "Dir" + platform::kPathSeparator;
  const std::size_t nLongest = 255;
  // 251 characters and the 4 of ".txt" make exactly 255; with the "y" added below, the name ending
  // in ".ini" has 256.
  const std::string longest(nLongest - 4, 'x');
  lumivotest::ErrorBoxes boxes;
  EXPECT_TRUE(RenameEntry(sDir, "photo.txt", "photo", longest, REPLACEMODE_EXACTCASE));
  EXPECT_FALSE(RenameEntry(sDir, "Photo.ini", "Photo", longest + "y", REPLACEMODE_EXACTCASE));
  // The limit is the name's alone: the text takes the long replacement like any other. The refused
  // file keeps both its name and its text.
  EXPECT_EQ(Read(),
            (Tree{{"Dir/", ""}, {"Dir/" + longest + ".txt", longest}, {"Dir/Photo.ini", "Photo"}}));
  EXPECT_EQ(boxes.texts(),
            (std::vector<std::string>{"Impossible de renommer le fichier " + sDir +
                                      "Photo.ini en " + longest + "y.ini" + kCantRename}));
}

TEST_F(RenameEntryTest, AMissingEntryFailsWithTheBox) {
  lumivotest::ErrorBoxes boxes;
  // "gone.txt" has no "a", so the new name equals the old one and the box shows it twice. A
  // missing entry is still a failure, though there is nothing to rename.
  EXPECT_FALSE(RenameEntry(Root(), "gone.txt", "a", "b", REPLACEMODE_EXACTCASE));
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Impossible de renommer le fichier " + Root() +
                                                     "gone.txt en gone.txt" + kCantRename}));
}

// A text larger than one held whole may be (1 GiB and a byte, sparse) is
// read piece by piece like any other: the walk goes on past it. A text
// that cannot be read stops the walk with the box that names it.
TEST_F(RenameEntryTest, AWalkGoesPastAHugeTextAndStopsAtAnUnreadableOneWithTheBox) {
  const std::uintmax_t nHuge = (std::uintmax_t(1) << 30) + 1;
  Make({{"Dir/", ""}, {"Dir/huge.txt", ""}, {"Dir/photo.txt", "photo"}, {"Held/", ""}});
  // Growing the file this way fills it with zero bytes without the test writing them, so the
  // gigabyte costs little where the file system keeps sparse files.
  std::filesystem::resize_file(PathOf("Dir/huge.txt"), nHuge);
  {
    // The block ends these boxes before the second walk sets up its own, so each walk is judged by
    // what it raised itself.
    lumivotest::ErrorBoxes boxes;
    EXPECT_TRUE(RenameEntry(Root(), "Dir", "photo", "image", REPLACEMODE_EXACTCASE));
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_TRUE(boxes.console().failures().empty());
  }
  EXPECT_EQ(testsupport::FileBytes(PathOf("Dir/image.txt")), "image");
  // Zero bytes hold no "photo": the size must come out unchanged to the byte.
  EXPECT_EQ(std::filesystem::file_size(PathOf("Dir/huge.txt")), nHuge);

  // Held by another program that lets others rename it but not read it
  // (Windows), a pipe (elsewhere).
  const std::string held = PathOf("Held/held.txt");
#ifdef _WIN32
  ASSERT_TRUE(testsupport::WriteBytes(held, "photo"));
  // Sharing deletion alone lets others rename the file but refuses them any opening for reading
  // while this handle is open.
  HANDLE hHeld = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             0, nullptr);
  ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
#else
  // Nobody has the other end of the pipe open, so an ordinary opening for reading would wait for
  // ever; the walk has to come back with a failure instead.
  ASSERT_EQ(mkfifo(held.c_str(), 0666), 0);
#endif
  lumivotest::ErrorBoxes boxes;
  // Neither "Held" nor "held.txt" contains "photo", so both names stay and the failure can only
  // come from the text.
  EXPECT_FALSE(RenameEntry(Root(), "Held", "photo", "image", REPLACEMODE_EXACTCASE));
#ifdef _WIN32
  // Closed before the contents are read back, because the handle's sharing would refuse the test
  // as well.
  CloseHandle(hHeld);
  EXPECT_EQ(testsupport::FileBytes(held), "photo");
#endif
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Impossible de lire le fichier " + held +
                                                     "\nV\xE9rifiez les droits de lecture."}));
}

typedef RenameTest CloneEntryTest;

// A copy that meets a full disk leaves nothing, neither part of the file
// under its name nor a temporary file beside it; one that fits is made. A
// text's copy that fits but whose replaced text does not is no clone
// either: nothing of it is left.
TEST_F(CloneEntryTest, ACopyOnAFullDiskLeavesNothing) {
  // Measured against a disk of 1048576 bytes: the large picture exceeds it alone. The text fits
  // beside the small picture, 601000 bytes, but a second version of it does not, 1201000 bytes.
  const std::string small(1000, 's'), large(1310720, 'l'), text(600000, 'p');
  Make({{"Photos/", ""},
        {"Photos/small.jpg", small},
        {"Photos/large.jpg", large},
        {"Photos/large.txt", text},
        {"Disk/", ""}});
  testsupport::SmallDisk disk(PathOf("Disk"), 1 << 20);
  // Where no such disk can be had, the copies would go to an ordinary folder and succeed, so the
  // test is skipped.
  if (!disk.active()) GTEST_SKIP() << "no small file system can be mounted here";
  const String sSource = PathOf("Photos") + platform::kPathSeparator;
  const String sDisk = PathOf("Disk") + platform::kPathSeparator;
  lumivotest::ErrorBoxes boxes;
  EXPECT_TRUE(CloneEntry(sSource, "small.jpg", sDisk, "small", "petit", REPLACEMODE_EXACTCASE));
  EXPECT_FALSE(CloneEntry(sSource, "large.jpg", sDisk, "large", "grand", REPLACEMODE_EXACTCASE));
  // Read-only, as its copy is.
  testsupport::MakeReadOnly(PathOf("Photos/large.txt"));
  // "large.txt" has no "p", so the copy keeps its name and only its text is replaced. The copy is
  // read-only like its source, and must be removed all the same when the replaced text cannot be
  // saved.
  EXPECT_FALSE(CloneEntry(sSource, "large.txt", sDisk, "p", "q", REPLACEMODE_EXACTCASE));
  std::vector<std::string> vNames;
  ASSERT_TRUE(platform::ListFolder(sDisk.c_str(), vNames));
  // The exact list: a partial copy, a temporary file or the unreplaced text would each show up as
  // one more name.
  EXPECT_EQ(vNames, (std::vector<std::string>{"petit.jpg"}));
  EXPECT_TRUE(testsupport::FileBytes(sDisk + "petit.jpg") == small);
  // The boxes tell the two failures apart: a failed copy names the source and the new name, a text
  // that cannot be saved names the file in the target folder.
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{
                               "Impossible de renommer le fichier " + sSource +
                                   "large.jpg en grand.jpg\nV\xE9rifiez les droits d'\xE9"
                                   "criture et qu'aucun fichier du m\xEAme nom n'existe d\xE9ja...",
                               "Impossible d'enregistrer le fichier " + sDisk +
                                   "large.txt\nV\xE9rifiez les droits d'\xE9"
                                   "criture."}));
}

#ifdef _WIN32
// A folder too deep for a temporary name beside the copy (the system's
// take 14 characters) still takes a copy whose own path fits.
TEST_F(CloneEntryTest, AFolderTooDeepForATemporaryNameStillTakesACopy) {
  Make({{"a.jpg", "bytes"}});
  // 247 characters: the most a folder may have, and one more than a
  // temporary name wants.
  const std::size_t nDeep = MAX_PATH - 13;
  std::string sDeep = m_dir.path();
  // Each step adds a separator and 40 letters while more than 42 characters are left, which leaves
  // at least 2 for the last step, enough for a separator and one letter. With 43 left it adds 41,
  // then 2. Each folder is created before the one inside it.
  while (sDeep.size() < nDeep) {
    const std::size_t nLeft = nDeep - sDeep.size();
    sDeep += "\\" + std::string(nLeft > 42 ? 40 : nLeft - 1, 'd');
    ASSERT_TRUE(platform::CreateFolder(sDeep.c_str())) << sDeep;
  }
  // Fails if the temporary folder's own path is already longer than the length wanted, in which
  // case the loop does not run.
  ASSERT_EQ(sDeep.size(), nDeep);
  lumivotest::ErrorBoxes boxes;
  EXPECT_TRUE(CloneEntry(Root(), "a.jpg", sDeep + "\\", "a", "b", REPLACEMODE_EXACTCASE));
  EXPECT_EQ(testsupport::FileBytes(sDeep + "\\b.jpg"), "bytes");
  std::vector<std::string> vNames;
  ASSERT_TRUE(platform::ListFolder(sDeep.c_str(), vNames));
  EXPECT_EQ(vNames, (std::vector<std::string>{"b.jpg"}));
  EXPECT_TRUE(boxes.texts().empty());
}
#endif

TEST_F(CloneEntryTest, CopiesTheTreeBesideWithNamesAndTextsReplaced) {
  Make(kPhotos);
  lumivotest::ErrorBoxes boxes;
  // Source and target root are the same folder; the copy stands beside its source only because its
  // name changes.
  EXPECT_TRUE(CloneEntry(Root(), "Photos", Root(), "Photo", "Image", REPLACEMODE_KEEPCASE));
  Tree expected = kPhotos;  // the source as it was
  // The source must still be there in full, so the copy's entries are added to the original tree
  // rather than replacing it.
  expected.insert({
      {"Images/", ""},
      {"Images/image.txt", "Image image IMAGE"},
      {"Images/IMAGE.jpg", kBinary},
      {"Images/Sub/", ""},
      {"Images/Sub/notes.ini", "images"},
      {"Images/Empty/", ""},
  });
  EXPECT_EQ(Read(), expected);
  EXPECT_TRUE(boxes.texts().empty());
  const std::vector<std::string> lines = WalkLines(boxes.console());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Copie de [Photos] en [Images]");
  // The traces of a clone name both sides, since from here on each entry has a source folder and a
  // target folder.
  EXPECT_EQ(lines[1], "DOSSIER src:'" + Root() + "' 'Photos' dst:'" + Root() + "' 'Images'");
  EXPECT_EQ(lines.back(), "4 fichiers");
  const String sSource = Root() + "Photos" + platform::kPathSeparator;
  const String sTarget = Root() + "Images" + platform::kPathSeparator;
  const std::string file =
      "FICHIER src:'" + sSource + "' 'photo.txt' dst:'" + sTarget + "' 'image.txt'";
  EXPECT_NE(std::find(lines.begin(), lines.end(), file), lines.end());
}

// Neither name contains "Photo", so the copy would have the name of its source in the same folder.
// The folder is stopped when its copy is created, the file when it is copied, each with its own
// box and its own trace.
TEST_F(CloneEntryTest, ACloneUnderTheSameNameFailsAtOnceAndCreatesNothing) {
  Make({{"Docs/", ""}, {"Docs/a.txt", "x"}, {"notes.txt", "x"}});
  const Tree before = Read();
  // The part both boxes share; the folder's goes on with dots alone, the file's with one more word
  // before them.
  const std::string tail =
      "\nV\xE9rifiez les droits d'\xE9"
      "criture et qu'aucun fichier du m\xEAme nom n'existe";
  {
    lumivotest::ErrorBoxes boxes;
    EXPECT_FALSE(CloneEntry(Root(), "Docs", Root(), "Photo", "Image", REPLACEMODE_KEEPCASE));
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Impossible de cr\xE9"
                                                       "er le r\xE9pertoire " +
                                                       Root() + "Docs" + tail + "..."}));
    EXPECT_EQ(boxes.console().failures(),
              (std::vector<std::string>{
                  "RenameAndReplace : CreateDirectory(String(sRootDest+sNewFileName), NULL)"}));
  }
  {
    lumivotest::ErrorBoxes boxes;
    EXPECT_FALSE(CloneEntry(Root(), "notes.txt", Root(), "Photo", "Image", REPLACEMODE_KEEPCASE));
    EXPECT_EQ(boxes.texts(),
              (std::vector<std::string>{"Impossible de renommer le fichier " + Root() +
                                        "notes.txt en notes.txt" + tail + " d\xE9ja..."}));
    EXPECT_EQ(boxes.console().failures(),
              (std::vector<std::string>{"RenameAndReplace : CopyFile(String(sRoot+sSubSource), "
                                        "String(sRootDest+sNewFileName), TRUE)"}));
  }
  // Taken after both attempts: no text was replaced in the sources, and nothing was added.
  EXPECT_EQ(Read(), before);
}

TEST_F(CloneEntryTest, AnExistingFolderOfTheCopyIsNotFilled) {
  Make({{"Photos/", ""}, {"Photos/photo.txt", "photo"}, {"Images/", ""}});
  lumivotest::ErrorBoxes boxes;
  // The copy's folder exists: nothing is copied into it.
  EXPECT_FALSE(CloneEntry(Root(), "Photos", Root(), "Photo", "Image", REPLACEMODE_KEEPCASE));
  EXPECT_EQ(Read(), (Tree{{"Photos/", ""}, {"Photos/photo.txt", "photo"}, {"Images/", ""}}));
  EXPECT_EQ(boxes.texts().size(), 1u);
}

TEST(SplitSelectedPath, FolderWithItsSeparatorAndName) {
  const char s = platform::kPathSeparator;
  // A rooted folder with the platform's separator at both ends, so that the same cases serve on
  // each system.
  const std::string folder = std::string(1, s) + "data" + s;
  struct Case {
    std::string path;
    // False where either part would be missing: a bare name has no folder, and a root alone has no
    // name.
    bool ok;
    std::string root, name;
  } cases[] = {
      {folder + "photo.txt", true, folder, "photo.txt"},
      {folder + "Photos" + s, true, folder, "Photos"},  // a folder given with its separator
      {folder + "Photos" + s + s, true, folder, "Photos"},
      {"photo.txt", false, "", ""},
      {std::string(1, s), false, "", ""},
      {"", false, "", ""},
#ifdef _WIN32
      {"C:/data/photo.txt", true, "C:\\data\\", "photo.txt"},
      {"C:\\photo.txt", true, "C:\\", "photo.txt"},
      {"C:\\", false, "", ""},
#endif
  };
  for (const Case& c : cases) {
    // Both start with a value, so the comparisons also prove that a refused path empties them
    // rather than leaving what was there.
    String sRoot = "x", sName = "x";
    EXPECT_EQ(SplitSelectedPath(c.path, sRoot, sName), c.ok) << c.path;
    EXPECT_EQ(sRoot, c.root) << c.path;
    EXPECT_EQ(sName, c.name) << c.path;
  }
}

TEST_F(RenameEntryTest, ASelectedPathIsRenamedOrClonedBesideItself) {
  Make({{"Photos/", ""}, {"Photos/photo.txt", "photo"}});
  lumivotest::ErrorBoxes boxes;
  String sSelected = PathOf("Photos");
#ifdef _WIN32
  // Windows users of the path may give forward slashes; the selected path is taken with them too.
  std::replace(sSelected.begin(), sSelected.end(), '\\', '/');
#endif
  // The last argument chooses between cloning, true, and renaming in place, false. Ignoring the
  // case puts the replacement in as typed, so "Photos" gives a copy named "images", the folder the
  // next call renames.
  EXPECT_TRUE(ReplaceInSelectedPath(sSelected, "photo", "image", REPLACEMODE_IGNORECASE, true));
  EXPECT_TRUE(
      ReplaceInSelectedPath(PathOf("images"), "image", "picture", REPLACEMODE_EXACTCASE, false));
  EXPECT_EQ(Read(), (Tree{{"Photos/", ""},
                          {"Photos/photo.txt", "photo"},
                          {"pictures/", ""},
                          {"pictures/picture.txt", "picture"}}));
  // A path without a folder part cannot be split, so the call returns false before any entry is
  // touched, and without a box, as the next line checks.
  EXPECT_FALSE(ReplaceInSelectedPath("no-folder", "a", "b", REPLACEMODE_EXACTCASE, false));
  EXPECT_TRUE(boxes.texts().empty());
}

}  // namespace
