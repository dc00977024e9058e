#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Platform.h"
#include "Tavex.h"
#include "TavexDataChoice.h"
#include "TavexDataList.h"
#include "TavexDataNumeric.h"
#include "TavexDataStorage.h"
#include "TavexDataText.h"
#include "TavexLang.h"
#include "TestSupport.h"

using testsupport::ConsoleCapture;
using testsupport::FileBytes;
using testsupport::FileExists;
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
      "Ligne\\nsuivante\t%s=Line\\nnext\\t%s\r\n[Other]\r\nFermer=Close\r\n");
  struct Case {
    const char* text;
    const char* shown;
    bool exists;
  };
  const Case cases[] = {
      {"OK", "Valider", true},
      {"ok", "Valider", true},       // keys ignore letter case
      {"Annuler", "Annuler", true},  // an empty translation keeps the text
      {"Ajouter...", "Add...", true},
      {"Deux lignes", "first\nsecond\tend", true},
      {"Quoted", "  spaced  ", true},
      {"JPEGQuality", "JPEGQuality", false},  // a line without "="
      {"Fermer", "Fermer", false},            // only the LanguageFile section counts
      // A text with a line break, found by its written form (a tab stands
      // as it is in a key line).
      {"Ligne\nsuivante\t%s", "Line\nnext\t%s", true},
      {"Ligne\\nsuivante\t%s", "Line\nnext\t%s", true},
      {"Ligne\nsuivante\\t%s", "Ligne\nsuivante\\t%s", false},
      {"Absent", "Absent", false},
      {"", "", false},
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

// A file is read once; it is read again when its size or its date
// changes (looked at a few times a second at most), when it is set again,
// and when a template is written.
TEST_F(TavexLang, TheFileIsReadAgainOnlyWhenItChanges) {
  namespace fs = std::filesystem;
  // Dates set to whole seconds, which every system keeps exactly.
  const fs::file_time_type date = fs::last_write_time(m_dir.path()) - std::chrono::hours(1);
  const fs::file_time_type dated = std::chrono::time_point_cast<std::chrono::seconds>(date);
  Use("[LanguageFile]\r\nOK=Valider\r\n");
  fs::last_write_time(m_path, dated);
  SetUserLanguageFile(m_path);
  EXPECT_EQ(Lang("OK"), "Valider");
  // The same size and date: the table read stays.
  ASSERT_TRUE(WriteBytes(m_path, "[LanguageFile]\r\nOK=Accepte\r\n"));
  fs::last_write_time(m_path, dated);
  // Whether the lookup comes to give that text within the tries (20 ms
  // apart).
  auto answers = [](const char* lpszWanted, int iTries = 150) {
    for (int i = 0; i < iTries; ++i) {
      if (Lang("OK") == lpszWanted) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  EXPECT_FALSE(answers("Accepte", 50));
  EXPECT_EQ(Lang("OK"), "Valider");
  // Another date, another size: read again.
  fs::last_write_time(m_path, dated + std::chrono::seconds(1));
  EXPECT_TRUE(answers("Accepte"));
  ASSERT_TRUE(WriteBytes(m_path, "[LanguageFile]\r\nOK=Confirmer\r\n"));
  fs::last_write_time(m_path, dated + std::chrono::seconds(1));
  EXPECT_TRUE(answers("Confirmer"));
  // Set again: read at once.
  ASSERT_TRUE(WriteBytes(m_path, "[LanguageFile]\r\nOK=Valider\r\n"));
  fs::last_write_time(m_path, dated + std::chrono::seconds(1));
  SetUserLanguageFile(m_path);
  EXPECT_EQ(Lang("OK"), "Valider");
  // A template written over it: its new keys exist at once.
  EXPECT_FALSE(ExistLangString("Aucun"));
  TavexDataStorage root("Racine", "Root");
  std::string sPath = m_path;
  ASSERT_TRUE(TavexWriteTemplateLangFile(&root, &sPath[0]));
  fs::last_write_time(m_path, dated + std::chrono::seconds(1));
  EXPECT_TRUE(ExistLangString("Aucun"));
  // Gone: no translation; back: translated.
  ASSERT_TRUE(fs::remove(m_path));
  EXPECT_TRUE(answers("OK"));
  ASSERT_TRUE(WriteBytes(m_path, "[LanguageFile]\r\nOK=Valider\r\n"));
  EXPECT_TRUE(answers("Valider"));
}

// A language file is a few kilobytes: a larger one than
// TAVEXLANG_MAXFILESIZE is refused with one line, and the texts stay as
// they are, as without a file.
TEST_F(TavexLang, AFileAboveTheLimitIsRefused) {
  const std::string sHead = "[LanguageFile]\r\nOK=Valider\r\n";
  auto sized = [&](std::size_t nSize) {
    std::string bytes = sHead;
    while (bytes.size() < nSize) bytes += "; " + std::string(70, 'x') + "\r\n";
    bytes.resize(nSize - 2);
    return bytes + "\r\n";
  };
  struct Case {
    std::size_t nSize;
    bool bRead;
  };
  for (const Case& c : {Case{TAVEXLANG_MAXFILESIZE, true}, Case{TAVEXLANG_MAXFILESIZE + 1, false},
                        Case{54u << 20, false}, Case{sHead.size(), true}}) {
    SCOPED_TRACE(c.nSize);
    ConsoleCapture console;
    Use(sized(c.nSize));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Lang("OK"), c.bRead ? "Valider" : "OK");
      EXPECT_EQ(ExistLangString("OK"), c.bRead);
    }
    const std::vector<std::string> failures = console.failures();
    if (c.bRead) {
      EXPECT_TRUE(failures.empty());
    } else {
      ASSERT_EQ(failures.size(), 1u);
      EXPECT_EQ(failures[0], "TavexLang : !(stamp.nSize <= TAVEXLANG_MAXFILESIZE)");
    }
  }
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

// --- Templates, checking and renaming ---------------------------------------

namespace {

CHOICELIST kKinds[] = {{2, "Texte"}, {5, "Images"}};

// Root { Quality, Kind (choices Texte, Images), Profiles: a list whose rows
// hold Name and Width, Advanced { Log } }
class TavexLangTree : public TavexLang {
 protected:
  void SetUp() override {
    m_root.Add(new TavexDataInt("Qualit\xE9", "Quality", 60), 0);
    m_root.Add(new TavexDataChoiceList("Genre", "Kind", 2, kKinds, 2), 0);
    TavexDataList* lpList = static_cast<TavexDataList*>(
        m_root.Add(new TavexDataList("Profils", "Profiles", "Profil", 0), 0));
    lpList->Add(new TavexDataString("Nom", "Name", "a"), 0);
    lpList->Add(new TavexDataInt("Largeur", "Width", 800), 0);
    lpList->PrepareColumns();
    ASSERT_TRUE(lpList->AddModel());  // rows are not part of the template; the model loses its name
    TavexDataStorage* lpAdvanced = static_cast<TavexDataStorage*>(
        m_root.Add(new TavexDataStorage("Avanc\xE9", "Advanced"), 0));
    lpAdvanced->Add(new TavexDataBool("Journal", "Log", 0), 0);
  }

  std::string Names() {
    std::string names;
    m_root.IterateStructure(
        [](TavexData* lpItem, void* lpNames, void*) {
          *static_cast<std::string*>(lpNames) += lpItem->GetName() + "|";
          return true;
        },
        &names, nullptr);
    return names;
  }

  bool WriteTemplate(const std::string& path) {
    std::string copy = path;
    return TavexWriteTemplateLangFile(&m_root, &copy[0]);
  }

  TavexDataStorage m_root{"R\xE9glages", "Root"};
};

const char kLibraryKeys[] =
    "Aucun=\r\nTouche Invalide=\r\nOK=\r\nModifier...=\r\nAjouter...=\r\nSupprimer...=\r\n"
    "Etes-vous s\xFBr de vouloir supprimer cette entr\xE9"
    "e?=\r\nConfirmation=\r\n";
// The model's storage has the list's code, which is written once.
const char kTreeKeys[] =
    "Root=\r\nQuality=\r\nKind=\r\nTexte=\r\nImages=\r\nProfiles=\r\nName=\r\nWidth=\r\n"
    "Advanced=\r\nLog=\r\n";

}  // namespace

TEST_F(TavexLangTree, TemplateOfANewFile) {
  ASSERT_TRUE(WriteTemplate(m_path));
  const std::string want = std::string("[LanguageFile]\r\n") + kLibraryKeys + kTreeKeys;
  EXPECT_EQ(FileBytes(m_path), want);
  ASSERT_TRUE(WriteTemplate(m_path));  // nothing to add
  EXPECT_EQ(FileBytes(m_path), want);
}

TEST_F(TavexLangTree, TemplateKeepsTranslationsAndTheRestOfTheFile) {
  ASSERT_TRUE(WriteBytes(m_path,
                         "[Notes]\r\nby=me\r\n[LanguageFile]\r\nok=Valid\r\nKind=Sort\r\n"
                         "Images=\r\nExtra=Plus\r\n"));
  ASSERT_TRUE(WriteTemplate(m_path));
  EXPECT_EQ(FileBytes(m_path),
            "[Notes]\r\nby=me\r\n[LanguageFile]\r\nok=Valid\r\nKind=Sort\r\nImages=\r\n"
            "Extra=Plus\r\nAucun=\r\nTouche Invalide=\r\nModifier...=\r\nAjouter...=\r\n"
            "Supprimer...=\r\nEtes-vous s\xFBr de vouloir supprimer cette entr\xE9"
            "e?=\r\nConfirmation=\r\nRoot=\r\nQuality=\r\nTexte=\r\nProfiles=\r\nName=\r\n"
            "Width=\r\nAdvanced=\r\nLog=\r\n");
}

// Lines under an unnamed "[]" header are in no section a lookup finds, and
// stay so; a file whose first line holds the bytes of a byte-order mark is
// not turned into a Unicode file.
TEST_F(TavexLangTree, TemplateLeavesEveryOtherLineMeaningWhatItMeant) {
  struct Case {
    const char* lpszName;
    std::string before;
    std::string after;
  } cases[] = {
      {"lines under [] after the section",
       "[LanguageFile]\r\nOK=Valider\r\n[]\r\nAjouter...=Add\r\nStray=1\r\n",
       std::string("[LanguageFile]\r\nOK=Valider\r\nAucun=\r\nTouche Invalide=\r\n"
                   "Modifier...=\r\nAjouter...=\r\nSupprimer...=\r\n"
                   "Etes-vous s\xFBr de vouloir supprimer cette entr\xE9"
                   "e?=\r\nConfirmation=\r\n") +
           kTreeKeys + "[]\r\nAjouter...=Add\r\nStray=1\r\n"},
      {"[] at the top", "[]\r\nOK=Valider\r\n",
       std::string("[]\r\nOK=Valider\r\n[LanguageFile]\r\n") + kLibraryKeys + kTreeKeys},
      {"a damaged first line", "\r\n\xEF\xBB\xBF\r\n[LanguageFile]\r\nOK=Valider\r\n",
       std::string("\r\n\xEF\xBB\xBF\r\n[LanguageFile]\r\nOK=Valider\r\nAucun=\r\n"
                   "Touche Invalide=\r\nModifier...=\r\nAjouter...=\r\nSupprimer...=\r\n"
                   "Etes-vous s\xFBr de vouloir supprimer cette entr\xE9"
                   "e?=\r\nConfirmation=\r\n") +
           kTreeKeys},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    Use(c.before);
    const String sOk = Lang("OK"), sAdd = Lang("Ajouter..."), sStray = Lang("Stray");
    ASSERT_TRUE(WriteTemplate(m_path));
    EXPECT_EQ(FileBytes(m_path), c.after);
    EXPECT_EQ(Lang("OK"), sOk);
    EXPECT_EQ(Lang("Ajouter..."), sAdd);
    EXPECT_EQ(Lang("Stray"), sStray);
    ASSERT_TRUE(WriteTemplate(m_path));  // nothing to add
    EXPECT_EQ(FileBytes(m_path), c.after);
  }
}

TEST_F(TavexLangTree, TemplateThatCannotBeWritten) {
  ConsoleCapture console;
  const std::string before = "[LanguageFile]\r\nOK=Valider\r\n";
  ASSERT_TRUE(WriteBytes(m_path, before));
  const std::string targets[] = {m_dir.path(), m_dir.file("missing") + "/fr.lng"};
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    EXPECT_FALSE(WriteTemplate(target));
  }
  EXPECT_FALSE(FileExists(m_dir.file("missing")));
  EXPECT_EQ(FileBytes(m_path), before);
  EXPECT_FALSE(TavexWriteTemplateLangFile(nullptr, &m_path[0]));
  EXPECT_FALSE(TavexWriteTemplateLangFile(&m_root, nullptr));
  EXPECT_EQ(console.failures().back(), "TavexLang : !(lpszFileName)");
}

// Names the file cannot hold as keys are left out, without a word.
TEST_F(TavexLang, TemplateLeavesOutKeysTheFileCannotHold) {
  static CHOICELIST odd[] = {{1, "a=b"}, {2, "[x]"}, {3, "two\nlines"}, {4, "Fine"}};
  TavexDataStorage root("R", "Root");
  root.Add(new TavexDataChoiceList("Genre", "Kind", 1, odd, 4), 0);
  ConsoleCapture console;
  std::string path = m_path;
  EXPECT_TRUE(TavexWriteTemplateLangFile(&root, &path[0]));
  EXPECT_TRUE(console.failures().empty());
  EXPECT_EQ(FileBytes(m_path),
            std::string("[LanguageFile]\r\n") + kLibraryKeys + "Root=\r\nKind=\r\nFine=\r\n");
}

TEST_F(TavexLangTree, SetLangRenamesByCode) {
  const std::string before = Names();
  EXPECT_EQ(before, "R\xE9glages|Qualit\xE9|Genre|Profils||Nom|Largeur|Avanc\xE9|Journal|");
  EXPECT_TRUE(TavexLangSetLang(&m_root));  // no language file: nothing is a key
  EXPECT_EQ(Names(), before);

  Use("[LanguageFile]\r\nQuality=JPEG quality\r\nname=Two\\nlines\r\nLog=\r\nGenre=Kind\r\n");
  EXPECT_TRUE(TavexLangSetLang(&m_root));
  // The empty translation gives the code; names are not keys.
  EXPECT_EQ(Names(), "R\xE9glages|JPEG quality|Genre|Profils||Two\nlines|Largeur|Avanc\xE9|Log|");
  // Rows made from now on carry the translated model.
  TavexDataList* lpList = static_cast<TavexDataList*>(TavexGetStructure(&m_root, "Profiles"));
  ASSERT_TRUE(lpList->AddModel());
  EXPECT_EQ(TavexGet(lpList->GetStorage(1), "Name")->GetName(), "Two\nlines");
}

TEST_F(TavexLangTree, CheckLangFindsTheFirstMissingCode) {
  ConsoleCapture console;
  Use(std::string("[LanguageFile]\r\n") + kTreeKeys);
  EXPECT_TRUE(TavexLangCheckLang(&m_root));
  EXPECT_TRUE(console.failures().empty());

  Use("[LanguageFile]\r\nRoot=\r\nQuality=\r\nKind=\r\nprofiles=Profils\r\nWidth=\r\n");
  EXPECT_FALSE(TavexLangCheckLang(&m_root));  // Name is missing, and the walk stops there
  ASSERT_EQ(console.failures().size(), 1u);
  EXPECT_EQ(console.failures()[0], "TavexLang : !(ExistLangString(lpTavexData->GetCode()))");

  SetUserLanguageFile("");
  EXPECT_FALSE(TavexLangCheckLang(&m_root));
  EXPECT_FALSE(TavexLangCheckLang(nullptr));
  EXPECT_FALSE(TavexLangSetLang(nullptr));
}

#ifdef _WIN32
// The system's own functions, one key at a time, give the same file.
TEST_F(TavexLangTree, TemplateAsTheSystemWritesIt) {
  const std::string prior =
      "[Notes]\r\nby = me\r\n\r\n[languagefile]\r\n OK = Valider\r\nKind=\r\n;comment\r\n";
  const std::string system = m_dir.file("system.lng");
  ASSERT_TRUE(WriteBytes(m_path, prior));
  ASSERT_TRUE(WriteBytes(system, prior));
  ASSERT_TRUE(WriteTemplate(m_path));

  std::vector<std::string> keys;
  for (const char* lpszLines : {kLibraryKeys, kTreeKeys}) {
    for (const char* lpszLine = lpszLines; *lpszLine;) {
      const char* lpszEnd = strstr(lpszLine, "=\r\n");
      keys.emplace_back(lpszLine, lpszEnd);
      lpszLine = lpszEnd + 3;
    }
  }
  for (const std::string& key : keys) {
    char szValue[1024];
    if (!GetPrivateProfileStringA("LanguageFile", key.c_str(), "", szValue, 1024, system.c_str()))
      WritePrivateProfileStringA("LanguageFile", key.c_str(), "", system.c_str());
  }
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, system.c_str());
  EXPECT_EQ(FileBytes(m_path), FileBytes(system));
}
#endif
