// Settings trees in INI files: the file layout of both writers, reading it
// back (lists rebuilt from their lines), strict reading, the escaping of
// multi-line texts, and damaged files, refused lines and targets that
// cannot be replaced.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Platform.h"
#include "Tavex.h"
#include "TavexCommandLine.h"
#include "TavexDataList.h"
#include "TavexDataNumeric.h"
#include "TavexDataStorage.h"
#include "TavexDataText.h"
#include "TavexIni.h"
#include "TestSupport.h"

using testsupport::ConsoleCapture;
using testsupport::FileBytes;
using testsupport::FileExists;
using testsupport::MakeReadOnly;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::TreeLines;
using testsupport::WriteBytes;

namespace {

typedef bool (*IniFn)(TavexDataStorage*, const char*, unsigned int);

struct Writer {
  const char* lpszName;
  IniFn fn;
  bool bReplacing;
};
const Writer kWriters[] = {{"updating", TavexWriteINIFile, false},
                           {"replacing", TavexWriteINIFileFastAndDangerous, true}};

const char kExample[] =
    "[@]\r\n"
    "Root=-1\r\n"
    "[@Root]\r\n"
    "Count=3\r\n"
    "Advanced=-1\r\n"
    "Items=2 2 1 0\r\n"
    "[@Root.Advanced]\r\n"
    "Log=1\r\n"
    "[@Root.Items]\r\n"
    "0=0\r\n"
    "1=1\r\n"
    "[@Root.Items.0]\r\n"
    "Name=first\r\n"
    "[@Root.Items.1]\r\n"
    "Name=second\r\n";

// Root { Count, Advanced { Log }, Items: list { Name } }, at its defaults:
// Count 0, Log 0, no rows, "model" as the model's Name.
struct ExampleTree {
  TavexDataStorage root{"Racine", "Root"};
  TavexData* lpCount;
  TavexDataStorage* lpAdvanced;
  TavexData* lpLog;
  TavexDataList* lpItems;

  ExampleTree() {
    lpCount = root.Add(new TavexDataInt("Nombre", "Count", 0), 0);
    lpAdvanced =
        static_cast<TavexDataStorage*>(root.Add(new TavexDataStorage("Avanc\xE9", "Advanced"), 0));
    lpLog = lpAdvanced->Add(new TavexDataInt("Journal", "Log", 0), 0);
    lpItems = static_cast<TavexDataList*>(
        root.Add(new TavexDataList("\xC9l\xE9ments", "Items", "\xC9l\xE9ment", 0), 0));
    lpItems->Add(new TavexDataString("Nom", "Name", "model"), 0);
    lpItems->PrepareColumns();
  }

  // The values of the example file.
  void Fill(std::initializer_list<const char*> names = {"first", "second"}) {
    lpCount->FromString("3");
    lpLog->FromString("1");
    for (const char* lpszName : names) {
      lpItems->AddModel();
      TavexGet(lpItems->GetStorage(lpItems->GetNbItems() - 1), "Name")->FromString(lpszName);
    }
  }

  std::vector<std::string> RowNames() {
    std::vector<std::string> names;
    for (int i = 0; i < lpItems->GetNbItems(); ++i) names.push_back(lpItems->GetItem(i, "Name"));
    return names;
  }
};

// Reaches the children to plant what Add refuses.
class StorageAccess : public TavexDataStorage {
 public:
  static std::vector<STORAGEITEM>& Items(TavexDataStorage* lpStorage) {
    return lpStorage->*(&StorageAccess::m_vItems);
  }
};

}  // namespace

