// Paths in UTF-8 through the file layer: the conversions to and from
// UTF-16, the extended-length form of long paths, and files named in any
// script deep below a path longer than 300 characters, walked as a
// conversion walks a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LumivoLib.h"
#include "PlatformFiles.h"
#include "PlatformText.h"
#include "TestSupport.h"

namespace {

TEST(PlatformText, Utf8AndUtf16ConvertBothWaysAndRefuseWhatIsNeither) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case valid[] = {
      {"", u""},
      {"Plage.jpg", u"Plage.jpg"},
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", u"\u0391\u03B8\u03AE\u03BD\u03B1"},
      {"\xE6\x9D\xB1\xE4\xBA\xAC", u"\u6771\u4EAC"},
      {"\xD8\xB5\xD9\x88", u"\u0635\u0648"},
      {"\xE2\x98\x95 \xF0\x9F\x93\xB7", u"\u2615 \U0001F4F7"},
      {"\xEF\xBF\xBD\xF4\x8F\xBF\xBF", u"\uFFFD\U0010FFFF"},
  };
  for (const Case& c : valid) {
    std::u16string wide;
    EXPECT_TRUE(platform::WidenUtf8(c.utf8.data(), c.utf8.size(), wide)) << c.utf8;
    EXPECT_TRUE(wide == c.utf16) << c.utf8;
    std::string narrow;
    EXPECT_TRUE(platform::NarrowToUtf8(c.utf16.data(), c.utf16.size(), narrow)) << c.utf8;
    EXPECT_EQ(narrow, c.utf8);
  }
  // Bytes that are no UTF-8: a lone lead or continuation byte, a code-page
  // letter, an overlong form, an encoded surrogate, beyond U+10FFFF, cut.
  const std::string notUtf8[] = {"\xC3",         "\xA9",         "caf\xE9",          "\xC0\xAF",
                                 "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF0\x9F\x93",
                                 "\xFF"};
  for (const std::string& bytes : notUtf8) {
    std::u16string wide;
    platform::SetLastError(0);
    EXPECT_FALSE(platform::WidenUtf8(bytes.data(), bytes.size(), wide)) << bytes;
#ifdef _WIN32
    EXPECT_EQ(platform::LastError(), static_cast<unsigned long>(ERROR_NO_UNICODE_TRANSLATION));
#endif
  }
  // UTF-16 that is no text: lone surrogates, a pair the wrong way round.
  const std::u16string notUtf16[] = {u"a\xD800",
                                     u"\xD800"
                                     u"b",
                                     u"\xDC00", u"\xDC00\xD800"};
  for (const std::u16string& units : notUtf16) {
    std::string narrow;
    EXPECT_FALSE(platform::NarrowToUtf8(units.data(), units.size(), narrow));
  }
}

TEST(PlatformText, LongFullPathsTakeTheExtendedLengthPrefix) {
  const std::string sLong(300, 'x');
  struct Case {
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {"C:\\Photos\\Plage.jpg", "C:\\Photos\\Plage.jpg"},
      {"C:\\" + sLong, "\\\\?\\C:\\" + sLong},
      {"c:/" + sLong + "/a", "\\\\?\\c:\\" + sLong + "\\a"},
      {"\\\\server\\share\\" + sLong, "\\\\?\\UNC\\server\\share\\" + sLong},
      {"\\\\?\\C:\\" + sLong, "\\\\?\\C:\\" + sLong},
      {"\\\\.\\pipe\\" + sLong, "\\\\.\\pipe\\" + sLong},
      // Not full: left to the caller, who makes it full first.
      {sLong, sLong},
      {"C:" + sLong, "C:" + sLong},
      {"\\" + sLong, "\\" + sLong},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ExtendedLengthPath(c.path), c.expected) << c.path;
    const std::u16string wide(c.path.begin(), c.path.end());
    const std::u16string expected(c.expected.begin(), c.expected.end());
    EXPECT_TRUE(platform::ExtendedLengthPath(wide) == expected) << c.path;
  }
  // From MAX_PATH less the room of a folder's entries on.
  const std::string sAtLimit = "C:\\" + std::string(platform::kExtendedPathFrom - 3, 'y');
  EXPECT_EQ(platform::ExtendedLengthPath(sAtLimit), "\\\\?\\" + sAtLimit);
  EXPECT_EQ(platform::ExtendedLengthPath(sAtLimit.substr(1)), sAtLimit.substr(1));
}

