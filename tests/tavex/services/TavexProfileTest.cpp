#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ProfileCases.h"
#include "TavexProfile.h"
#include "TestSupport.h"

using namespace profilecases;
using testsupport::ConsoleCapture;
using testsupport::FileExists;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Every lookup of the table, through a loaded profile and through the
// one-call form, with buffers of every interesting size.
TEST(TavexProfileLookup, TableOfFilesAndBufferSizes) {
  TempDir dir;
  const std::vector<LookupCase> cases = LookupCases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const LookupCase& c = cases[i];
    SCOPED_TRACE(c.name);
    std::string path = dir.file("case" + std::to_string(i) + ".ini");
    if (c.kind == BYTES) {
      ASSERT_TRUE(WriteBytes(path, c.file));
    }
    if (c.kind == DIRECTORY) path = dir.path();

    TavexProfileFile profile;
    profile.Load(path.c_str());
    EXPECT_EQ(std::string(profile.GetString(c.section, c.key, c.def)), c.expected);
    for (unsigned size : BufferSizes(c.expected.size())) {
      SCOPED_TRACE("buffer size " + std::to_string(size));
      const std::string want = CutToBuffer(c.expected, size);
      std::vector<char> loaded(size + 1, 'Z'), oneCall(size + 1, 'Z');
      DWORD n = profile.GetString(c.section, c.key, c.def, loaded.data(), size);
      DWORD m =
          TavexProfileFile::ReadString(path.c_str(), c.section, c.key, c.def, oneCall.data(), size);
      EXPECT_EQ(n, want.size());
      EXPECT_EQ(m, want.size());
      if (size == 0) {
        EXPECT_EQ(loaded[0], 'Z');  // nothing written
        EXPECT_EQ(oneCall[0], 'Z');
        continue;
      }
      EXPECT_EQ(std::string(loaded.data(), n), want);
      EXPECT_EQ(std::string(oneCall.data(), m), want);
      EXPECT_EQ(loaded[n], '\0');
      EXPECT_EQ(oneCall[n], '\0');
      EXPECT_EQ(loaded[size], 'Z');  // nothing past the buffer
    }
  }
}

TEST(TavexProfileLookup, HasValueOnlyForLinesWithEquals) {
  TavexProfileFile profile;
  const std::string text = "[A]\r\nk=\r\nnoeq\r\n";
  profile.LoadText(text.data(), text.size());
  EXPECT_TRUE(profile.HasValue("a", "K"));
  EXPECT_FALSE(profile.HasValue("A", "noeq"));
  EXPECT_FALSE(profile.HasValue("A", "missing"));
  EXPECT_FALSE(profile.HasValue("B", "k"));
}

TEST(TavexProfileLookup, NullNamesAreRefusedWithTheDefault) {
  TavexProfileFile profile;
  char buffer[16];
  ConsoleCapture capture;
  EXPECT_EQ(profile.GetString(nullptr, "k", "dflt", buffer, sizeof buffer), 4u);
  EXPECT_STREQ(buffer, "dflt");
  EXPECT_EQ(TavexProfileFile::ReadString("x.ini", "A", nullptr, "'q'", buffer, sizeof buffer), 1u);
  EXPECT_STREQ(buffer, "q");
  EXPECT_EQ(profile.GetString("A", "k", "d", nullptr, 5), 0u);
  EXPECT_EQ(capture.lines().size(), 3u);
}