TEST(TavexIni, BothWritersGiveTheFileLayoutOnANewFile) {
  TempDir dir;
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.lpszName);
    ExampleTree tree;
    tree.Fill();
    const std::string path = dir.file(std::string(writer.lpszName) + ".ini");
    ConsoleCapture capture;
    ASSERT_TRUE(writer.fn(&tree.root, path.c_str(), 0));
    EXPECT_EQ(FileBytes(path), kExample);
    EXPECT_TRUE(capture.lines().empty());
  }
  // An empty storage: a key line from both, a section only from the
  // replacing writer.
  ExampleTree tree;
  tree.Fill();
  tree.root.Add(new TavexDataStorage("Vide", "Empty"), 0);
  std::string withEmpty = kExample;
  withEmpty.insert(withEmpty.find("[@Root.Advanced]"), "Empty=-1\r\n");
  ASSERT_TRUE(TavexWriteINIFile(&tree.root, dir.file("u2.ini").c_str(), 0));
  EXPECT_EQ(FileBytes(dir.file("u2.ini")), withEmpty);
  ASSERT_TRUE(TavexWriteINIFileFastAndDangerous(&tree.root, dir.file("r2.ini").c_str(), 0));
  EXPECT_EQ(FileBytes(dir.file("r2.ini")), withEmpty + "[@Root.Empty]\r\n");
}

TEST(TavexIni, ReadingRebuildsTheTreeWithItsLists) {
  TempDir dir;
  const std::string path = dir.file("a.ini");
  ASSERT_TRUE(WriteBytes(path, kExample));
  ExampleTree tree;
  ASSERT_TRUE(TavexReadINIFile(&tree.root, path.c_str(), 0));
  ExampleTree expected;
  expected.Fill();
  // The rows were made with new identifiers (2 and 3) before they read
  // their own: the counter is the file's again.
  EXPECT_EQ(TreeLines(&tree.root), TreeLines(&expected.root));
  EXPECT_EQ(tree.lpItems->GetItemUid(1), 1u);

  // Three rows, the second without a section: its item keeps the value the
  // row was made with (the model's). The identifiers come from the list's
  // section; an identifier 0 becomes the row's index.
  ASSERT_TRUE(WriteBytes(path,
                         "[@Root]\r\nItems=3 9 -1 0\r\n"
                         "[@Root.Items]\r\n0=4\r\n1=7\r\n2=0\r\n"
                         "[@Root.Items.0]\r\nName=a\r\n[@Root.Items.2]\r\nName=c\r\n"));
  ASSERT_TRUE(TavexReadINIFile(&tree.root, path.c_str(), 0));
  EXPECT_EQ(tree.RowNames(), (std::vector<std::string>{"a", "model", "c"}));
  EXPECT_EQ(tree.lpItems->GetItemUid(0), 4u);
  EXPECT_EQ(tree.lpItems->GetItemUid(1), 7u);
  EXPECT_EQ(tree.lpItems->GetItemUid(2), 2u);
  EXPECT_EQ(tree.lpItems->ToString(), "3 9 -1 0");
  EXPECT_EQ(tree.lpCount->ToString(), "0");  // no line: its default

  // A missing file gives every item its default and empties the lists.
  tree.lpCount->FromString("5");
  ASSERT_TRUE(TavexReadINIFile(&tree.root, dir.file("missing.ini").c_str(), 0));
  EXPECT_EQ(tree.lpCount->ToString(), "0");
  EXPECT_EQ(tree.lpItems->GetNbItems(), 0);
  // So does a folder at the path.
  tree.Fill();
  ASSERT_TRUE(TavexReadINIFile(&tree.root, dir.path().c_str(), 0));
  EXPECT_EQ(tree.lpCount->ToString(), "0");
  EXPECT_EQ(tree.lpItems->GetNbItems(), 0);
}

