// Language files: any bytes as the language file of the lookups, of the
// renaming and of the template writer, on a tree with an item of every
// kind.
//
// Checked: a lookup gives the file's value with its escapes turned into
// line breaks and tabs, or the text itself; a key exists when the file has
// a line for it. The template writer succeeds; afterwards every key it
// writes has a line, with the translation it had when it had one, and
// every other line of the file (any section, any key) reads as it read
// before; writing the template again changes nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "TavexData.h"
#include "TavexDataChoice.h"
#include "TavexDataStorage.h"
#include "TavexLang.h"
#include "TavexProfile.h"

using fuzzsupport::FileBytes;
using fuzzsupport::Show;
using fuzzsupport::WriteFile;

namespace {

const char kSection[] = "LanguageFile";
const std::size_t kMaxNames = 10;
// The default of ExistLangString, which no translation uses.
const char kNoTranslation[] = "\xE7\xFC^";

// The keys a template holds: the library's texts, then the codes of the
// tree, each choice list followed by its choices' names.
std::vector<std::string> TemplateKeys(TavexDataStorage* lpRoot) {
  std::vector<std::string> vKeys = {"Aucun",
                                    "Touche Invalide",
                                    "OK",
                                    "Modifier...",
                                    "Ajouter...",
                                    "Supprimer...",
                                    "Etes-vous s\xFBr de vouloir supprimer cette entr\xE9"
                                    "e?",
                                    "Confirmation"};
  lpRoot->IterateStructure(
      [](TavexData* lpTavexData, void* lpKeys, void*) {
        std::vector<std::string>& vKeys = *static_cast<std::vector<std::string>*>(lpKeys);
        vKeys.push_back(lpTavexData->GetCode());
        if (TavexDataChoiceList* lpChoices = dynamic_cast<TavexDataChoiceList*>(lpTavexData))
          for (int i = 0; i < lpChoices->GetChoiceSize(); ++i)
            vKeys.push_back(lpChoices->GetChoiceName(lpChoices->GetChoiceValue(i)));
        return true;
      },
      &vKeys, nullptr);
  return vKeys;
}

std::string Fold(const std::string& sName) {
  std::string sFolded = fuzzsupport::Trim(sName);
  for (char& c : sFolded)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return sFolded;
}

std::string Value(const TavexProfileFile& file, const std::string& sSection,
                  const std::string& sKey) {
  return std::string(file.GetString(sSection.c_str(), sKey.c_str(), ""));
}

// The key line a text is looked up by: a line break, which no line holds,
// written as in a translation.
std::string KeyLine(const std::string& sText) {
  std::string sLine;
  for (char c : sText) sLine += c == '\n' ? std::string("\\n") : std::string(1, c);
  return sLine;
}

void CheckLookups(const TavexProfileFile& file, const std::vector<std::string>& vKeys) {
  for (const std::string& sKey : vKeys) {
    const std::string sLine = KeyLine(sKey);
    std::string sValue = Value(file, kSection, sLine).substr(0, 1023);
    String sExpected = sValue.empty() ? String(sKey) : String(sValue);
    if (!sValue.empty()) {
      sExpected.replaceall("\\n", "\n");
      sExpected.replaceall("\\t", "\t");
    }
    const String sTranslated = GetLangString(sKey);
    FUZZ_CHECK(sTranslated == sExpected, "%s translates as %s, not %s", Show(sKey).c_str(),
               Show(sTranslated).c_str(), Show(sExpected).c_str());
    const bool bExists = file.HasValue(kSection, sLine.c_str()) && sValue != kNoTranslation;
    FUZZ_CHECK(ExistLangString(sKey) == bExists, "%s exists: %d", Show(sKey).c_str(), !bExists);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* lpData, std::size_t nSize) {
  const std::string sInput = fuzzsupport::Input(lpData, nSize);
  const std::string sPath = WriteFile("language.lng", sInput);
  TavexProfileFile before;
  FUZZ_CHECK(before.Load(sPath.c_str()), "the file was not read");

  std::unique_ptr<TavexDataStorage> root = fuzzsupport::MakeTree();
  const std::vector<std::string> vTemplateKeys = TemplateKeys(root.get());
  std::vector<std::string> vSections, vKeys;
  fuzzsupport::CandidateNames(sInput, kMaxNames, vSections, vKeys);
  vSections.push_back("");
  vSections.push_back(kSection);

  SetUserLanguageFile(sPath);
  CheckLookups(before, vKeys);
  // A text with line breaks is found by its key written with "\n".
  std::vector<std::string> vBroken;
  for (std::string sKey : vKeys) {
    for (std::size_t n = sKey.find("\\n"); n != std::string::npos; n = sKey.find("\\n", n + 1))
      sKey.replace(n, 2, "\n");
    vBroken.push_back(sKey);
  }
  CheckLookups(before, vBroken);
  CheckLookups(before, vTemplateKeys);
  TavexLangCheckLang(root.get());
  TavexLangSetLang(root.get());
  SetUserLanguageFile("");

  const std::string sTemplate = WriteFile("template.lng", sInput);
  std::vector<char> vName(sTemplate.begin(), sTemplate.end());
  vName.push_back('\0');
  FUZZ_CHECK(TavexWriteTemplateLangFile(root.get(), vName.data()), "the template writer failed");
  const std::string sWritten = FileBytes(sTemplate);
  TavexProfileFile after;
  FUZZ_CHECK(after.Load(sTemplate.c_str()), "the template was not read");

  std::set<std::string> templateKeys;
  for (const std::string& sKey : vTemplateKeys) {
    templateKeys.insert(Fold(sKey));
    const std::string sOld = Value(before, kSection, sKey), sNew = Value(after, kSection, sKey);
    FUZZ_CHECK(after.HasValue(kSection, sKey.c_str()) && (sNew == sOld || sOld.empty()) &&
                   (sNew.empty() || !sOld.empty()),
               "template key %s: %s before, %s after\nfile: %s", Show(sKey).c_str(),
               Show(sOld).c_str(), Show(sNew).c_str(), Show(sWritten).c_str());
  }
  for (const std::string& sSection : vSections)
    for (const std::string& sKey : vKeys) {
      if (Fold(sSection) == Fold(kSection) && templateKeys.count(Fold(sKey))) continue;
      const std::string sOld = Value(before, sSection, sKey), sNew = Value(after, sSection, sKey);
      const bool bOld = before.HasValue(sSection.c_str(), sKey.c_str());
      const bool bNew = after.HasValue(sSection.c_str(), sKey.c_str());
      FUZZ_CHECK(sOld == sNew && bOld == bNew,
                 "[%s] %s: %s (line %d) before the template, %s (line %d) after\nfile: %s",
                 Show(sSection).c_str(), Show(sKey).c_str(), Show(sOld).c_str(), bOld,
                 Show(sNew).c_str(), bNew, Show(sWritten).c_str());
    }

  FUZZ_CHECK(TavexWriteTemplateLangFile(root.get(), vName.data()),
             "the template writer failed the second time");
  const std::string sAgain = FileBytes(sTemplate);
  FUZZ_CHECK(sAgain == sWritten, "the second template changed the file:\n%s\n%s",
             Show(sWritten).c_str(), Show(sAgain).c_str());
  return 0;
}