TEST(TavexProfileLoad, StatusOfTheFile) {
  TempDir dir;
  TavexProfileFile profile;
  EXPECT_EQ(profile.GetLoadStatus(), TavexProfileFile::LOAD_NONE);

  EXPECT_TRUE(profile.Load(dir.file("missing.ini").c_str()));
  EXPECT_EQ(profile.GetLoadStatus(), TavexProfileFile::LOAD_MISSING);
  EXPECT_EQ(std::string(profile.GetText()), "");

  ASSERT_TRUE(WriteBytes(dir.file("a.ini"), "[A]\r\nk=1\r\n"));
  EXPECT_TRUE(profile.Load(dir.file("a.ini").c_str()));
  EXPECT_EQ(profile.GetLoadStatus(), TavexProfileFile::LOAD_READ);
  EXPECT_EQ(profile.GetEncoding(), TavexProfileFile::ENCODING_ANSI);

  EXPECT_FALSE(profile.Load(dir.path().c_str()));
  EXPECT_EQ(profile.GetLoadStatus(), TavexProfileFile::LOAD_DIRECTORY);
  EXPECT_EQ(std::string(profile.GetString("A", "k", "d")), "d");  // nothing of before is kept

  EXPECT_TRUE(profile.Load(dir.file("no-folder/x.ini").c_str()));
  EXPECT_EQ(profile.GetLoadStatus(), TavexProfileFile::LOAD_MISSING);

  // A device or a pipe is not read: it could block the reader for good.
#ifdef _WIN32
  const std::string device = "NUL";
#else
  const std::string device = dir.file("pipe.ini");
  ASSERT_EQ(mkfifo(device.c_str(), 0600), 0);
#endif
  EXPECT_FALSE(profile.Load(device.c_str()));
  EXPECT_EQ(profile.GetLoadStatus(), TavexProfileFile::LOAD_UNREADABLE);

  const std::string utf16 = Utf16(u"[A]\r\n");
  ASSERT_TRUE(WriteBytes(dir.file("u.ini"), utf16));
  EXPECT_TRUE(profile.Load(dir.file("u.ini").c_str()));
  EXPECT_EQ(profile.GetEncoding(), TavexProfileFile::ENCODING_UTF16LE);
}

// The changes of the table applied to a loaded profile and saved once give
// the bytes that one system call per change gives, and so do the one-call
// writes of the engine.
TEST(TavexProfileWrite, TableOfChanges) {
  TempDir dir;
  const std::vector<WriteCase> cases = WriteCases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const WriteCase& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string batch = dir.file("batch" + std::to_string(i) + ".ini");
    const std::string single = dir.file("single" + std::to_string(i) + ".ini");
    if (!c.startMissing) {
      ASSERT_TRUE(WriteBytes(batch, c.start));
      ASSERT_TRUE(WriteBytes(single, c.start));
    }
    TavexProfileFile profile;
    ASSERT_TRUE(profile.Load(batch.c_str()));
    for (const WriteOp& op : c.ops) {
      EXPECT_TRUE(profile.SetString(op.section, op.key, op.value));
      EXPECT_TRUE(TavexProfileFile::WriteString(single.c_str(), op.section, op.key, op.value));
    }
    EXPECT_TRUE(profile.Save());
    EXPECT_FALSE(profile.IsModified());
    std::string bytes;
    if (c.endMissing) {
      EXPECT_FALSE(FileExists(batch));
      EXPECT_FALSE(FileExists(single));
      continue;
    }
    ASSERT_TRUE(ReadBytes(batch, bytes));
    EXPECT_EQ(bytes, c.expected);
    ASSERT_TRUE(ReadBytes(single, bytes));
    EXPECT_EQ(bytes, c.expected);
    // A profile that was not changed keeps its file as it was; its text
    // is the form a change would write.
    if (c.startMissing || c.expected != c.start) {
      EXPECT_EQ(std::string(profile.GetText()), c.expected);
    }
  }
}

TEST(TavexProfileWrite, RefusedChangesLeaveTheProfileAlone) {
  for (const RefusedCase& c : RefusedCases()) {
    SCOPED_TRACE(c.name);
    TavexProfileFile profile;
    profile.LoadText("[A]\r\n", 5);
    ConsoleCapture capture;
    EXPECT_FALSE(profile.SetString(c.op.section, c.op.key, c.op.value));
    EXPECT_EQ(capture.lines().size(), 1u);
    EXPECT_FALSE(profile.IsModified());
    EXPECT_EQ(std::string(profile.GetText()), "[A]\r\n");
  }
  TavexProfileFile profile;
  ConsoleCapture capture;
  EXPECT_FALSE(profile.SetString(nullptr, "k", "v"));
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_NE(capture.lines()[0].find(": !(lpszSection)"), std::string::npos);
}