// After a read, a list's next row identifier is the file's, raised above
// every identifier its rows hold; a file read and written again is the
// same file.
TEST(TavexIni, RowCounterAfterReading) {
  struct Case {
    const char* lpszLists;  // the list's line and its section
    const char* lpszCounter;
  };
  const Case cases[] = {
      {"Items=2 2 1 0\r\n[@Root.Items]\r\n0=0\r\n1=1\r\n", "2 2 1 0"},
      {"Items=2 9 -1 1\r\n[@Root.Items]\r\n0=4\r\n1=7\r\n", "2 9 -1 1"},
      // identifiers at or above the counter (a damaged file)
      {"Items=2 1 1 0\r\n[@Root.Items]\r\n0=0\r\n1=5\r\n", "2 6 1 0"},
      // rows without their lines keep the identifiers they were made with
      {"Items=2 7 1 0\r\n", "2 9 1 0"},
      // no counter on the line: the one the rows were made from
      {"Items=2\r\n[@Root.Items]\r\n0=0\r\n1=1\r\n", "2 2 1 0"},
      // a row holding the largest identifier, which nothing is above
      {"Items=2 5 1 0\r\n[@Root.Items]\r\n0=-1\r\n1=6\r\n", "2 7 1 0"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszLists);
    const std::string path = dir.file("a.ini");
    ASSERT_TRUE(WriteBytes(path, std::string("[@Root]\r\nCount=3\r\n") + c.lpszLists));
    ExampleTree tree;
    ASSERT_TRUE(TavexReadINIFile(&tree.root, path.c_str(), 0));
    EXPECT_EQ(tree.lpItems->ToString(), c.lpszCounter);
    for (const Writer& writer : kWriters) {
      SCOPED_TRACE(writer.lpszName);
      const std::string copy = dir.file(std::string(writer.lpszName) + ".ini");
      ASSERT_TRUE(writer.fn(&tree.root, copy.c_str(), 0));
      const std::string sFirst = FileBytes(copy);
      ExampleTree again;
      ASSERT_TRUE(TavexReadINIFile(&again.root, copy.c_str(), 0));
      EXPECT_EQ(TreeLines(&again.root), TreeLines(&tree.root));
      ASSERT_TRUE(writer.fn(&again.root, copy.c_str(), 0));
      EXPECT_EQ(FileBytes(copy), sFirst);
    }
  }
}

TEST(TavexIni, ValueThatDoesNotParseStrictOrNot) {
  TempDir dir;
  const std::string path = dir.file("a.ini");
  ASSERT_TRUE(WriteBytes(path, "[@Root]\r\nCount=abc\r\n[@Root.Advanced]\r\nLog=4\r\n"));
  {
    ExampleTree tree;
    tree.Fill();
    ConsoleCapture capture;
    EXPECT_TRUE(TavexReadINIFile(&tree.root, path.c_str(), 0));
    EXPECT_EQ(tree.lpCount->ToString(), "0");
    EXPECT_EQ(tree.lpLog->ToString(), "4");
    EXPECT_TRUE(capture.failures().empty());
  }
  {
    ExampleTree tree;
    tree.Fill();
    ConsoleCapture capture;
    EXPECT_FALSE(TavexReadINIFile(&tree.root, path.c_str(), 0x00000001));
    EXPECT_EQ(capture.failures(), std::vector<std::string>{"TavexIni : !(!(fFlags & 0x00000001))"});
    EXPECT_EQ(tree.lpCount->ToString(), "0");
    // Not visited: neither reset nor read.
    EXPECT_EQ(tree.lpLog->ToString(), "1");
    EXPECT_EQ(tree.RowNames(), (std::vector<std::string>{"first", "second"}));
  }
}

// A list line asking for more rows than a list may hold is a value that
// does not parse: the list stays empty, and strict reading stops there.
TEST(TavexIni, RowCountAboveTheLimit) {
  TempDir dir;
  const std::string path = dir.file("a.ini");
  ASSERT_TRUE(WriteBytes(path, "[@Root]\r\nCount=2\r\nItems=100001 0 1 0\r\n"));
  const std::string sRows = "TavexDataList : !(iCount<=TAVEXLIST_MAXROWS)";
  for (unsigned int fFlags : {0u, 1u}) {
    SCOPED_TRACE(fFlags);
    ExampleTree tree;
    tree.Fill();
    ConsoleCapture capture;
    EXPECT_EQ(TavexReadINIFile(&tree.root, path.c_str(), fFlags), fFlags == 0);
    EXPECT_EQ(tree.lpCount->ToString(), "2");
    EXPECT_EQ(tree.lpItems->GetNbItems(), 0);
    std::vector<std::string> expected{sRows};
    if (fFlags) expected.push_back("TavexIni : !(!(fFlags & 0x00000001))");
    EXPECT_EQ(capture.failures(), expected);
  }
}

