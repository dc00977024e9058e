// The item base, its mix-ins and the storage's part in them: identity,
// paths, code syntax, conditions, notifications and copies.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "FixedCondition.h"
#include "TavexData.h"
#include "TavexDataNumeric.h"
#include "TavexDataStorage.h"
#include "TestSupport.h"

using testsupport::ConsoleCapture;

namespace {

// Reads the children of any storage.
class StorageInspector : public TavexDataStorage {
 public:
  // The member pointer is formed through the derived class, which gives access to the protected
  // vector, yet its type belongs to TavexDataStorage, so it applies to any plain storage. The
  // result is a reference into the storage: it shows later additions and must not outlive the
  // storage.
  static const std::vector<STORAGEITEM>& Items(TavexDataStorage* lpStorage) {
    return lpStorage->*(&StorageInspector::m_vItems);
  }
};

// True when the line is a failed precondition of the unit with the text.
bool IsPreconditionLine(const std::string& sLine, const std::string& sUnit,
                        const std::string& sExpression) {
  // The accepted shape is the unit, two numbers, then " : " and the expression, as in "TavexData
  // 00012 00345 : !(x)". Prefix and suffix are matched exactly at the two ends, and what remains
  // between them goes to the regex.
  const std::string sPrefix = sUnit + " ";
  const std::string sSuffix = " : " + sExpression;
  if (sLine.compare(0, sPrefix.size(), sPrefix) != 0) return false;
  if (sLine.size() < sSuffix.size() ||
      sLine.compare(sLine.size() - sSuffix.size(), sSuffix.size(), sSuffix) != 0)
    return false;
  // Prefix and suffix may share one space, as in "TavexData : !(x)". The count then wraps to the
  // largest size_t, substr takes the rest of the line, and the regex rejects it.
  const std::string sNumbers =
      sLine.substr(sPrefix.size(), sLine.size() - sPrefix.size() - sSuffix.size());
  // regex_match must cover the whole middle part, so extra text around the numbers fails. Each
  // number needs at least five digits, but its value is free, which keeps the tests independent of
  // where the check sits in the source.
  return std::regex_match(sNumbers, std::regex(R"(\d{5,} \d{5,})"));
}

TEST(TavexData, ConstructionStoresIdentityAndStartsDetached) {
  TavexData item("Largeur", "Width", TAVEXTYPESTRING, TAVEXSUBTYPEFONT);
  EXPECT_EQ(item.GetName(), "Largeur");
  EXPECT_EQ(item.GetCode(), "Width");
  EXPECT_EQ(item.GetType(), TAVEXTYPESTRING);
  EXPECT_EQ(item.GetSubType(), TAVEXSUBTYPEFONT);
  EXPECT_EQ(item.GetFlags(), 0u);
  EXPECT_EQ(item.GetParent(), nullptr);
  // With no condition and no callback set, both questions are answered with true.
  EXPECT_TRUE(item.Validate());
  EXPECT_TRUE(item.Notify());
}

TEST(TavexData, NullNameBecomesTheErrorName) {
  TavexData item(nullptr, "Width", TAVEXTYPEINT, TAVEXSUBTYPEINT);
  // The fallback name contains the code, so the code has to be usable even when the name is null.
  // The numeric item below passes its null name on and gets the same text.
  EXPECT_EQ(item.GetName(), "ERROR: Width: lpszName is NULL");
  TavexDataInt number(nullptr, "Height", 3);
  EXPECT_EQ(number.GetName(), "ERROR: Height: lpszName is NULL");
}

TEST(TavexData, SettersReplaceAndAnswerTrue) {
  TavexData item("a", "b", TAVEXTYPEINT, TAVEXSUBTYPEINT);
  EXPECT_TRUE(item.SetName("Nom"));
  EXPECT_TRUE(item.SetCode("Code"));
  EXPECT_TRUE(item.SetFlags(0x0A));
  EXPECT_EQ(item.GetName(), "Nom");
  EXPECT_EQ(item.GetCode(), "Code");
  EXPECT_EQ(item.GetFlags(), 0x0Au);
}

TEST(TavexData, IsFlagSetTestsAnyBit) {
  TavexData item("a", "b", TAVEXTYPEINT, TAVEXSUBTYPEINT);
  item.SetFlags(0x02);
  // One common bit is enough: 0x02 & 3 gives 0x02, though bit 0x01 is not set. A test for the
  // whole mask would answer false here. A mask of 0 shares no bit with anything, hence the last
  // false.
  EXPECT_TRUE(item.IsFlagSet(3));
  EXPECT_TRUE(item.IsFlagSet(0x02));
  EXPECT_FALSE(item.IsFlagSet(0x01));
  EXPECT_FALSE(item.IsFlagSet(0));
}

TEST(TavexData, PlainItemBehaviours) {
  TavexData item("a", "b", TAVEXTYPEINT, TAVEXSUBTYPEINT);
  TavexDataInt number("n", "n", 5);
  EXPECT_EQ(item.ToString(), "Dummy");
  EXPECT_EQ(item.ToUserString(), "Dummy");
  // A plain item holds no value, so it reads back nothing but its own fixed text, compared with
  // letter case.
  EXPECT_TRUE(item.FromString("Dummy"));
  EXPECT_FALSE(item.FromString("dummy"));
  EXPECT_FALSE(item.FromString(""));
  EXPECT_FALSE(item.Calc());
  EXPECT_TRUE(item.Check());
  // 0 is the answer both for an item compared with itself and for one of another class, so a
  // caller cannot tell "equal" from "not comparable" by it.
  EXPECT_EQ(item.Compare(&number), 0);
  EXPECT_EQ(item.Compare(&item), 0);
  // Same type and sub type as the integer item, but not its class.
  EXPECT_EQ(number.Compare(&item), 0);
  item.Reset();
  EXPECT_EQ(item.ToString(), "Dummy");
}

TEST(TavexData, ToUserStringFollowsAnOverriddenToString) {
  struct Shown : TavexData {
    Shown() : TavexData("a", "b", TAVEXTYPESTRING, TAVEXSUBTYPESTRING) {}
    String ToString() override { return "texte"; }
  } item;
  // Calling through the base reference shows that ToUserString goes through the virtual ToString.
  // Had it returned the fixed text itself, this would give "Dummy".
  TavexData& base = item;
  EXPECT_EQ(base.ToUserString(), "texte");
}

TEST(TavexData, CloneOfPlainItemIsDetachedAndBare) {
  TavexDataStorage root("Racine", "Root");
  TavexData* lpItem =
      root.Add(new TavexData(nullptr, "Code", TAVEXTYPEDOUBLE, TAVEXSUBTYPEDATE), 0);
  FixedCondition never(false);
  // The condition, flags and callback are all chosen to differ from a new item's state. If the
  // clone took them over, Validate and Notify would answer false and the flags would be 8.
  lpItem->SetCondition(&never, false);
  lpItem->SetFlags(0x08);
  lpItem->OnNotify([](CNotifier*, void*) { return false; }, nullptr);
  std::unique_ptr<TavexData> lpCopy(lpItem->Clone());
  ASSERT_TRUE(lpCopy);
  // typeid on the dereferenced pointer gives the dynamic type, so a clone of some derived class
  // would fail here.
  EXPECT_EQ(typeid(*lpCopy), typeid(TavexData));
  // The fallback name is carried over whole; it is not wrapped in a second error text.
  EXPECT_EQ(lpCopy->GetName(), "ERROR: Code: lpszName is NULL");
  EXPECT_EQ(lpCopy->GetCode(), "Code");
  EXPECT_EQ(lpCopy->GetType(), TAVEXTYPEDOUBLE);
  EXPECT_EQ(lpCopy->GetSubType(), TAVEXSUBTYPEDATE);
  EXPECT_EQ(lpCopy->GetParent(), nullptr);
  EXPECT_EQ(lpCopy->GetFlags(), 0u);
  EXPECT_TRUE(lpCopy->Validate());
  EXPECT_TRUE(lpCopy->Notify());
}

// --- Mix-ins -------------------------------------------------------------

TEST(CConditionable, ValidateAsksTheConditionAndInvertsIt) {
  struct Case {
    bool bAnswer;
    bool bInvert;
    bool bValid;
  };
  // All four combinations are listed. The item is valid exactly when answer and invert differ:
  // true with invert set gives false, false with invert set gives true.
  const Case cases[] = {
      {true, false, true}, {false, false, false}, {true, true, false}, {false, true, true}};
  for (const Case& c : cases) {
    FixedCondition condition(c.bAnswer);
    // The item is declared after the condition whose address it receives, so it is destroyed first
    // and never refers to a dead condition.
    TavexDataInt item("n", "n", 0);
    item.SetCondition(&condition, c.bInvert);
    EXPECT_EQ(item.Validate(), c.bValid) << c.bAnswer << c.bInvert;
  }
  CCondition always;
  EXPECT_TRUE(always.Validate());
}

TEST(CConditionable, ReplacingAConditionWarnsOnceAndKeepsTheSecond) {
  FixedCondition first(true);
  FixedCondition second(false);
  TavexDataInt item("n", "n", 0);
  // Capturing starts before the first SetCondition, so the test also proves that setting a
  // condition on an item without one prints nothing.
  ConsoleCapture capture;
  item.SetCondition(&first, false);
  EXPECT_TRUE(capture.entries().empty());
  item.SetCondition(&second, false);
  // The expected text below is split after \x82 because a hex escape takes every hex digit that
  // follows it, and the "c" of "crasement" is one.
  ASSERT_EQ(capture.lines().size(), 1u);
  // The 1252 text as the console shows it, in OEM code page 437.
  EXPECT_EQ(capture.lines()[0],
            "Attention: \x82"
            "crasement d'une condition existante");
  EXPECT_EQ(capture.entries()[0].attribute, 12);
  // The first condition would answer true, so false shows that the second one is in force.
  EXPECT_FALSE(item.Validate());
}

TEST(CNotifier, NotifyCallsTheCallbackWithItselfAndItsData) {
  struct Seen {
    CNotifier* lpNotifier = nullptr;
    int iCalls = 0;
  } seen;
  TavexDataInt item("n", "n", 0);
  // The lambda captures nothing, so it converts to a plain function pointer. Its state travels
  // through the data pointer, and seen must therefore live as long as the item can notify.
  item.OnNotify(
      [](CNotifier* lpNotifier, void* lpData) {
        Seen* lpSeen = static_cast<Seen*>(lpData);
        lpSeen->lpNotifier = lpNotifier;
        ++lpSeen->iCalls;
        return false;
      },
      &seen);
  EXPECT_FALSE(item.Notify());
  EXPECT_EQ(seen.iCalls, 1);
  // The callback receives the CNotifier part of the item, whose address may differ from that of
  // the item itself. The cast makes both sides the same base pointer.
  EXPECT_EQ(seen.lpNotifier, static_cast<CNotifier*>(&item));
  // A null callback removes the earlier one: Notify answers true again and the count stays at 1.
  item.OnNotify(nullptr, nullptr);
  EXPECT_TRUE(item.Notify());
  EXPECT_EQ(seen.iCalls, 1);
}

TEST(CComparable, StubAnswers) {
  CComparable a, b;
  EXPECT_EQ(a.CompareTo(&b), 0);
  EXPECT_FALSE(a.CanCompare(&b));
  EXPECT_FALSE(a.CanCompare(nullptr));
}

// --- Code syntax -------------------------------------------------------------

TEST(TavexData, CheckCodeSyntaxAcceptsAsciiLettersAndDigitsOnly) {
  struct Case {
    const char* lpszCode;
    bool bValid;
  };
  // The empty code passes because it has no character to refuse. The last case holds two bad
  // bytes, so its single line of output shows that the check stops at the first.
  const Case cases[] = {{"Width", true},      {"Width2", true},     {"", true},
                        {"Max_Width", false}, {"Max Width", false}, {"Prof.Width", false},
                        {"\xE9t\xE9", false}};
  for (const Case& c : cases) {
    TavexData item("a", c.lpszCode, TAVEXTYPEINT, TAVEXSUBTYPEINT);
    // A new capture for each case, opened after the item is built, holds the output of this one
    // check.
    ConsoleCapture capture;
    EXPECT_EQ(item.CheckCodeSyntax(), c.bValid) << c.lpszCode;
    const std::vector<std::string> lines = capture.lines();
    if (c.bValid) {
      EXPECT_TRUE(lines.empty()) << c.lpszCode;
      continue;
    }
    // One line, at the first bad character only.
    ASSERT_EQ(lines.size(), 1u) << c.lpszCode;
    EXPECT_TRUE(IsPreconditionLine(lines[0], "TavexData", "!(isalnum(sCode.at(i)))")) << lines[0];
    EXPECT_EQ(capture.entries()[0].attribute, 12);
  }
}

// --- Place in the tree ---------------------------------------------------------

TEST(TavexData, PathAndRootFollowTheParents) {
  TavexDataStorage root("Racine", "Root");
  // This item and the one inside the inner storage share the code "N". Codes may repeat in
  // different storages; the path is what tells the two apart.
  TavexData* lpN = root.Add(new TavexDataInt("n", "N", 1), 0);
  TavexDataStorage* lpA =
      static_cast<TavexDataStorage*>(root.Add(new TavexDataStorage("a", "A"), 0));
  TavexData* lpDeep = lpA->Add(new TavexDataInt("n", "N", 2), 0);

  EXPECT_EQ(root.GetPath(), "Root");
  EXPECT_EQ(lpN->GetPath(), "Root.N");
  EXPECT_EQ(lpA->GetPath(), "Root.A");
  EXPECT_EQ(lpDeep->GetPath(), "Root.A.N");

  EXPECT_EQ(root.GetRoot(), &root);
  EXPECT_EQ(lpN->GetRoot(), &root);
  EXPECT_EQ(lpDeep->GetRoot(), &root);
  EXPECT_EQ(lpDeep->GetParent(), lpA);

  // Only the addresses may be compared below. The object is a double item, so calling a storage
  // method through the pointer from GetRoot would be undefined behaviour.
  TavexDataDouble detached("d", "D", 1.0);
  // A detached value item is its own root (typed as a storage pointer).
  EXPECT_EQ(static_cast<void*>(detached.GetRoot()), static_cast<void*>(&detached));
  EXPECT_EQ(detached.GetPath(), "D");
}

// --- Storage ---------------------------------------------------------------------

TEST(TavexDataStorage, NewStorageIsAnEmptyContainer) {
  TavexDataStorage storage("Page", "Page");
  EXPECT_EQ(storage.GetType(), TAVEXTYPESTORAGE);
  EXPECT_EQ(storage.GetSubType(), TAVEXSUBTYPESTORAGE);
  EXPECT_TRUE(StorageInspector::Items(&storage).empty());
  // The optional third argument replaces the default sub type of a storage.
  TavexDataStorage list("Liste", "List", TAVEXSUBTYPELIST);
  EXPECT_EQ(list.GetSubType(), TAVEXSUBTYPELIST);
}

TEST(TavexDataStorage, AddAttachesAndKeepsOrder) {
  TavexDataStorage storage("Page", "Page");
  TavexData* lpFirst = new TavexDataInt("a", "A", 1);
  TavexData* lpSecond = new TavexDataBool("b", "B", 0);
  // Add hands back the pointer it was given, which lets callers create and attach an item in one
  // expression.
  EXPECT_EQ(storage.Add(lpFirst, 0), lpFirst);
  EXPECT_EQ(storage.Add(lpSecond, 7), lpSecond);
  EXPECT_EQ(lpFirst->GetParent(), &storage);
  const std::vector<STORAGEITEM>& items = StorageInspector::Items(&storage);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].lpTavexData, lpFirst);
  EXPECT_EQ(items[1].lpTavexData, lpSecond);
  // This flag value belongs to the storage's entry, not to the item: it is the second argument of
  // Add and is separate from SetFlags.
  EXPECT_EQ(items[1].fFlags, 7u);
}

