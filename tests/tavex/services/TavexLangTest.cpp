#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TavexLang.h"
#include "TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

class TavexLang : public ::testing::Test {
 protected:
  void TearDown() override { SetUserLanguageFile(""); }

  // Writes the language file and makes it the current one.
  void Use(const std::string& bytes) {
    ASSERT_TRUE(WriteBytes(m_path, bytes));
    SetUserLanguageFile(m_path.c_str());
  }

  TempDir m_dir;
  std::string m_path = m_dir.file("fr.lng");
};

std::string Lang(const char* text) { return GetLangString(text); }

}  // namespace

TEST_F(TavexLang, NoFileGivesTheTextItself) {
  EXPECT_EQ(Lang("OK"), "OK");
  EXPECT_FALSE(ExistLangString("OK"));
}

TEST_F(TavexLang, Translations) {
  Use("[LanguageFile]\r\nOK=Valider\r\nAnnuler=\r\nAjouter...=Add...\r\n"
      "Deux lignes=first\\nsecond\\tend\r\nQuoted=\"  spaced  \"\r\nJPEGQuality\r\n"
      "[Other]\r\nFermer=Close\r\n");
  struct Case {
    const char* text;
    const char* shown;
    bool exists;
  };
  const Case cases[] = {
      {"OK", "Valider", true},        {"ok", "Valider", true},  // keys ignore letter case
      {"Annuler", "Annuler", true},  // an empty translation keeps the text
      {"Ajouter...", "Add...", true}, {"Deux lignes", "first\nsecond\tend", true},
      {"Quoted", "  spaced  ", true}, {"JPEGQuality", "JPEGQuality", false},  // a line without "="
      {"Fermer", "Fermer", false},  // only the LanguageFile section counts
      {"Absent", "Absent", false},    {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Lang(c.text), c.shown);
    EXPECT_EQ(ExistLangString(c.text), c.exists);
  }
}

TEST_F(TavexLang, EditsShowAtTheNextLookup) {
  Use("[LanguageFile]\r\nOK=Valider\r\n");
  EXPECT_EQ(Lang("OK"), "Valider");
  Use("[LanguageFile]\r\nOK=Confirmer\r\n");
  EXPECT_EQ(Lang("OK"), "Confirmer");
  SetUserLanguageFile("");
  EXPECT_EQ(Lang("OK"), "OK");
  EXPECT_FALSE(ExistLangString("OK"));
}

TEST_F(TavexLang, LongTranslationIsCutAt1023) {
  Use("[LanguageFile]\r\nLong=" + std::string(1500, 'x') + "\r\n");
  EXPECT_EQ(Lang("Long"), std::string(1023, 'x'));
  // Line breaks are made after the cut: a backslash-n split by it stays.
  Use("[LanguageFile]\r\nLong=" + std::string(1022, 'x') + "\\n\r\n");
  EXPECT_EQ(Lang("Long"), std::string(1022, 'x') + "\\");
}

TEST_F(TavexLang, TheMarkOfNoTranslationAsValue) {
  Use("[LanguageFile]\r\nOdd=\xE7\xFC^\r\n");
  EXPECT_FALSE(ExistLangString("Odd"));  // reads as the default
  EXPECT_EQ(Lang("Odd"), "\xE7\xFC^");
}

TEST_F(TavexLang, BadFilesGiveTheTextItself) {
  std::string binary;
  for (int i = 0; i < 8192; ++i) binary += char((i * 131 + 7) & 0xFF);
  const std::string bad[] = {
      binary,
      "\xEF\xBB\xBF[LanguageFile]\r\n\xFF\xFE=\xC0\r\n",
      std::string("\xFF\xFE[\0L", 5),  // UTF-16 cut in the middle of a character
      "[LanguageFile",
      std::string(100000, '['),
  };
  for (const std::string& bytes : bad) {
    Use(bytes);
    EXPECT_EQ(Lang("OK"), "OK");
    EXPECT_FALSE(ExistLangString("OK"));
  }
  SetUserLanguageFile(m_dir.path().c_str());  // a folder
  EXPECT_EQ(Lang("OK"), "OK");
  EXPECT_FALSE(ExistLangString("OK"));
  SetUserLanguageFile(m_dir.file("missing.lng").c_str());
  EXPECT_EQ(Lang("OK"), "OK");
  EXPECT_FALSE(ExistLangString("OK"));
}

TEST_F(TavexLang, UnicodeFiles) {
  Use("\xEF\xBB\xBF[LanguageFile]\r\n\xC3\x89l\xC3\xA9ment=Item\r\nOK=\xC3\xA9t\xC3\xA9\r\n");
  EXPECT_EQ(Lang("\xC9l\xE9ment"), "Item");
  EXPECT_EQ(Lang("OK"), "\xE9t\xE9");
}

// The conversion's workers translate their messages all at once.
TEST_F(TavexLang, LookupsFromManyThreads) {
  std::string file = "[LanguageFile]\r\n";
  for (int i = 0; i < 50; ++i)
    file += "Texte " + std::to_string(i) + "=Text " + std::to_string(i) + "\\n\r\n";
  Use(file);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 300; ++i) {
        const int k = (i * 7 + t) % 60;  // some keys are missing
        const String text = "Texte " + std::to_string(k);
        const String want = k < 50 ? "Text " + std::to_string(k) + "\n" : std::string(text);
        if (GetLangString(text) != want || ExistLangString(text) != (k < 50)) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}