TEST(TavexIni, HandWrittenLines) {
  struct Case {
    const char* lpszName;
    std::string file;
    const char* lpszCount;
    std::vector<std::string> names;
  };
  const std::string sLong(300, 'x');
  const std::string sHuge(1024 * 1024, 'y');
  const Case cases[] = {
      {"letter case of sections and keys",
       "[@ROOT]\r\ncount=7\r\nITEMS=1\r\n[@root.items.0]\r\nNAME=n\r\n",
       "7",
       {"n"}},
      {"blanks and quotes around values",
       "[@Root]\r\n  Count =  8  \r\nItems = 3\r\n[@Root.Items.0]\r\nName=  \"quoted  text\"  \r\n"
       "[@Root.Items.1]\r\nName= 'single' \r\n[@Root.Items.2]\r\nName=\"unpaired\r\n",
       "8",
       {"quoted  text", "single", "\"unpaired"}},
      {"values holding =",
       "[@Root]\r\nItems=1\r\n[@Root.Items.0]\r\nName=a=b==c\r\n",
       "0",
       {"a=b==c"}},
      {"a value of 300 characters",
       "[@Root]\r\nItems=1\r\n[@Root.Items.0]\r\nName=" + sLong + "\r\n",
       "0",
       {sLong}},
      {"a value of 1 MB",
       "[@Root]\r\nItems=1\r\n[@Root.Items.0]\r\nName=" + sHuge + "\r\n",
       "0",
       {sHuge}},
      {"garbage lines",
       std::string("no equal sign\r\n]\r\n[\r\n=\r\n[@Root\r\nCount=1\r\n\r\n\x01\x02\xFF\r\n") +
           "[@Root]\r\n;Count=2\r\n[ x\r\nCount=3\r\n",
       "3",
       {}},
      {"duplicate sections and keys: the first wins",
       "[@Root]\r\nCount=1\r\nCount=2\r\nItems=1\r\n[@Root]\r\nCount=3\r\n"
       "[@Root.Items.0]\r\nName=a\r\n[@Root.Items.0]\r\nName=b\r\n",
       "1",
       {"a"}},
      {"a list line without a number",
       "[@Root]\r\nItems=abc\r\n[@Root.Items.0]\r\nName=a\r\n",
       "0",
       {}},
      {"a list line with a huge count", "[@Root]\r\nItems=999999999 1 1 0\r\n", "0", {}},
      {"a list line with a negative count", "[@Root]\r\nItems=-3\r\n", "0", {}},
      {"no line end at the end", "[@Root]\r\nCount=12", "12", {}},
      {"an empty file", "", "0", {}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    const std::string path = dir.file("hand.ini");
    ASSERT_TRUE(WriteBytes(path, c.file));
    ExampleTree tree;
    tree.Fill();
    ConsoleCapture capture;
    EXPECT_TRUE(TavexReadINIFile(&tree.root, path.c_str(), 0));
    EXPECT_EQ(tree.lpCount->ToString(), c.lpszCount);
    EXPECT_EQ(tree.lpLog->ToString(), "0");
    EXPECT_EQ(tree.RowNames(), c.names);
  }
}

TEST(TavexIni, UpdatingWriterKeepsWhatTheTreeNoLongerHas) {
  TempDir dir;
  const std::string path = dir.file("a.ini");
  ASSERT_TRUE(WriteBytes(path, "[Foreign]\r\nkey=value\r\n[@Root]\r\nOld=1\r\nCOUNT=9\r\n"));
  ExampleTree tree;
  tree.Fill({"a", "b", "c"});
  ASSERT_TRUE(TavexWriteINIFile(&tree.root, path.c_str(), 0));
  ASSERT_TRUE(tree.lpItems->DeleteItem(0));
  ASSERT_TRUE(TavexWriteINIFile(&tree.root, path.c_str(), 0));
  EXPECT_EQ(
      FileBytes(path),
      "[Foreign]\r\nkey=value\r\n"
      "[@Root]\r\nOld=1\r\nCOUNT=3\r\nAdvanced=-1\r\nItems=2 3 1 0\r\n"
      "[@]\r\nRoot=-1\r\n"
      "[@Root.Advanced]\r\nLog=1\r\n"
      "[@Root.Items]\r\n0=1\r\n1=2\r\n2=2\r\n"
      "[@Root.Items.0]\r\nName=b\r\n[@Root.Items.1]\r\nName=c\r\n[@Root.Items.2]\r\nName=c\r\n");
  ExampleTree back;
  ASSERT_TRUE(TavexReadINIFile(&back.root, path.c_str(), 0));
  EXPECT_EQ(back.RowNames(), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(back.lpItems->GetItemUid(0), 1u);
  EXPECT_EQ(back.lpItems->GetItemUid(1), 2u);
}

TEST(TavexIni, ReplacingWriterLeavesOnlyTheTreesLines) {
  TempDir dir;
  const std::string path = dir.file("a.ini");
  ASSERT_TRUE(WriteBytes(path, "[Foreign]\r\nkey=value\r\n[@Root]\r\nOld=1\r\nCount=9\r\n"));
  ExampleTree tree;
  tree.Fill();
  ASSERT_TRUE(TavexWriteINIFileFastAndDangerous(&tree.root, path.c_str(), 0));
  EXPECT_EQ(FileBytes(path), kExample);
}

TEST(TavexIni, MultilineTextsAreEscapedOtherTextsKeptAsTheyAre) {
  const String sNotes = "line 1\r\nline 2\nC:\\new\\ \\\\ end\\";
  const String sPath = "C:\\Program Files\\new\\r\\x.txt";
  const std::string sFile =
      "[@]\r\nRoot=-1\r\n[@Root]\r\n"
      "Notes=line 1\\r\\nline 2\\nC:\\\\new\\\\ \\\\\\\\ end\\\\\r\n"
      "Path=C:\\Program Files\\new\\r\\x.txt\r\n"
      "File=C:\\new\\table.txt\r\n";
  TempDir dir;
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.lpszName);
    TavexDataStorage root("Racine", "Root");
    root.Add(new TavexDataMultilineText("Notes", "Notes", sNotes), 0);
    root.Add(new TavexDataString("Chemin", "Path", sPath), 0);
    root.Add(new TavexDataFileName("Fichier", "File", "C:\\new\\table.txt", "*.txt"), 0);
    const std::string path = dir.file(std::string(writer.lpszName) + ".ini");
    ASSERT_TRUE(writer.fn(&root, path.c_str(), 0));
    EXPECT_EQ(FileBytes(path), sFile);
    TavexDataStorage back("Racine", "Root");
    back.Add(new TavexDataMultilineText("Notes", "Notes", ""), 0);
    back.Add(new TavexDataString("Chemin", "Path", ""), 0);
    back.Add(new TavexDataFileName("Fichier", "File", "", "*.txt"), 0);
    ASSERT_TRUE(TavexReadINIFile(&back, path.c_str(), 0));
    EXPECT_EQ(TreeLines(&back), TreeLines(&root));
  }
  // By hand: only \\, \r and \n are escapes; the default (no line) is
  // the item's own text, unescaped as well.
  const std::string path = dir.file("hand.ini");
  ASSERT_TRUE(WriteBytes(path, "[@Root]\r\nNotes=a\\tb\\\\n\\x\\\r\n"));
  TavexDataStorage root("Racine", "Root");
  TavexData* lpNotes = root.Add(new TavexDataMultilineText("Notes", "Notes", ""), 0);
  TavexData* lpOther = root.Add(new TavexDataMultilineText("Other", "Other", "C:\\n\r\nx"), 0);
  ASSERT_TRUE(TavexReadINIFile(&root, path.c_str(), 0));
  EXPECT_EQ(lpNotes->ToString(), "a\\tb\\n\\x\\");
  EXPECT_EQ(lpOther->ToString(), "C:\\n\r\nx");
}

