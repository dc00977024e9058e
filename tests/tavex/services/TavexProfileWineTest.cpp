// The engine against the system's own profile functions, file by file.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform.h"
#include "ProfileCases.h"
#include "TavexProfile.h"
#include "TestSupport.h"

using namespace profilecases;
using testsupport::FileExists;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// The system keeps parsed files in a cache; this writes its changes out
// and forgets them, so that the bytes on disk are final.
void FlushSystemCache(const std::string& path) {
  // With section, key and value all null the call changes no entry and only flushes; the path
  // still has to name the file concerned.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
}

// Makes raw file bytes readable in a failure message. Printable ASCII stays as it is and other
// bytes become hex, so "A\r\n" is shown as A\x0D\x0A. The backslash is escaped too, as \x5C, so
// that four literal characters in a file can't be mistaken for one escaped byte.
std::string Show(const std::string& bytes) {
  std::string shown;
  // Read as unsigned: a negative char would widen to an int such as FFFFFFE9 and no longer print
  // as two digits.
  for (unsigned char c : bytes) {
    char hex[8];
    if (c >= 32 && c < 127 && c != '\\') {
      shown += char(c);
    } else {
      snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return shown;
}

}  // namespace

TEST(TavexProfileAgainstSystem, Lookups) {
  TempDir dir;
  const std::vector<LookupCase> cases = LookupCases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const LookupCase& c = cases[i];
    SCOPED_TRACE(c.name);
    // A new name for each file: the system's cache goes by name.
    std::string path = dir.file("lookup" + std::to_string(i) + ".ini");
    // For the other kinds no file is written here, so both sides are given a name with nothing
    // behind it, or a directory.
    if (c.kind == BYTES) {
      ASSERT_TRUE(WriteBytes(path, c.file));
    }
    if (c.kind == DIRECTORY) path = dir.path();
    TavexProfileFile profile;
    // The result of Load is left unchecked, since the cases include paths that are not files; what
    // counts is what the lookups answer afterwards.
    profile.Load(path.c_str());
    for (unsigned size : BufferSizes(c.expected.size())) {
      SCOPED_TRACE("buffer size " + std::to_string(size));
      // One element more than the size passed on, so that data() points at real storage even for
      // size 0. The 'Z' filling makes a missing terminator visible in the check of system[m].
      std::vector<char> mine(size + 1, 'Z'), system(size + 1, 'Z');
      DWORD n = profile.GetString(c.section, c.key, c.def, mine.data(), size);
      DWORD m =
          GetPrivateProfileStringA(c.section, c.key, c.def, system.data(), size, path.c_str());
      // The table holds the full text; want is the part of it that a buffer of this size is
      // expected to give.
      std::string want = CutToBuffer(c.expected, size);
      // The engine is compared before want may be shortened below, because that shortening holds
      // for the system alone.
      EXPECT_EQ(std::string(mine.data(), n), want);
      // For a quoted text with the expected value "a b", this is size 4: the engine gives all
      // three characters, the system only the first two.
      if (c.quoted && !c.expected.empty() && size == c.expected.size() + 1) {
        // The one place where the engine parts from the system: a quoted
        // text that just fits loses its last character there.
        want.pop_back();
      }
      EXPECT_EQ(m, want.size());
      // At size 0 there is no room even for a terminator, so only the returned count is compared.
      if (size > 0) {
        EXPECT_EQ(std::string(system.data(), m), want);
        EXPECT_EQ(system[m], '\0');
      }
    }
  }
}

// Runs the same operations on two files with the same start, one changed by the system and one by
// the engine, then compares them byte for byte. The engine's changes go to the loaded object and
// its file is read only after Save.
TEST(TavexProfileAgainstSystem, Writes) {
  TempDir dir;
  const std::vector<WriteCase> cases = WriteCases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const WriteCase& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string system = dir.file("system" + std::to_string(i) + ".ini");
    const std::string mine = dir.file("mine" + std::to_string(i) + ".ini");
    if (!c.startMissing) {
      ASSERT_TRUE(WriteBytes(system, c.start));
      ASSERT_TRUE(WriteBytes(mine, c.start));
    }
    TavexProfileFile profile;
    // Must succeed for a case with startMissing too: a file that does not exist yet loads as an
    // empty start.
    ASSERT_TRUE(profile.Load(mine.c_str()));
    for (const WriteOp& op : c.ops) {
      EXPECT_NE(WritePrivateProfileStringA(op.section, op.key, op.value, system.c_str()), FALSE);
      EXPECT_TRUE(profile.SetString(op.section, op.key, op.value));
    }
    // Has to come before the file is looked at, or the test might read it without the system's
    // last changes.
    FlushSystemCache(system);
    EXPECT_TRUE(profile.Save());
    // Here the operations must leave no file behind on either side, so there are no bytes to
    // compare.
    if (c.endMissing) {
      EXPECT_FALSE(FileExists(system));
      EXPECT_FALSE(FileExists(mine));
      continue;
    }
    std::string systemBytes, myBytes;
    ASSERT_TRUE(ReadBytes(system, systemBytes));
    ASSERT_TRUE(ReadBytes(mine, myBytes));
    // The system is held against the table first and the engine against the system next, so a
    // wrong table entry can be told from an engine that differs.
    EXPECT_EQ(Show(systemBytes), Show(c.expected));
    EXPECT_EQ(Show(myBytes), Show(systemBytes));
  }
}

