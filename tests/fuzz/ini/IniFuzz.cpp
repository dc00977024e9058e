// Settings files: any bytes read into a tree with an item of every kind
// and a list, then written by each writer and read again.
//
// Checked: both writers succeed (whatever a file held, the tree's values
// fit on a line); the file written reads back as the same values; writing
// those again gives the same bytes; strict reading, when it succeeds, reads
// what the normal reading does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "TavexDataList.h"
#include "TavexDataStorage.h"
#include "TavexIni.h"
#include "TavexProfile.h"

using fuzzsupport::Difference;
using fuzzsupport::FileBytes;
using fuzzsupport::Show;
using fuzzsupport::WriteFile;
using testsupport::TreeLines;

namespace {

std::unique_ptr<TavexDataStorage> Read(const std::string& sPath, unsigned int fFlags, bool& bRead) {
  std::unique_ptr<TavexDataStorage> root = fuzzsupport::MakeTree();
  bRead = TavexReadINIFile(root.get(), sPath.c_str(), fFlags);
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* lpData, std::size_t nSize) {
  const std::string sInput = fuzzsupport::Input(lpData, nSize);
  const std::string sPath = WriteFile("settings.ini", sInput);
  {
    TavexProfileFile profile;
    profile.LoadText(sInput.data(), sInput.size());
    if (fuzzsupport::TooManyRows(std::string(profile.GetString("@Root", "Profiles", "")))) return 0;
  }

  bool bRead = false;
  std::unique_ptr<TavexDataStorage> first = Read(sPath, 0, bRead);
  FUZZ_CHECK(bRead, "reading stopped");
  const std::vector<std::string> vFirst = TreeLines(first.get());
  std::unique_ptr<TavexDataStorage> strict = Read(sPath, 1, bRead);
  FUZZ_CHECK(!bRead || TreeLines(strict.get()) == vFirst, "strict reading read otherwise: %s",
             Difference(vFirst, TreeLines(strict.get())).c_str());

  for (const fuzzsupport::IniWriter& writer : fuzzsupport::kIniWriters) {
    // The updating writer works on the file as it was.
    const std::string sOut = WriteFile((std::string(writer.lpszName) + ".ini").c_str(), sInput);
    FUZZ_CHECK(writer.fn(first.get(), sOut.c_str(), 0), "the %s writer failed", writer.lpszName);
    const std::string sWritten = FileBytes(sOut);

    std::unique_ptr<TavexDataStorage> second = Read(sOut, 0, bRead);
    FUZZ_CHECK(bRead, "reading what the %s writer wrote stopped", writer.lpszName);
    const std::vector<std::string> vSecond = TreeLines(second.get());
    FUZZ_CHECK(vSecond == vFirst, "the %s writer's file reads otherwise: %s\nfile: %s",
               writer.lpszName, Difference(vFirst, vSecond).c_str(), Show(sWritten).c_str());

    FUZZ_CHECK(writer.fn(second.get(), sOut.c_str(), 0), "the %s writer failed the second time",
               writer.lpszName);
    const std::string sAgain = FileBytes(sOut);
    FUZZ_CHECK(sAgain == sWritten, "the %s writer wrote\n%s\nthen\n%s", writer.lpszName,
               Show(sWritten).c_str(), Show(sAgain).c_str());
  }
  return 0;
}