// Values a lookup would change (blanks at either end, a pair of quotes
// around them) go into one more pair of double quotes: each reads back as
// itself from either writer, and a second save writes the same bytes.
TEST(TavexIni, EveryValueReadsBackAsWritten) {
  struct Case {
    const char* lpszValue;
    const char* lpszLine;
  } cases[] = {
      {"'x'", "Title=\"'x'\""},
      {"\"x\"", "Title=\"\"x\"\""},
      {"''", "Title=\"''\""},
      {" lead", "Title=\" lead\""},
      {"trail\t", "Title=\"trail\t\""},
      {"\"a\" and \"b\"", "Title=\"\"a\" and \"b\"\""},
      {"\"", "Title=\""},
      {"'a\"", "Title='a\""},
      {"a 'b'", "Title=a 'b'"},
      {"", "Title="},
  };
  TempDir dir;
  for (const Writer& writer : kWriters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(writer.lpszName) + ": " + c.lpszValue);
      TavexDataStorage root("Racine", "Root");
      root.Add(new TavexDataString("Titre", "Title", c.lpszValue), 0);
      root.Add(new TavexDataMultilineText("Notes", "Notes", c.lpszValue), 0);
      const std::string path = dir.file("values.ini");
      ASSERT_TRUE(WriteBytes(path, ""));
      ASSERT_TRUE(writer.fn(&root, path.c_str(), 0));
      const std::string sWritten = FileBytes(path);
      EXPECT_NE(sWritten.find(std::string("\r\n") + c.lpszLine + "\r\n"), std::string::npos)
          << sWritten;
      TavexDataStorage back("Racine", "Root");
      back.Add(new TavexDataString("Titre", "Title", "default"), 0);
      back.Add(new TavexDataMultilineText("Notes", "Notes", "default"), 0);
      ASSERT_TRUE(TavexReadINIFile(&back, path.c_str(), 0));
      EXPECT_EQ(TreeLines(&back), TreeLines(&root));
      ASSERT_TRUE(writer.fn(&back, path.c_str(), 0));
      EXPECT_EQ(FileBytes(path), sWritten);
    }
  }
}

