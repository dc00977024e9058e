// The profile-file engine on any bytes, followed by changes.
//
// Input: the file's bytes, then optionally a line ";;ops" and one change
// or lookup per line, its fields separated by "|" ("\n" and "\r" in a field
// stand for line breaks):
//   s|section|key|value   set a value        k|section|key   remove a key
//   x|section             remove a section   g|section|key|default|size
//   keep                  unnamed sections keep their headers from then on
// Besides these, every key name found in the file is set, in the section
// names found in it, to one of a few values with blanks and quotes.
//
// Checked: every lookup, cut to buffers of any size, is the whole value
// cut there and ends with a zero; the lookup that reads the file afresh
// (ReadString, what the language functions use) gives what the loaded
// profile gives; after the changes and a save, the file read again gives
// every lookup as the profile in memory did, and every key set reads back
// as it was set.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "TavexProfile.h"

using fuzzsupport::Show;
using fuzzsupport::Trim;

namespace {

const std::size_t kMaxNames = 8;
// Lookups also made by reading the file afresh (each reads it whole).
const std::size_t kMaxFreshLookups = 16;

struct Lookup {
  std::string section, key, def;
};

// Names are looked up ignoring the case of A to Z only.
std::string Fold(const std::string& sName) {
  std::string sFolded = Trim(sName);
  for (char& c : sFolded)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return sFolded;
}

// What a lookup gives for a value that was set.
std::string AsLookedUp(const std::string& sValue) {
  std::string sText = Trim(sValue);
  if (sText.size() >= 2 && (sText[0] == '"' || sText[0] == '\'') && sText.back() == sText[0])
    sText = sText.substr(1, sText.size() - 2);
  return sText;
}

std::string Unescape(const std::string& sField) {
  std::string sText;
  for (std::size_t i = 0; i < sField.size(); ++i) {
    if (sField[i] == '\\' && i + 1 < sField.size() &&
        (sField[i + 1] == 'n' || sField[i + 1] == 'r')) {
      sText += sField[++i] == 'n' ? '\n' : '\r';
    } else {
      sText += sField[i];
    }
  }
  return sText;
}

std::string Get(const TavexProfileFile& profile, const Lookup& l) {
  return std::string(profile.GetString(l.section.c_str(), l.key.c_str(), l.def.c_str()));
}

// The lookup into buffers of many sizes, each allocated to its exact size
// so that the sanitizer sees a write past it, and afresh from the file.
void CheckLookup(const TavexProfileFile& profile, const std::string& sPath, const Lookup& l,
                 unsigned nAskedSize, bool bFresh) {
  const std::string sWhole = Get(profile, l);
  const unsigned nLength = static_cast<unsigned>(sWhole.size());
  const unsigned sizes[] = {0, 1, 2, 3, nLength, nLength + 1, nLength + 2, 1024, nAskedSize};
  for (unsigned nSize : sizes) {
    std::unique_ptr<char[]> lpBuffer(new char[nSize ? nSize : 1]);
    const DWORD n =
        profile.GetString(l.section.c_str(), l.key.c_str(), l.def.c_str(), lpBuffer.get(), nSize);
    const unsigned nWant = nSize == 0 ? 0 : (nLength < nSize - 1 ? nLength : nSize - 1);
    FUZZ_CHECK(n == nWant, "[%s] %s: %u characters in a buffer of %u, %u expected",
               Show(l.section).c_str(), Show(l.key).c_str(), unsigned(n), nSize, nWant);
    if (nSize == 0) continue;
    FUZZ_CHECK(std::memcmp(lpBuffer.get(), sWhole.data(), n) == 0 && lpBuffer[n] == '\0',
               "[%s] %s: the buffer of %u does not hold the start of %s", Show(l.section).c_str(),
               Show(l.key).c_str(), nSize, Show(sWhole).c_str());
  }
  for (unsigned nSize : {nLength + 1, nLength > 2 ? nLength - 2 : 1}) {
    if (!bFresh) break;
    std::unique_ptr<char[]> lpMine(new char[nSize]), lpRead(new char[nSize]);
    const DWORD n =
        profile.GetString(l.section.c_str(), l.key.c_str(), l.def.c_str(), lpMine.get(), nSize);
    const DWORD m = TavexProfileFile::ReadString(sPath.c_str(), l.section.c_str(), l.key.c_str(),
                                                 l.def.c_str(), lpRead.get(), nSize);
    FUZZ_CHECK(n == m && std::memcmp(lpMine.get(), lpRead.get(), n + 1) == 0,
               "[%s] %s: the loaded file gives %s, reading it afresh %s", Show(l.section).c_str(),
               Show(l.key).c_str(), Show(std::string(lpMine.get(), n)).c_str(),
               Show(std::string(lpRead.get(), m)).c_str());
  }
  // With a line for the key, the default does not matter; without one the
  // default is the answer.
  const Lookup a{l.section, l.key, "a"}, b{l.section, l.key, "b"};
  FUZZ_CHECK(
      profile.HasValue(l.section.c_str(), l.key.c_str()) == (Get(profile, a) == Get(profile, b)),
      "[%s] %s: HasValue disagrees with the lookup", Show(l.section).c_str(), Show(l.key).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* lpData, std::size_t nSize) {
  std::string sFile, sOps;
  fuzzsupport::SplitAt(fuzzsupport::Input(lpData, nSize), "\n;;ops\n", sFile, sOps);
  const std::string sPath = fuzzsupport::WriteFile("profile.ini", sFile);

  TavexProfileFile profile;
  FUZZ_CHECK(profile.Load(sPath.c_str()), "the file was not read");
  TavexProfileFile fromText;
  fromText.LoadText(sFile.data(), sFile.size());
  FUZZ_CHECK(std::string(fromText.GetText()) == std::string(profile.GetText()),
             "LoadText and Load differ");

  std::vector<std::string> vSections, vKeys;
  fuzzsupport::CandidateNames(sFile, kMaxNames, vSections, vKeys);
  vSections.push_back("");
  std::vector<Lookup> vLookups;
  std::vector<unsigned> vSizes;
  for (const std::string& sSection : vSections)
    for (const std::string& sKey : vKeys) {
      vLookups.push_back(Lookup{sSection, sKey, "  def 'x'  "});
      vSizes.push_back(5);
    }

  // The changes, with what each key set must read back as.
  std::map<std::pair<std::string, std::string>, std::string> expected;
  auto set = [&](const std::string& sSection, const std::string& sKey, const std::string& sValue) {
    if (profile.SetString(sSection.c_str(), sKey.c_str(), sValue.c_str()))
      expected[{Fold(sSection), Fold(sKey)}] = AsLookedUp(sValue);
    vLookups.push_back(Lookup{sSection, sKey, ""});
    vSizes.push_back(3);
  };
  auto forget = [&](const std::string& sSection, const std::string* lpKey) {
    for (auto it = expected.begin(); it != expected.end();) {
      if (it->first.first == Fold(sSection) && (!lpKey || it->first.second == Fold(*lpKey)))
        it = expected.erase(it);
      else
        ++it;
    }
  };
  const char* const values[] = {"v", "  lead", "trail  ", "\"q\"", "'x' ", "", "a=b", "\t[t]\t"};
  std::size_t nValue = 0;
  for (const std::string& sSection : vSections)
    for (const std::string& sKey : vKeys) set(sSection, sKey, values[nValue++ % 8]);

  for (const std::string& sLine : fuzzsupport::Split(sOps, '\n')) {
    std::vector<std::string> f = fuzzsupport::Split(sLine, '|');
    // The fields as the engine sees them: up to a NUL.
    for (std::string& sField : f) sField = Unescape(sField).c_str();
    f.resize(5);
    if (f[0] == "s") {
      set(f[1], f[2], f[3]);
    } else if (f[0] == "k") {
      FUZZ_CHECK(profile.SetString(f[1].c_str(), f[2].c_str(), nullptr), "removing a key failed");
      forget(f[1], &f[2]);
    } else if (f[0] == "x") {
      FUZZ_CHECK(profile.SetString(f[1].c_str(), nullptr, nullptr), "removing a section failed");
      forget(f[1], nullptr);
    } else if (f[0] == "keep") {
      profile.KeepUnnamedSections();
    } else if (f[0] == "g") {
      vLookups.push_back(Lookup{f[1], f[2], f[3]});
      vSizes.push_back(static_cast<unsigned>(String(f[4]).toi()) % 4096);
    }
  }
  std::vector<std::string> vBefore;
  for (std::size_t i = 0; i < vLookups.size(); ++i) {
    vBefore.push_back(Get(profile, vLookups[i]));
    // The file is the one loaded as long as nothing changed.
    if (!profile.IsModified())
      CheckLookup(profile, sPath, vLookups[i], vSizes[i], i < kMaxFreshLookups);
  }

  const bool bModified = profile.IsModified();
  FUZZ_CHECK(profile.Save(), "the save failed");
  const std::string sSaved = fuzzsupport::FileBytes(sPath);
  FUZZ_CHECK(sSaved == (bModified ? std::string(profile.GetText()) : sFile),
             "the file does not hold what was saved");

  TavexProfileFile reloaded;
  FUZZ_CHECK(reloaded.Load(sPath.c_str()), "the saved file was not read");
  for (std::size_t i = 0; i < vLookups.size(); ++i) {
    const std::string sAfter = Get(reloaded, vLookups[i]);
    FUZZ_CHECK(sAfter == vBefore[i], "[%s] %s: %s before the save, %s after it (file %s)",
               Show(vLookups[i].section).c_str(), Show(vLookups[i].key).c_str(),
               Show(vBefore[i]).c_str(), Show(sAfter).c_str(), Show(sSaved).c_str());
    CheckLookup(reloaded, sPath, vLookups[i], vSizes[i], i < kMaxFreshLookups);
  }
  for (const auto& entry : expected) {
    const std::string sAfter = Get(reloaded, Lookup{entry.first.first, entry.first.second, ""});
    FUZZ_CHECK(sAfter == entry.second, "[%s] %s: set as %s, reads back as %s",
               Show(entry.first.first).c_str(), Show(entry.first.second).c_str(),
               Show(entry.second).c_str(), Show(sAfter).c_str());
  }
  return 0;
}