TEST(TavexDataStorage, AddRefusesNull) {
  TavexDataStorage storage("Page", "Page");
  ConsoleCapture capture;
  // A null item is refused without an entry being made, so the vector does not need to be searched
  // for null pointers after such a call. The refusal is reported by one line.
  EXPECT_EQ(storage.Add(nullptr, 0), nullptr);
  EXPECT_TRUE(StorageInspector::Items(&storage).empty());
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_TRUE(IsPreconditionLine(capture.lines()[0], "TavexDataStorage", "!(lpTavexData)"))
      << capture.lines()[0];
}

TEST(TavexDataStorage, CloneCopiesTheTreeDeeply) {
  TavexDataStorage root("Racine", "Root");
  // Two kinds of flags are tested here. The item's own flags, 1 on this root, are dropped by the
  // copy, while the entry flags, 3 for the first child, are kept.
  root.SetFlags(1);
  TavexDataInt* lpQuality = new TavexDataInt("Qualit\xE9", "Quality", 60);
  root.Add(lpQuality, 3);
  TavexDataStorage* lpInner = new TavexDataStorage("Profils", "Profiles");
  root.Add(lpInner, 0);
  TavexDataDouble* lpRatio = new TavexDataDouble("Rapport", "Ratio", 1.5);
  // The fixed precision of 2 makes 1.5 print as "1.50". The copy prints the same text below, so
  // the precision is copied along with the value.
  lpRatio->SetPrecision(true, 2);
  lpInner->Add(lpRatio, 0);
  // The value now differs from the default of 60, which lets the test see which of the two the
  // copy takes as its default.
  lpQuality->Set(75);

  std::unique_ptr<TavexData> lpCopy(root.Clone());
  ASSERT_TRUE(lpCopy);
  // This must stop the test on failure, because the static_cast after it is valid only for a real
  // storage.
  ASSERT_EQ(typeid(*lpCopy), typeid(TavexDataStorage));
  TavexDataStorage* lpRoot = static_cast<TavexDataStorage*>(lpCopy.get());
  EXPECT_EQ(lpRoot->GetName(), "Racine");
  EXPECT_EQ(lpRoot->GetCode(), "Root");
  EXPECT_EQ(lpRoot->GetFlags(), 0u);
  EXPECT_EQ(lpRoot->GetParent(), nullptr);

  const std::vector<STORAGEITEM>& items = StorageInspector::Items(lpRoot);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_NE(items[0].lpTavexData, lpQuality);
  EXPECT_EQ(items[0].fFlags, 3u);
  EXPECT_EQ(items[0].lpTavexData->GetParent(), lpRoot);
  // The path is built from the copied parents, so it proves that the copy's children point to the
  // new storages and not to the source's.
  EXPECT_EQ(items[0].lpTavexData->GetPath(), "Root.Quality");
  EXPECT_EQ(items[0].lpTavexData->ToString(), "75");
  // The copied value is the copy's default.
  items[0].lpTavexData->FromString("1");
  // Trace: the copy holds 75, FromString makes it 1, and Reset gives 75. A copy that kept the
  // source's default would give 60.
  items[0].lpTavexData->Reset();
  EXPECT_EQ(items[0].lpTavexData->ToString(), "75");

  ASSERT_EQ(items[1].lpTavexData->GetType(), TAVEXTYPESTORAGE);
  TavexDataStorage* lpInnerCopy = static_cast<TavexDataStorage*>(items[1].lpTavexData);
  EXPECT_NE(lpInnerCopy, lpInner);
  const std::vector<STORAGEITEM>& inner = StorageInspector::Items(lpInnerCopy);
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(inner[0].lpTavexData->GetPath(), "Root.Profiles.Ratio");
  EXPECT_EQ(inner[0].lpTavexData->ToString(), "1.50");
  EXPECT_EQ(inner[0].lpTavexData->GetRoot(), lpRoot);

  // The source is untouched by changes to the copy.
  inner[0].lpTavexData->FromString("9");
  EXPECT_EQ(lpRatio->ToString(), "1.50");
}