// Every file operation of the layer on names in any script, in folders
// nested below a path longer than 300 characters (more than MAX_PATH).
TEST(PlatformFiles, NamesInAnyScriptAndPathsOfAnyLength) {
  testsupport::TempDir dir;
  const char cSep = platform::kPathSeparator;
  std::string sFolder = dir.path();
  while (sFolder.size() < 330) {
    sFolder += cSep;
    sFolder +=
        "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 \xE6\x9D\xB1\xE4\xBA\xAC "
        "\xD8\xB5\xD9\x88\xD8\xB1\xD8\xA9 dossier";
    ASSERT_TRUE(platform::CreateFolder(sFolder.c_str())) << sFolder;
  }
  EXPECT_NE(platform::FileAttributes(sFolder.c_str()) & platform::kFileAttributeDirectory, 0u);
  const std::string sFile = sFolder + cSep + "caf\xC3\xA9 \xE2\x98\x95.jpg";
  ASSERT_TRUE(platform::WriteFileAtomically(sFile.c_str(), "photo", 5));
  ASSERT_TRUE(platform::WriteFileAtomically(sFile.c_str(), "bytes", 5));  // replaced
  std::string sBytes;
  EXPECT_EQ(platform::ReadWholeFile(sFile.c_str(), sBytes), platform::FileReadStatus::Ok);
  EXPECT_EQ(sBytes, "bytes");
  EXPECT_TRUE(platform::StampOfFile(sFile.c_str()).bFile);
  const std::string sMoved = sFolder + cSep + "\xE2\x98\x95.jpg";
  EXPECT_TRUE(platform::MoveEntry(sFile.c_str(), sMoved.c_str()));
  EXPECT_TRUE(platform::CopyFileNew(sMoved.c_str(), sFile.c_str()));
  EXPECT_FALSE(platform::CopyFileNew(sMoved.c_str(), sFile.c_str()));
  const std::string sLink = sFolder + cSep + "\xE6\x9D\xB1\xE4\xBA\xAC.jpg";
  const bool bLinked = platform::LinkFile(sMoved.c_str(), sLink.c_str());
  std::vector<std::string> vNames;
  ASSERT_TRUE(platform::ListFolder(sFolder.c_str(), vNames));
  std::vector<std::string> vExpected = {"caf\xC3\xA9 \xE2\x98\x95.jpg", "\xE2\x98\x95.jpg"};
  if (bLinked) vExpected.push_back("\xE6\x9D\xB1\xE4\xBA\xAC.jpg");
  std::sort(vNames.begin(), vNames.end());
  std::sort(vExpected.begin(), vExpected.end());
  EXPECT_EQ(vNames, vExpected);
  // A conversion's walk of the tree finds them all.
  std::vector<String> vFiles;
  EXPECT_EQ(CollectFolderFiles(nullptr, dir.path(), vFiles), 1);
  std::vector<std::string> vFound(vFiles.begin(), vFiles.end());
  std::sort(vFound.begin(), vFound.end());
  std::vector<std::string> vPaths;
  for (const std::string& sName : vExpected) vPaths.push_back(sFolder + cSep + sName);
  EXPECT_EQ(vFound, vPaths);
  EXPECT_TRUE(platform::ChangeFileAttributes(sMoved.c_str(), platform::kFileAttributeReadOnly));
  EXPECT_NE(platform::FileAttributes(sMoved.c_str()) & platform::kFileAttributeReadOnly, 0u);
  EXPECT_TRUE(platform::ChangeFileAttributes(sMoved.c_str(), platform::kFileAttributeNormal));
  EXPECT_TRUE(platform::RemoveFile(sMoved.c_str()));
  EXPECT_TRUE(platform::PathIsMissing(sMoved.c_str()));
  EXPECT_EQ(platform::ReadWholeFile(sFile.c_str(), sBytes), platform::FileReadStatus::Ok);
  EXPECT_EQ(sBytes, "bytes");
}

// Paths no system reaches are errors of the call, never a crash or
// another file: one of 32 000 characters, and on Windows bytes that are
// no UTF-8.
TEST(PlatformFiles, PathsThatCannotBeReachedAreErrors) {
  testsupport::TempDir dir;
  std::string sLong = dir.path();
  sLong += platform::kPathSeparator;
  sLong += std::string(32000 - sLong.size(), 'x');
  std::string sBytes;
  EXPECT_NE(platform::ReadWholeFile(sLong.c_str(), sBytes), platform::FileReadStatus::Ok);
  EXPECT_FALSE(platform::WriteFileAtomically(sLong.c_str(), "x", 1));
  EXPECT_FALSE(platform::CreateFolder(sLong.c_str()));
  EXPECT_EQ(platform::FileAttributes(sLong.c_str()), platform::kInvalidFileAttributes);
#ifdef _WIN32
  // "cafe" with its accent as a code-page byte: refused, as no name.
  const std::string sCodePage = dir.path() + "\\caf\xE9.txt";
  EXPECT_FALSE(platform::WriteFileAtomically(sCodePage.c_str(), "x", 1));
  EXPECT_EQ(platform::LastError(), static_cast<unsigned long>(ERROR_NO_UNICODE_TRANSLATION));
  std::vector<std::string> vNames;
  ASSERT_TRUE(platform::ListFolder(dir.path().c_str(), vNames));
  EXPECT_TRUE(vNames.empty());
  // The code page's forms of a text and back.
  EXPECT_EQ(platform::CodePageToUtf8("caf\xE9"), "caf\xC3\xA9");
  EXPECT_EQ(platform::Utf8ToCodePage("caf\xC3\xA9 \xE2\x98\x95"), "caf\xE9 ?");
#endif
}

}  // namespace