// Saves that change nothing write the same file: the cases where they did
// not (a quoted value losing its quotes at every save, the same through
// the command line, a font without a face name gaining a blank).
TEST(TavexIni, SavesOfUnchangedValuesWriteTheSameFile) {
  struct Case {
    const char* lpszName;
    std::string file;
    const char* lpszArgument;  // applied after the first reading
    const char* lpszTitle;     // what Title holds after each reading
    const char* lpszLines;     // in the file after each save
  } cases[] = {
      {"a quoted value", "[@Root]\r\nTitle=\"'x'\"\r\n", nullptr, "'x'",
       "Title=\"'x'\"\r\nFont=-13 1 0 0 Arial\r\n"},
      {"a quoted value from the command line", "", "-Title='x'", "'x'",
       "Title=\"'x'\"\r\nFont=-13 1 0 0 Arial\r\n"},
      {"a font without a face name", "[@Root]\r\nFont=1 2 3 4\r\n", nullptr, "Sans titre",
       "Font=1 2 3 4\r\nTitle=Sans titre\r\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    const std::string path = dir.file("saves.ini");
    ASSERT_TRUE(WriteBytes(path, c.file));
    std::string sFirst;
    for (int iSave = 0; iSave < 3; ++iSave) {
      TavexDataStorage root("Racine", "Root");
      TavexData* lpTitle = root.Add(new TavexDataString("Titre", "Title", "Sans titre"), 0);
      root.Add(new TavexDataFont("Police", "Font", "Arial", -13, 1, 0, 0), 0);
      ASSERT_TRUE(TavexReadINIFile(&root, path.c_str(), 0));
      if (iSave == 0 && c.lpszArgument) {
        std::string sArgument = c.lpszArgument;
        char* argv[] = {const_cast<char*>("prog"), &sArgument[0]};
        ASSERT_TRUE(TavexParseCommandLine(&root, 2, argv));
      }
      EXPECT_EQ(lpTitle->ToString(), c.lpszTitle);
      ASSERT_TRUE(TavexWriteINIFile(&root, path.c_str(), 0));
      const std::string sSaved = FileBytes(path);
      EXPECT_NE(sSaved.find(std::string("[@Root]\r\n") + c.lpszLines), std::string::npos) << sSaved;
      if (iSave == 0) sFirst = sSaved;
      EXPECT_EQ(sSaved, sFirst);
    }
  }
}

// A damaged first line that starts with the bytes of a byte-order mark:
// the file is written with a blank line in front, so that it is still read
// in the code page, and every value reads back.
TEST(TavexIni, DamagedFirstLineNeverBecomesAByteOrderMark) {
  TempDir dir;
  for (const char* lpszMark : {"\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(lpszMark);
    const std::string path = dir.file("damaged.ini");
    const std::string sDamaged = std::string("\r\n") + lpszMark + "\r\n[@Root]\r\nCount=5";
    ASSERT_TRUE(WriteBytes(path, sDamaged));
    for (int iSave = 0; iSave < 2; ++iSave) {
      ExampleTree tree;
      ASSERT_TRUE(TavexReadINIFile(&tree.root, path.c_str(), 0));
      EXPECT_EQ(tree.lpCount->ToString(), "5");
      ASSERT_TRUE(TavexWriteINIFile(&tree.root, path.c_str(), 0));
      const std::string sSaved = FileBytes(path);
      EXPECT_EQ(sSaved.substr(0, 2 + std::strlen(lpszMark)), std::string("\r\n") + lpszMark);
      EXPECT_NE(sSaved.find("\r\n[@Root]\r\nCount=5\r\n"), std::string::npos);
    }
  }
}

TEST(TavexIni, LongLinesAreWrittenWhole) {
  const String sLong(5000, 'z');
  TempDir dir;
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.lpszName);
    TavexDataStorage root("Racine", "Root");
    root.Add(new TavexDataString("Long", "Long", sLong), 0);
    const std::string path = dir.file(std::string(writer.lpszName) + ".ini");
    ASSERT_TRUE(writer.fn(&root, path.c_str(), 0));
    EXPECT_EQ(FileBytes(path), "[@]\r\nRoot=-1\r\n[@Root]\r\nLong=" + sLong + "\r\n");
    TavexDataStorage back("Racine", "Root");
    TavexData* lpLong = back.Add(new TavexDataString("Long", "Long", ""), 0);
    ASSERT_TRUE(TavexReadINIFile(&back, path.c_str(), 0));
    EXPECT_EQ(lpLong->ToString(), sLong);
  }
}

