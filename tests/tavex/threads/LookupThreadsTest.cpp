// Lookups in a settings tree from several threads at once, while none
// writes: the conversion's workers read options while the dispatcher reads
// the same tree. Built with ThreadSanitizer too, which fails the program on
// any write a lookup would make.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Tavex.h"
#include "TavexDataList.h"
#include "TavexDataNumeric.h"
#include "TavexDataStorage.h"
#include "TavexDataText.h"
#include "TavexIni.h"
#include "TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// Root { Quality, Title, Copy { Enabled, Prefix }, Profiles: list { Name,
// Width, Sizes: list { Side } } }, read from a file whose rows all carry
// the identifier 0, so that the reader's walk has numbered them.
struct SharedTree {
  TavexDataStorage root{"Root", "Root", TAVEXSUBTYPESTORAGE};
  TavexDataList* lpProfiles = nullptr;

  explicit SharedTree(const std::string& sFile) {
    root.Add(new TavexDataRangedInt("Quality", "Quality", 60, 0, 100), 0);
    root.Add(new TavexDataString("Title", "Title", "Vantoro"), 0);
    TavexDataStorage* lpCopy =
        static_cast<TavexDataStorage*>(root.Add(new TavexDataStorage("Copy", "Copy"), 0));
    lpCopy->Add(new TavexDataBool("Enabled", "Enabled", 1), 0);
    lpCopy->Add(new TavexDataString("Prefix", "Prefix", "Petit_"), 0);
    lpProfiles = static_cast<TavexDataList*>(
        root.Add(new TavexDataList("Profiles", "Profiles", "Profile", 0), 0));
    lpProfiles->Add(new TavexDataString("Name", "Name", ""), 0);
    lpProfiles->Add(new TavexDataBornedInt("Width", "Width", 640, 0, 64000), 0);
    TavexDataList* lpSizes = new TavexDataList("Sizes", "Sizes", "Size", 0);
    lpSizes->Add(new TavexDataInt("Side", "Side", 0), 0);
    lpSizes->PrepareColumns();
    lpProfiles->Add(lpSizes, 0);
    lpProfiles->PrepareColumns();

    std::string sIni = "[@Root]\r\nQuality=75\r\nProfiles=40 40 1 0\r\n[@Root.Profiles]\r\n";
    for (int iRow = 0; iRow < 40; ++iRow) sIni += std::to_string(iRow) + "=0\r\n";
    for (int iRow = 0; iRow < 40; ++iRow) {
      const std::string sRow = std::to_string(iRow);
      sIni += "[@Root.Profiles." + sRow + "]\r\nName=P" + sRow +
              "\r\nWidth=" + std::to_string(100 * iRow) + "\r\nSizes=3 3 1 0\r\n";
      sIni += "[@Root.Profiles." + sRow + ".Sizes]\r\n0=0\r\n1=0\r\n2=0\r\n";
      for (int iSize = 0; iSize < 3; ++iSize)
        sIni += "[@Root.Profiles." + sRow + ".Sizes." + std::to_string(iSize) +
                "]\r\nSide=" + std::to_string(iRow * 10 + iSize) + "\r\n";
    }
    EXPECT_TRUE(WriteBytes(sFile, sIni));
    EXPECT_TRUE(TavexReadINIFile(&root, sFile.c_str(), 1));
  }
};

// One thread's round of lookups; the number of answers that were wrong.
int LookUp(SharedTree& tree) {
  int iWrong = 0;
  auto expect = [&iWrong](bool bRight) { iWrong += bRight ? 0 : 1; };
  expect(StInt(&tree.root, "Quality") == 75);
  expect(StBool(&tree.root, "Enabled"));
  expect(StString(&tree.root, "Prefix") == "Petit_");
  expect(StString(&tree.root, "Title") == "Vantoro");
  // By code, the first match in walk order: row 0's items.
  expect(StString(&tree.root, "Name") == "P0");
  expect(StInt(&tree.root, "Side") == 0);
  expect(StInt(&tree.root, "Missing") == 0);
  expect(TavexGetStructure(&tree.root, "Width") != nullptr);
  for (int iRow = 0; iRow < 40; iRow += 7) {
    const std::string sRow = std::to_string(iRow);
    int iValue = -1;
    expect(
        TavexGetIntValue(TavexGetPath2(&tree.root, "Root.Profiles." + sRow + ".Width"), iValue) &&
        iValue == 100 * iRow);
    expect(TavexGetIntValue(TavexGetPath(&tree.root, "Root.Profiles." + sRow + ".Sizes.2.Side"),
                            iValue) &&
           iValue == iRow * 10 + 2);
    expect(tree.lpProfiles->GetItem(iRow, "Name") == "P" + sRow);
    expect(tree.lpProfiles->GetItemUid(iRow) == static_cast<unsigned long>(iRow));
    expect(tree.lpProfiles->GetItemIndex(static_cast<unsigned long>(iRow)) == iRow);
  }
  return iWrong;
}

TEST(LookupThreads, EightReadersOfOneTreeSeeTheSameValues) {
  TempDir dir;
  SharedTree tree(dir.file("shared.ini"));
  ASSERT_EQ(LookUp(tree), 0);

  std::atomic<int> iWrong{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 8; ++i)
    readers.emplace_back([&] {
      for (int iRound = 0; iRound < 20; ++iRound) iWrong += LookUp(tree);
    });
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(iWrong.load(), 0);
}

}  // namespace