// --- Change notification --------------------------------------------------------

struct Recorder {
  // Neither pointer is owned: the event list and the text must outlive the recorder's use as
  // callback data.
  std::vector<std::string>* lpEvents;
  const char* lpszWho;
};

// Shared by every watched item. The data pointer says who was notified, and appending to one
// common list keeps the order of the calls.
bool Record(CNotifier*, void* lpData) {
  Recorder* lpRecorder = static_cast<Recorder*>(lpData);
  lpRecorder->lpEvents->push_back(lpRecorder->lpszWho);
  return true;
}

class Notification : public ::testing::Test {
 protected:
  void SetUp() override {
    lpPage = static_cast<TavexDataStorage*>(root.Add(new TavexDataStorage("p", "Page"), 0));
    lpItem = static_cast<TavexDataInt*>(lpPage->Add(new TavexDataInt("i", "Item", 10), 0));
    // The callbacks are set after the tree is built, so the list starts empty whatever adding
    // items may do.
    root.OnNotify(Record, &rootRecorder);
    lpPage->OnNotify(Record, &pageRecorder);
    lpItem->OnNotify(Record, &itemRecorder);
  }
  // Members are destroyed in reverse order, so the tree goes before the recorders and the
  // recorders before the list they point to. Keep root below them.
  std::vector<std::string> events;
  Recorder rootRecorder{&events, "root"};
  Recorder pageRecorder{&events, "parent"};
  Recorder itemRecorder{&events, "item"};
  TavexDataStorage root{"r", "Root"};
  TavexDataStorage* lpPage = nullptr;
  TavexDataInt* lpItem = nullptr;
  // The order matters, since vectors are compared element by element: the item is told first, then
  // its direct parent.
  const std::vector<std::string> kChanged{"item", "parent"};
};