// Lines that cannot be written and targets that cannot be replaced: false,
// and the old file as it was.
TEST(TavexIni, FailedWritesLeaveTheOldFile) {
  const char kOld[] = "[@Root]\r\nCount=1\r\n";
  enum Trouble {
    LINE_BREAK,
    CODE_WITH_EQUAL,
    CODE_LIKE_HEADER,
    TOO_MANY_ROWS,
    READ_ONLY,
    FOLDER,
    NO_FOLDER
  };
  struct Case {
    const char* lpszName;
    Trouble eTrouble;
    // Replacing writer's messages, then the updating writer's.
    std::vector<std::string> messages;
    std::vector<std::string> updatingMessages;
  };
  const std::string sChildren =
      "TavexIni : !(lpTavexDataStorage->IterateChildren( "
      "TavexWriteINIFileFastAndDangerousStorageChildrenCallback, hFile))";
  const std::string sRefused =
      "TavexIni : !(TavexProfileFile::CanSetString(sSection.c_str(), sCode.c_str(), "
      "sValue.c_str()))";
  const std::string sCreate = "TavexIni : !(hFile != ((HANDLE)(LONG_PTR)-1))";
  const std::string sRows = "TavexIni : !(iRows <= TavexDataList::TAVEXLIST_MAXROWS)";
  const Case cases[] = {
      {"line break in a plain text", LINE_BREAK, {sRefused, sChildren}, {}},
      {"code holding =", CODE_WITH_EQUAL, {sRefused, sChildren}, {}},
      {"code read back as a section header", CODE_LIKE_HEADER, {sRefused, sChildren}, {}},
      {"list longer than a file can ask for", TOO_MANY_ROWS, {sRows, sChildren}, {sRows}},
      {"read-only target", READ_ONLY, {sCreate}, {}},
      {"target is a folder", FOLDER, {sCreate}, {}},
      {"target in a missing folder", NO_FOLDER, {sCreate}, {}},
  };
  for (const Case& c : cases) {
    for (const Writer& writer : kWriters) {
      SCOPED_TRACE(std::string(c.lpszName) + ", " + writer.lpszName);
      TempDir dir;
      std::string path = dir.file("a.ini");
      ASSERT_TRUE(WriteBytes(path, kOld));
      ExampleTree tree;
      tree.Fill();
      if (c.eTrouble == LINE_BREAK)
        tree.lpItems->GetStorage(1)->Add(new TavexDataString("", "Bad", "a\nb"), 0);
      if (c.eTrouble == CODE_WITH_EQUAL) tree.lpAdvanced->Add(new TavexDataInt("", "a=b", 1), 0);
      if (c.eTrouble == CODE_LIKE_HEADER)
        tree.lpAdvanced->Add(new TavexDataString("", "[x", "]"), 0);
      if (c.eTrouble == TOO_MANY_ROWS)
        while (tree.lpItems->GetNbItems() <= TavexDataList::TAVEXLIST_MAXROWS)
          tree.lpItems->AddModel();
      if (c.eTrouble == READ_ONLY) MakeReadOnly(path);
      if (c.eTrouble == FOLDER) path = dir.path();
      if (c.eTrouble == NO_FOLDER) path = dir.file("missing") + "/a.ini";
      ConsoleCapture capture;
      EXPECT_FALSE(writer.fn(&tree.root, path.c_str(), 0));
      EXPECT_EQ(capture.failures(), writer.bReplacing ? c.messages : c.updatingMessages);
      EXPECT_EQ(FileBytes(dir.file("a.ini")), kOld);
      EXPECT_FALSE(FileExists(dir.file("missing")));
    }
  }
}

TEST(TavexIni, NullItemOrNullArgumentsStop) {
  TempDir dir;
  const std::string path = dir.file("a.ini");
  ASSERT_TRUE(WriteBytes(path, kExample));
  ExampleTree tree;
  StorageAccess::Items(tree.lpAdvanced).push_back(STORAGEITEM{nullptr, 0});
  const IniFn functions[] = {TavexReadINIFile, TavexWriteINIFile,
                             TavexWriteINIFileFastAndDangerous};
  for (IniFn fn : functions) {
    ConsoleCapture capture;
    EXPECT_FALSE(fn(&tree.root, path.c_str(), 0));
    ASSERT_FALSE(capture.failures().empty());
    EXPECT_EQ(capture.failures()[0], "TavexDataStorage : !(lpTavexData)");
    EXPECT_EQ(FileBytes(path), kExample);
    capture.clear();
    EXPECT_FALSE(fn(nullptr, path.c_str(), 0));
    EXPECT_EQ(capture.failures(), std::vector<std::string>{"TavexIni : !(lpTavexDataStorage)"});
  }
  StorageAccess::Items(tree.lpAdvanced).pop_back();
  // What the reader read before the null item stays read.
  EXPECT_EQ(tree.lpCount->ToString(), "3");
}
