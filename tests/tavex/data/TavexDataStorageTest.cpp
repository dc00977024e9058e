// The storage: its walks and their stop rule, the accessors by code, its
// own text form and its deep copy.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Tavex.h"
#include "TavexDataNumeric.h"
#include "TavexDataStorage.h"
#include "TestSupport.h"

using testsupport::ConsoleCapture;
using testsupport::Logged;

namespace {

// Records the codes visited and stops at the code in lpContext2 (if any).
bool Visit(TavexData* lpTavexData, void* lpContext1, void* lpContext2) {
  static_cast<std::vector<std::string>*>(lpContext1)->push_back(lpTavexData->GetCode());
  const char* lpszStop = static_cast<const char*>(lpContext2);
  return !(lpszStop && lpTavexData->GetCode() == lpszStop);
}

// Reaches the children to plant what Add refuses.
class StorageAccess : public TavexDataStorage {
 public:
  static std::vector<STORAGEITEM>& Items(TavexDataStorage* lpStorage) {
    return lpStorage->*(&StorageAccess::m_vItems);
  }
};

// Root { A (integer), Inner { B, C } }
class StorageTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root.Add(new TavexDataInt("a", "A", 1), 0);
    lpInner = static_cast<TavexDataStorage*>(root.Add(new TavexDataStorage("in", "Inner"), 0));
    lpInner->Add(new TavexDataInt("b", "B", 2), 0);
    lpInner->Add(new TavexDataInt("c", "C", 3), 0);
  }
  TavexDataStorage root{"Racine", "Root"};
  TavexDataStorage* lpInner = nullptr;
};

typedef bool (TavexDataStorage::*Walk)(TavexDataStorage::fnTavexDataAction, void*, void*);

struct WalkCase {
  const char* lpszWalk;
  Walk walk;
  const char* lpszStop;
  bool bResult;
  std::vector<std::string> visited;
};

TEST_F(StorageTree, WalksVisitInOrderAndStopEverywhereAtTheFirstFalse) {
  const WalkCase cases[] = {
      {"Iterate", &TavexDataStorage::Iterate, nullptr, true, {"Root", "A", "Inner", "B", "C"}},
      {"Iterate", &TavexDataStorage::Iterate, "Inner", false, {"Root", "A", "Inner"}},
      {"Iterate", &TavexDataStorage::Iterate, "Root", false, {"Root"}},
      {"Iterate", &TavexDataStorage::Iterate, "B", false, {"Root", "A", "Inner", "B"}},
      {"Iterate", &TavexDataStorage::Iterate, "C", false, {"Root", "A", "Inner", "B", "C"}},
      {"IterateStructure",
       &TavexDataStorage::IterateStructure,
       nullptr,
       true,
       {"Root", "A", "Inner", "B", "C"}},
      {"IterateStructure",
       &TavexDataStorage::IterateStructure,
       "Inner",
       false,
       {"Root", "A", "Inner"}},
      {"IterateChildren", &TavexDataStorage::IterateChildren, nullptr, true, {"A", "Inner"}},
      {"IterateChildren", &TavexDataStorage::IterateChildren, "A", false, {"A"}},
  };
  for (const WalkCase& c : cases) {
    std::vector<std::string> visited;
    ConsoleCapture capture;
    EXPECT_EQ((root.*c.walk)(Visit, &visited, const_cast<char*>(c.lpszStop)), c.bResult)
        << c.lpszWalk << " stop " << (c.lpszStop ? c.lpszStop : "-");
    EXPECT_EQ(visited, c.visited) << c.lpszWalk << " stop " << (c.lpszStop ? c.lpszStop : "-");
    EXPECT_TRUE(capture.lines().empty());
  }
}

TEST_F(StorageTree, WalksPassBothContextsUnchanged) {
  struct Seen {
    void* lpContext1;
    void* lpContext2;
    int iCalls;
  };
  static Seen seen;
  seen = Seen{nullptr, nullptr, 0};
  int iFirst = 0, iSecond = 0;
  auto check = [](TavexData*, void* lpContext1, void* lpContext2) {
    if (seen.iCalls++ == 0) {
      seen.lpContext1 = lpContext1;
      seen.lpContext2 = lpContext2;
    }
    return lpContext1 == seen.lpContext1 && lpContext2 == seen.lpContext2;
  };
  EXPECT_TRUE(root.Iterate(check, &iFirst, &iSecond));
  EXPECT_EQ(seen.lpContext1, &iFirst);
  EXPECT_EQ(seen.lpContext2, &iSecond);
  EXPECT_EQ(seen.iCalls, 5);
}