TEST(TavexProfileAgainstSystem, WhatTheEngineRefusesTheSystemWrites) {
  TempDir dir;
  int i = 0;
  for (const RefusedCase& c : RefusedCases()) {
    SCOPED_TRACE(c.name);
    const std::string system = dir.file("refused" + std::to_string(i++) + ".ini");
    ASSERT_TRUE(WriteBytes(system, "[A]\r\n"));
    EXPECT_NE(WritePrivateProfileStringA(c.op.section, c.op.key, c.op.value, system.c_str()),
              FALSE);
    FlushSystemCache(system);
    std::string bytes;
    ASSERT_TRUE(ReadBytes(system, bytes));
    EXPECT_EQ(Show(bytes), Show(c.systemResult));
    // Runs on the same file, but only after its bytes were read, so it can't affect the comparison
    // above. Only the refusal itself is checked.
    EXPECT_FALSE(TavexProfileFile::WriteString(system.c_str(), c.op.section, c.op.key, c.op.value));
  }
}

TEST(TavexProfileAgainstSystem, LongRunOfChanges) {
  TempDir dir;
  const std::string system = dir.file("system.ini");
  const std::string mine = dir.file("mine.ini");
  ASSERT_TRUE(WriteBytes(system, LongRunStart()));
  ASSERT_TRUE(WriteBytes(mine, LongRunStart()));
  TavexProfileFile profile;
  ASSERT_TRUE(profile.Load(mine.c_str()));
  // Each operation builds on the state left by the earlier ones. The first failing call therefore
  // ends the test, as a comparison after it would tell nothing.
  for (const RunOp& op : LongRunOps(400)) {
    ASSERT_NE(WritePrivateProfileStringA(op.section.c_str(), op.Key(), op.Value(), system.c_str()),
              FALSE);
    ASSERT_TRUE(profile.SetString(op.section.c_str(), op.Key(), op.Value()));
  }
  FlushSystemCache(system);
  ASSERT_TRUE(profile.Save());
  std::string systemBytes, myBytes;
  ASSERT_TRUE(ReadBytes(system, systemBytes));
  ASSERT_TRUE(ReadBytes(mine, myBytes));
  EXPECT_EQ(Show(myBytes), Show(systemBytes));
}

// Lookups of the engine and of the system in the file the engine wrote:
// what one writes, the other reads.
TEST(TavexProfileAgainstSystem, SystemReadsWhatTheEngineWrites) {
  TempDir dir;
  const std::string path = dir.file("written.ini");
  TavexProfileFile profile;
  // Nothing has been written under this name, so the engine starts from a missing file and Save
  // has to create it.
  ASSERT_TRUE(profile.Load(path.c_str()));
  ASSERT_TRUE(profile.SetString("@Root.Items.0", "Name", "  premier \xE9l\xE9ment  "));
  ASSERT_TRUE(profile.SetString("@Root.Items.0", "Quoted", "\"a b\""));
  ASSERT_TRUE(profile.SetString("@", "Root", "-1"));
  ASSERT_TRUE(profile.Save());
  char buffer[64];
  // Section and key are asked for in another case than they were written. The 15 characters are 7
  // + 1 + 7, with each accented letter one byte; the blanks around the text are not returned.
  EXPECT_EQ(GetPrivateProfileStringA("@ROOT.items.0", "name", "", buffer, 64, path.c_str()), 15u);
  EXPECT_STREQ(buffer, "premier \xE9l\xE9ment");
  // The file holds five characters, but the system takes off the surrounding quotes and returns
  // three.
  EXPECT_EQ(GetPrivateProfileStringA("@Root.Items.0", "Quoted", "", buffer, 64, path.c_str()), 3u);
  EXPECT_STREQ(buffer, "a b");
  EXPECT_EQ(GetPrivateProfileStringA("@", "Root", "", buffer, 64, path.c_str()), 2u);
  EXPECT_STREQ(buffer, "-1");
}

#endif  // _WIN32
