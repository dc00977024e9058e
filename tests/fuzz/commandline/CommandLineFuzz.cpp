// The command line, in both forms, on a tree with an item of every kind.
//
// Input: one argument per line for the vector form; the whole input (up to
// a NUL) is also parsed as one command-line text.
//
// Checked: the text form applies what the vector form applies to the
// tokens of the text; whatever the options set survives the settings file:
// both writers write it (unless a value holds a line break, which no file
// can hold: then they refuse and leave the file as it was) and it reads
// back as set.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CParser.h"
#include "FuzzSupport.h"
#include "TavexCommandLine.h"
#include "TavexDataList.h"
#include "TavexDataStorage.h"
#include "TavexIni.h"

using fuzzsupport::Difference;
using fuzzsupport::Show;
using testsupport::TreeLines;

namespace {

// The text form's tokens are cut to this size, terminating zero included.
const int kTokenSize = 256;

// An argument vector of copies, argv[0] the program.
class Arguments {
 public:
  explicit Arguments(const std::vector<std::string>& vArgs) {
    m_vStorage.push_back(std::vector<char>{'p', 'r', 'o', 'g', '\0'});
    for (const std::string& sArg : vArgs) {
      std::vector<char> vArg(sArg.begin(), sArg.end());
      vArg.push_back('\0');
      m_vStorage.push_back(vArg);
    }
    for (std::vector<char>& vArg : m_vStorage) m_vPointers.push_back(vArg.data());
  }
  int argc() const { return static_cast<int>(m_vPointers.size()); }
  char** argv() { return m_vPointers.data(); }

 private:
  std::vector<std::vector<char>> m_vStorage;
  std::vector<char*> m_vPointers;
};

// An option that would build rows by the thousand (see TooManyRows).
bool BuildsManyRows(const std::string& sArg) {
  const std::string::size_type nEqual = sArg.find('=');
  if (sArg.empty() || sArg[0] != '-' || nEqual == std::string::npos) return false;
  return String(sArg.substr(1, nEqual - 1)).strcmpi("Profiles") &&
         fuzzsupport::TooManyRows(sArg.substr(nEqual + 1));
}

// What reading a file does to the rows that options may have numbered
// otherwise: a row whose identifier is 0 takes its index (only the first
// row keeps 0), and the list's counter rises above every identifier (but
// the largest).
void SettleRowIdentifiers(TavexDataStorage* lpRoot) {
  TavexDataList* lpList = fuzzsupport::ProfilesOf(lpRoot);
  for (int iRow = 1; iRow < lpList->GetNbItems(); ++iRow)
    if (lpList->GetItemUid(iRow) == 0) lpList->GetStorage(iRow)->FromString(std::to_string(iRow));
  lpList->SettleNextRowId(lpList->GetNextRowId());
}

// The tree written by both writers and read back.
void CheckSurvivesTheFile(TavexDataStorage* lpRoot, const char* lpszForm) {
  SettleRowIdentifiers(lpRoot);
  const std::vector<std::string> vSet = TreeLines(lpRoot);
  const bool bBreak = fuzzsupport::HoldsLineBreak(lpRoot);
  const std::string sPrevious = "[@]\r\nRoot=-1\r\n";
  for (const fuzzsupport::IniWriter& writer : fuzzsupport::kIniWriters) {
    const std::string sPath = fuzzsupport::WriteFile("options.ini", sPrevious);
    const bool bWritten = writer.fn(lpRoot, sPath.c_str(), 0);
    const std::string sFile = fuzzsupport::FileBytes(sPath);
    if (bBreak) {
      FUZZ_CHECK(!bWritten && sFile == sPrevious,
                 "%s: a value with a line break was written, or the refusal changed the file",
                 lpszForm);
      continue;
    }
    FUZZ_CHECK(bWritten, "%s: the options could not be written", lpszForm);
    std::unique_ptr<TavexDataStorage> back = fuzzsupport::MakeTree();
    FUZZ_CHECK(TavexReadINIFile(back.get(), sPath.c_str(), 0), "reading stopped");
    const std::vector<std::string> vBack = TreeLines(back.get());
    FUZZ_CHECK(vBack == vSet, "%s: the options read back otherwise: %s\nfile: %s", lpszForm,
               Difference(vSet, vBack).c_str(), Show(sFile).c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* lpData, std::size_t nSize) {
  const std::string sInput = fuzzsupport::Input(lpData, nSize);
  const std::vector<std::string> vArgs = fuzzsupport::Split(sInput, '\n');
  for (const std::string& sArg : vArgs)
    if (BuildsManyRows(sArg.substr(0, sArg.find('\0')))) return 0;

  // The vector form.
  std::unique_ptr<TavexDataStorage> fromVector = fuzzsupport::MakeTree();
  Arguments arguments(vArgs);
  TavexParseCommandLine(fromVector.get(), arguments.argc(), arguments.argv());
  CheckSurvivesTheFile(fromVector.get(), "argument vector");

  // The text form, and the vector form on its tokens.
  const std::string sLine = sInput.substr(0, sInput.find('\0'));
  std::vector<std::string> vTokens;
  CParser parser(sLine.c_str());
  char szToken[kTokenSize];
  while (parser.Next(szToken, kTokenSize)) vTokens.push_back(szToken);
  for (const std::string& sToken : vTokens)
    if (BuildsManyRows(sToken)) return 0;
  std::unique_ptr<TavexDataStorage> fromLine = fuzzsupport::MakeTree();
  std::vector<char> vLine(sLine.begin(), sLine.end());
  vLine.push_back('\0');
  FUZZ_CHECK(TavexParseCommandLine(fromLine.get(), vLine.data()), "the text form failed");
  std::unique_ptr<TavexDataStorage> fromTokens = fuzzsupport::MakeTree();
  Arguments tokens(vTokens);
  TavexParseCommandLine(fromTokens.get(), tokens.argc(), tokens.argv());
  FUZZ_CHECK(TreeLines(fromLine.get()) == TreeLines(fromTokens.get()),
             "the text form applied otherwise than its tokens: %s",
             Difference(TreeLines(fromTokens.get()), TreeLines(fromLine.get())).c_str());
  CheckSurvivesTheFile(fromLine.get(), "text form");
  TavexUsage(fromLine.get());
  return 0;
}