TEST(TavexProfileWrite, LookupsSeeChangesAtOnce) {
  TavexProfileFile profile;
  const std::string text = "[A]\r\nk=1\r\n[]\r\nstray=2\r\n";
  profile.LoadText(text.data(), text.size());
  EXPECT_EQ(std::string(profile.GetString("A", "stray", "d")), "d");
  EXPECT_TRUE(profile.SetString("A", "k", "'  two  '   "));
  EXPECT_EQ(std::string(profile.GetString("A", "k", "d")), "  two  ");
  // Once written, the unnamed section is part of [A].
  EXPECT_EQ(std::string(profile.GetString("A", "stray", "d")), "2");
  EXPECT_TRUE(profile.SetString(" New ", "x", "1"));
  EXPECT_EQ(std::string(profile.GetString("new", "X", "d")), "1");
  EXPECT_TRUE(profile.SetString("A", "k", nullptr));
  EXPECT_EQ(std::string(profile.GetString("A", "k", "d")), "d");
  EXPECT_TRUE(profile.SetString("new", nullptr, nullptr));
  EXPECT_EQ(std::string(profile.GetString("New", "x", "d")), "d");
}

// Where the engine parts from the system on purpose: a file in the code
// page is never written starting with the bytes of a byte-order mark, and
// unnamed sections can keep their headers.
TEST(TavexProfileWrite, DamagedFirstLineAndUnnamedSections) {
  for (const char* lpszMark : {"\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(lpszMark);
    const std::string text = std::string("\r\n") + lpszMark + "=1\r\n[A]\r\nk=1\r\n";
    TavexProfileFile profile;
    profile.LoadText(text.data(), text.size());
    EXPECT_EQ(profile.GetEncoding(), TavexProfileFile::ENCODING_ANSI);
    EXPECT_TRUE(profile.SetString("A", "k", "2"));
    const std::string written(profile.GetText());
    EXPECT_EQ(written, std::string("\r\n") + lpszMark + "=1\r\n[A]\r\nk=2\r\n");
    TavexProfileFile back;
    back.LoadText(written.data(), written.size());
    EXPECT_EQ(back.GetEncoding(), TavexProfileFile::ENCODING_ANSI);
    EXPECT_EQ(std::string(back.GetString("", lpszMark, "d")), "1");
    EXPECT_EQ(std::string(back.GetString("A", "k", "d")), "2");
  }
  const std::string text = "[]\r\ntop=1\r\n[A]\r\nk=1\r\n[]\r\nstray=2\r\n";
  TavexProfileFile profile;
  profile.LoadText(text.data(), text.size());
  profile.KeepUnnamedSections();
  EXPECT_TRUE(profile.SetString("A", "k", "3"));
  EXPECT_EQ(std::string(profile.GetString("A", "stray", "d")), "d");
  EXPECT_EQ(std::string(profile.GetString("", "top", "d")), "d");
  EXPECT_EQ(std::string(profile.GetText()), "[]\r\ntop=1\r\n[A]\r\nk=3\r\n[]\r\nstray=2\r\n");
}

TEST(TavexProfileWrite, ProtectedValuesReadBackWhole) {
  struct Case {
    const char* lpszValue;
    const char* lpszProtected;
  } cases[] = {
      {"plain", "plain"},     {"", ""},
      {"\"", "\""},           {"a\"", "a\""},
      {"'a\"", "'a\""},       {"'x'", "\"'x'\""},
      {"\"\"", "\"\"\"\""},   {" x", "\" x\""},
      {"x\x1A", "\"x\x1A\""}, {"\tx y\t", "\"\tx y\t\""},
      {"\"a\" b", "\"a\" b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszValue);
    EXPECT_EQ(std::string(TavexProfileFile::ProtectValue(c.lpszValue)), c.lpszProtected);
    TavexProfileFile profile;
    EXPECT_TRUE(profile.SetString("A", "k", TavexProfileFile::ProtectValue(c.lpszValue)));
    EXPECT_EQ(std::string(profile.GetString("A", "k", "d")), c.lpszValue);
    // As a default.
    EXPECT_EQ(
        std::string(profile.GetString("A", "missing", TavexProfileFile::ProtectValue(c.lpszValue))),
        c.lpszValue);
  }
  EXPECT_EQ(std::string(TavexProfileFile::ProtectValue(nullptr)), "");
}

TEST(TavexProfileWrite, SaveWithoutChangeWritesNothing) {
  TempDir dir;
  const std::string path = dir.file("a.ini");
  TavexProfileFile profile;
  ASSERT_TRUE(profile.Load(path.c_str()));
  EXPECT_TRUE(profile.Save());
  EXPECT_FALSE(FileExists(path));  // a missing file stays missing

  TavexProfileFile loadedText;
  loadedText.LoadText("[A]\r\n", 5);
  ASSERT_TRUE(loadedText.SetString("A", "k", "v"));
  ConsoleCapture capture;
  EXPECT_FALSE(loadedText.Save());  // no path to write to
  EXPECT_EQ(capture.lines().size(), 1u);
  EXPECT_TRUE(loadedText.SaveAs(path.c_str()));
  std::string bytes;
  ASSERT_TRUE(ReadBytes(path, bytes));
  EXPECT_EQ(bytes, "[A]\r\nk=v\r\n");
}

// A long, mixed run of changes on one profile, saved once, against the same
// changes written one call at a time. Values with trailing blanks, new and
// removed sections and keys, in many orders.
TEST(TavexProfileWrite, LongRunEqualsOneWriteAtATime) {
  TempDir dir;
  const std::string batch = dir.file("batch.ini");
  const std::string single = dir.file("single.ini");
  ASSERT_TRUE(WriteBytes(batch, LongRunStart()));
  ASSERT_TRUE(WriteBytes(single, LongRunStart()));
  TavexProfileFile profile;
  ASSERT_TRUE(profile.Load(batch.c_str()));
  int i = 0;
  for (const RunOp& op : LongRunOps(400)) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(profile.SetString(op.section.c_str(), op.Key(), op.Value()));
    ASSERT_TRUE(
        TavexProfileFile::WriteString(single.c_str(), op.section.c_str(), op.Key(), op.Value()));
    if (++i % 97 == 0) {
      ASSERT_TRUE(profile.Save());  // saving midway changes nothing
    }
  }
  ASSERT_TRUE(profile.Save());
  std::string a, b;
  ASSERT_TRUE(ReadBytes(batch, a));
  ASSERT_TRUE(ReadBytes(single, b));
  EXPECT_EQ(a, b);
}

TEST(TavexProfileWrite, TenThousandItemsReadBack) {
  TempDir dir;
  const std::string path = dir.file("big.ini");
  TavexProfileFile profile;
  ASSERT_TRUE(profile.Load(path.c_str()));
  char section[32], key[32], value[32];
  std::size_t nValueBytes = 0;
  for (int i = 0; i < 10000; ++i) {
    std::snprintf(section, sizeof section, "@Root.S%d", i / 100);
    std::snprintf(key, sizeof key, "Item%d", i);
    nValueBytes += std::snprintf(value, sizeof value, "%d", i * 7);
    ASSERT_TRUE(profile.SetString(section, key, value));
  }
  ASSERT_TRUE(profile.Save());
  TavexProfileFile reread;
  ASSERT_TRUE(reread.Load(path.c_str()));
  char buffer[32];
  for (int i = 0; i < 10000; ++i) {
    std::snprintf(section, sizeof section, "@root.s%d", i / 100);
    std::snprintf(key, sizeof key, "ITEM%d", i);
    std::snprintf(value, sizeof value, "%d", i * 7);
    ASSERT_EQ(reread.GetString(section, key, "", buffer, sizeof buffer), std::strlen(value));
    ASSERT_STREQ(buffer, value);
  }
  // Rewriting every value in place keeps the layout.
  for (int i = 0; i < 10000; ++i) {
    std::snprintf(section, sizeof section, "@Root.S%d", i / 100);
    std::snprintf(key, sizeof key, "Item%d", i);
    ASSERT_TRUE(reread.SetString(section, key, "x"));
  }
  std::string text = reread.GetText();
  EXPECT_EQ(text.compare(0, 28, "[@Root.S0]\r\nItem0=x\r\nItem1=x"), 0);
  EXPECT_EQ(text.size(), std::string(profile.GetText()).size() - nValueBytes + 10000);
}