// A callback may grow the storage it is called for: the number of children
// is read again before each one.
TEST_F(StorageTree, WalkReadsTheNumberOfChildrenBeforeEachChild) {
  auto grow = [](TavexData* lpTavexData, void* lpContext1, void*) {
    static_cast<std::vector<std::string>*>(lpContext1)->push_back(lpTavexData->GetCode());
    if (lpTavexData->GetCode() == "Root")
      for (int i = 0; i < 20; ++i)  // enough to move the vector's storage
        static_cast<TavexDataStorage*>(lpTavexData)->Add(new TavexDataInt("n", "N", i), 0);
    return true;
  };
  std::vector<std::string> visited;
  EXPECT_TRUE(root.Iterate(grow, &visited, nullptr));
  EXPECT_EQ(visited.size(), 25u);
  EXPECT_EQ(visited.back(), "N");
}

TEST_F(StorageTree, NullChildOrNullCallbackStopsTheWalkWithALine) {
  StorageAccess::Items(lpInner).push_back(STORAGEITEM{nullptr, 0});
  const Walk walks[] = {&TavexDataStorage::Iterate, &TavexDataStorage::IterateStructure};
  for (Walk walk : walks) {
    std::vector<std::string> visited;
    ConsoleCapture capture;
    EXPECT_FALSE((root.*walk)(Visit, &visited, nullptr));
    EXPECT_EQ(visited, (std::vector<std::string>{"Root", "A", "Inner", "B", "C"}));
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(Logged(capture.lines()[0], "TavexDataStorage", "!(lpTavexData)"));
  }
  {
    std::vector<std::string> visited;
    ConsoleCapture capture;
    EXPECT_FALSE(lpInner->IterateChildren(Visit, &visited, nullptr));
    EXPECT_EQ(visited, (std::vector<std::string>{"B", "C"}));
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(Logged(capture.lines()[0], "TavexDataStorage", "!(lpTavexData)"));
  }
  StorageAccess::Items(lpInner).pop_back();

  for (Walk walk : {&TavexDataStorage::Iterate, &TavexDataStorage::IterateStructure,
                    &TavexDataStorage::IterateChildren}) {
    ConsoleCapture capture;
    EXPECT_FALSE((root.*walk)(nullptr, nullptr, nullptr));
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(Logged(capture.lines()[0], "TavexDataStorage", "!(fnAction)"));
  }
}

// --- Accessors by code -------------------------------------------------------------

class StorageAccessors : public ::testing::Test {
 protected:
  void SetUp() override {
    // The nested Size comes first in walk order: Nested is added before the
    // direct one.
    TavexDataStorage* lpNested =
        static_cast<TavexDataStorage*>(root.Add(new TavexDataStorage("n", "Nested"), 0));
    lpNested->Add(new TavexDataInt("taille", "Size", 10), 0);
    root.Add(new TavexDataInt("taille", "Size", 20), 0);
    root.Add(new TavexDataBool("actif", "Enabled", 1), 0);
    root.Add(new TavexDataColor("couleur", "Colour", 0x0000FF), 0);
    root.Add(new TavexDataDouble("rapport", "Ratio", 1.5), 0);
  }
  TavexDataStorage root{"Racine", "Root"};
};

