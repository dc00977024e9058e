// What the fuzzing harnesses share: a finding that stops the run with a
// message, a folder for the files of the process, inputs cut into parts,
// and a settings tree that holds an item of every kind and a list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TestFiles.h"

class TavexData;
class TavexDataStorage;
class TavexDataList;

namespace fuzzsupport {

// Prints the message (printf-style) and aborts: libFuzzer keeps the input
// as a finding.
[[noreturn]] void Fail(const char* lpszFormat, ...) __attribute__((format(printf, 1, 2)));

#define FUZZ_CHECK(condition, ...)                      \
  do {                                                  \
    if (!(condition)) ::fuzzsupport::Fail(__VA_ARGS__); \
  } while (0)

// The bytes with everything but printable ASCII as \xNN, for messages.
std::string Show(const std::string& sBytes);
// The lines of two trees that differ, for messages.
std::string Difference(const std::vector<std::string>& vFirst,
                       const std::vector<std::string>& vSecond);

// The library's log printer writes nowhere in the harnesses (their
// LLVMFuzzerInitialize is here): damaged input makes it report failed
// preconditions, which are expected and would only slow the run down.

// The process's folder for files, made on first use and removed at exit.
const testsupport::TempDir& Dir();
// Puts the bytes into the file of that name in the folder; its path.
std::string WriteFile(const char* lpszName, const std::string& sBytes);
// The whole file.
std::string FileBytes(const std::string& sPath);

// The two writers of settings files.
struct IniWriter {
  const char* lpszName;
  bool (*fn)(TavexDataStorage*, const char*, unsigned int);
};
extern const IniWriter kIniWriters[2];

// The input's bytes.
inline std::string Input(const std::uint8_t* lpData, std::size_t nSize) {
  return std::string(reinterpret_cast<const char*>(lpData), nSize);
}
// Cuts the text at the first separator: false (and sFirst the whole text)
// when there is none.
bool SplitAt(const std::string& sText, const std::string& sSeparator, std::string& sFirst,
             std::string& sRest);
// The pieces between the separators (an empty text gives one empty piece).
std::vector<std::string> Split(const std::string& sText, char cSeparator);
// The lines of a text, ended by "\r", "\n" or both.
std::vector<std::string> Lines(const std::string& sText);

// The blanks of the profile format around a name or value.
std::string Trim(const std::string& sText);
// The names a text of the profile format may hold, as a reader or a
// translator could ask for them: what lies between "[" and the last "]" of
// a header line, and what comes before the first "=" of any other line,
// each as written and trimmed. At most nMax of each, without repeats.
void CandidateNames(const std::string& sText, std::size_t nMax, std::vector<std::string>& vSections,
                    std::vector<std::string>& vKeys);

// A settings tree with an item of every kind:
//   Root { Count, Show, Width, Progress, Quality, Type (choices 2 Texte,
//   5 Images), Color, HotKey, Zoom, Ratio (2 decimals), Title, Font,
//   LogFile, Folder, Date, Notes (multi-line), Rows (computed: the number
//   of profiles), Advanced { Log, Empty {} }, Profiles: list { Name,
//   Quality, Hidden (not a column), Tags (multi-line) }, Current (a row of
//   Profiles) }
std::unique_ptr<TavexDataStorage> MakeTree();
// Its list.
TavexDataList* ProfilesOf(TavexDataStorage* lpRoot);

// Whether a list's text form would build more rows than keep a harness
// fast. Building 64 rows runs the same code as building 100 000, and
// counts above the list's limit, which it refuses at once, stay in.
bool TooManyRows(const std::string& sListText);

// Whether an item other than a multi-line text holds a line break, which
// no settings file can hold.
bool HoldsLineBreak(TavexDataStorage* lpRoot);

}  // namespace fuzzsupport