TEST_F(Notification, SetNotifiesItemThenParentOnlyOnChange) {
  // 10 becomes 42, so two events are recorded. The second Set(42) finds the value unchanged: it
  // still answers true but records nothing.
  EXPECT_TRUE(lpItem->Set(42));
  EXPECT_EQ(events, kChanged);  // the grandparent hears nothing
  events.clear();
  EXPECT_TRUE(lpItem->Set(42));
  EXPECT_TRUE(events.empty());
}

TEST_F(Notification, ResetNotifiesOnlyWhenTheValueChanges) {
  // The item still holds its default of 10, so there is nothing to change and nobody to tell.
  lpItem->Reset();
  EXPECT_TRUE(events.empty());
  lpItem->Set(42);
  events.clear();
  lpItem->Reset();
  EXPECT_EQ(events, kChanged);
  EXPECT_EQ(lpItem->Get(), 10);
}

TEST_F(Notification, FromStringPutsTheDefaultBackSilently) {
  lpItem->Set(42);
  events.clear();
  // Back to the default without a word, then Set(10) changes nothing.
  EXPECT_TRUE(lpItem->FromString("10"));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(lpItem->Get(), 10);

  lpItem->Set(42);
  events.clear();
  // The default goes in before the text is read, so a failed read leaves 10, not the 42 held
  // before, and does so without an event.
  EXPECT_FALSE(lpItem->FromString("abc"));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(lpItem->Get(), 10);

  // The same value as before the call still differs from the default.
  lpItem->Set(42);
  events.clear();
  // Trace: 42 is silently replaced by the default 10, then Set(42) sees a change from 10 and
  // notifies, although the value before and after the call is the same.
  EXPECT_TRUE(lpItem->FromString("42"));
  EXPECT_EQ(events, kChanged);
}

TEST_F(Notification, DetachedItemNotifiesItselfOnly) {
  TavexDataDouble item("d", "D", 1.0);
  // The fixture's item recorder is reused on an item outside the tree; with no parent, a single
  // "item" event remains.
  item.OnNotify(Record, &itemRecorder);
  item.Set(2.0);
  EXPECT_EQ(events, std::vector<std::string>{"item"});
}

}  // namespace