TEST_F(StorageAccessors, FirstItemInWalkOrderWinsIgnoringCase) {
  ConsoleCapture capture;
  EXPECT_EQ(root.GetInteger("Size"), 10);
  EXPECT_EQ(root.GetInteger("SIZE"), 10);
  EXPECT_EQ(root.GetString("size"), "10");
  EXPECT_EQ(root.GetInteger("enabled"), 1);  // any integer sub type
  EXPECT_EQ(root.GetString("Colour"), "255");
  EXPECT_EQ(root.GetUserString("Colour"), "#FF0000");
  EXPECT_EQ(root.GetString("Ratio"), "1.5");
  // The storages themselves are items too.
  EXPECT_EQ(root.GetString("Root"), "-1");
  EXPECT_EQ(root.GetUserString("nested"), "...");
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(StorageAccessors, MissingCodeOrNonIntegerGivesTheFailureAndOneLine) {
  const std::string kIntText = "!(lp = (TavexDataInt*)TavexGetSilent( this, sCode))";
  const std::string kText = "!(lp = TavexGetSilent( this, sCode))";
  struct Case {
    const char* lpszWhat;
    std::string (*call)(TavexDataStorage&);
    std::string sResult;
    const std::string* lpsLine;
  };
  const Case cases[] = {
      {"GetInteger missing",
       [](TavexDataStorage& s) { return std::to_string(s.GetInteger("Width")); }, "-1", &kIntText},
      {"GetInteger floating-point",
       [](TavexDataStorage& s) { return std::to_string(s.GetInteger("Ratio")); }, "-1", &kIntText},
      {"GetInteger storage",
       [](TavexDataStorage& s) { return std::to_string(s.GetInteger("Nested")); }, "-1", &kIntText},
      {"GetString missing", [](TavexDataStorage& s) { return std::string(s.GetString("W")); }, "",
       &kText},
      {"GetUserString missing",
       [](TavexDataStorage& s) { return std::string(s.GetUserString("")); }, "", &kText},
  };
  for (const Case& c : cases) {
    ConsoleCapture capture;
    EXPECT_EQ(c.call(root), c.sResult) << c.lpszWhat;
    ASSERT_EQ(capture.lines().size(), 1u) << c.lpszWhat;
    EXPECT_TRUE(Logged(capture.lines()[0], "TavexDataStorage", *c.lpsLine)) << c.lpszWhat;
  }
}

// --- Text form and copy ------------------------------------------------------------

TEST(TavexDataStorage, TextFormIsTheRowIdentifier) {
  struct Case {
    const char* lpszText;
    const char* lpszPrinted;
  };
  const Case cases[] = {{"12", "12"}, {"abc", "0"}, {"  -3 and more", "-3"},
                        {"", "0"},    {"-1", "-1"}, {"99999999999", "2147483647"}};
  for (const Case& c : cases) {
    TavexDataStorage storage("s", "S");
    EXPECT_EQ(storage.ToString(), "-1");
    EXPECT_TRUE(storage.FromString(c.lpszText));
    EXPECT_EQ(storage.ToString(), c.lpszPrinted) << c.lpszText;
    EXPECT_EQ(storage.ToUserString(), "...");
  }
}

TEST_F(StorageTree, CloneKeepsTheRowIdentifierAndOutlivesTheSource) {
  std::unique_ptr<TavexDataStorage> lpSource(new TavexDataStorage("Racine", "Root"));
  lpSource->FromString("7");
  TavexDataStorage* lpPage =
      static_cast<TavexDataStorage*>(lpSource->Add(new TavexDataStorage("p", "Page"), 2));
  lpPage->FromString("3");
  TavexDataInt* lpWidth = static_cast<TavexDataInt*>(lpPage->Add(new TavexDataInt("w", "W", 1), 0));
  lpWidth->Set(640);

  std::unique_ptr<TavexDataStorage> lpCopy(static_cast<TavexDataStorage*>(lpSource->Clone()));
  ASSERT_TRUE(lpCopy);
  lpSource.reset();  // the copy shares nothing with it

  EXPECT_EQ(lpCopy->ToString(), "7");
  EXPECT_EQ(lpCopy->GetString("Page"), "3");
  EXPECT_EQ(StorageAccess::Items(lpCopy.get())[0].fFlags, 2u);
  EXPECT_EQ(lpCopy->GetInteger("w"), 640);
  TavexData* lpCopiedWidth = TavexGet(lpCopy.get(), "W");
  ASSERT_TRUE(lpCopiedWidth);
  EXPECT_EQ(lpCopiedWidth->GetPath(), "Root.Page.W");
  lpCopiedWidth->FromString("2");
  lpCopiedWidth->Reset();
  EXPECT_EQ(lpCopy->GetInteger("W"), 640);
}

}  // namespace
