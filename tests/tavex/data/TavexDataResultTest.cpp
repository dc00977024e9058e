// The computed item: when its callback runs, what it is given, what the
// text forms do with and without a callback, and copies.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform.h"
#include "Tavex.h"
#include "TavexDataNumeric.h"
#include "TavexDataResult.h"
#include "TavexDataStorage.h"
#include "TestSupport.h"

using testsupport::ConsoleCapture;

namespace {

// What the callback sees: it writes the parent's code and a width item
// read through the user pointer.
struct CalcContext {
  int iCalls = 0;
  TavexDataStorage* lpSeenParent = nullptr;
  TavexDataInt* lpWidth = nullptr;
};

bool WriteWidth(TavexDataStorage* lpParent, String& sValue, void* lpUserData) {
  CalcContext* lpContext = static_cast<CalcContext*>(lpUserData);
  ++lpContext->iCalls;
  lpContext->lpSeenParent = lpParent;
  sValue.format("%s:%d", lpParent ? lpParent->GetCode().c_str() : "none",
                lpContext->lpWidth->Get());
  return false;  // not looked at
}

struct NotifyCounter {
  int iCalls = 0;
  static bool Count(CNotifier*, void* lpData) {
    ++static_cast<NotifyCounter*>(lpData)->iCalls;
    return true;
  }
};

// The line a result without callback logs; the line number is the
// source's.
void ExpectMissingCallbackLine(const ConsoleCapture& capture) {
  ASSERT_EQ(capture.lines().size(), 1u);
  const std::string sLine = capture.lines()[0];
  const std::string sHead = "TavexDataResult ";
  const std::string sTail = " 00000 : !(m_lpfnCalcFunc)";
  ASSERT_EQ(sLine.size(), sHead.size() + 5 + sTail.size()) << sLine;
  EXPECT_EQ(sLine.substr(0, sHead.size()), sHead) << sLine;
  EXPECT_EQ(sLine.substr(sHead.size() + 5), sTail) << sLine;
  for (size_t i = sHead.size(); i < sHead.size() + 5; ++i)
    EXPECT_TRUE(sLine[i] >= '0' && sLine[i] <= '9') << sLine;
  EXPECT_EQ(capture.entries()[0].attribute, 12);
}

class TavexDataResultTest : public ::testing::Test {
 protected:
  TavexDataResultTest() : m_storage("Page", "Page") {
    m_context.lpWidth = new TavexDataInt("w", "Width", 640);
    m_storage.Add(m_context.lpWidth, 0);
    m_lpResult = new TavexDataResult("r", "Summary", &WriteWidth, &m_context);
    m_storage.Add(m_lpResult, 0);
    m_storage.OnNotify(&NotifyCounter::Count, &m_parentNotified);
    m_lpResult->OnNotify(&NotifyCounter::Count, &m_notified);
  }

  CalcContext m_context;
  NotifyCounter m_notified, m_parentNotified;
  TavexDataStorage m_storage;
  TavexDataResult* m_lpResult;  // owned by m_storage
};

TEST_F(TavexDataResultTest, CalcGivesTheParentAndUserPointerAndNotifiesNobody) {
  EXPECT_EQ(m_lpResult->Get(), "");  // nothing computed yet
  ConsoleCapture capture;
  EXPECT_TRUE(m_lpResult->Calc());
  EXPECT_EQ(m_context.iCalls, 1);
  EXPECT_EQ(m_context.lpSeenParent, &m_storage);
  EXPECT_EQ(m_lpResult->Get(), "Page:640");
  EXPECT_EQ(m_notified.iCalls, 0);
  EXPECT_EQ(m_parentNotified.iCalls, 0);
  EXPECT_TRUE(capture.entries().empty());
}

TEST_F(TavexDataResultTest, EveryTextFormComputesAgain) {
  EXPECT_EQ(m_lpResult->ToString(), "Page:640");
  m_context.lpWidth->Set(800);
  EXPECT_EQ(m_lpResult->Get(), "Page:640");  // Get is the last computation
  EXPECT_EQ(m_lpResult->ToString(), "Page:800");
  EXPECT_EQ(m_lpResult->ToUserString(), "Page:800");
  EXPECT_EQ(m_context.iCalls, 3);

  // What a file holds is replaced by the computation.
  m_context.lpWidth->Set(1024);
  EXPECT_TRUE(m_lpResult->FromString("stale text"));
  EXPECT_EQ(m_lpResult->Get(), "Page:1024");
  EXPECT_EQ(m_context.iCalls, 4);
  EXPECT_EQ(m_notified.iCalls, 0);
}

TEST(TavexDataResult, DetachedItemGetsANullParent) {
  TavexDataInt width("w", "Width", 5);
  CalcContext context;
  context.lpWidth = &width;
  context.lpSeenParent = reinterpret_cast<TavexDataStorage*>(&context);  // overwritten
  TavexDataResult result("r", "R", &WriteWidth, &context);
  EXPECT_EQ(result.ToString(), "none:5");
  EXPECT_EQ(context.lpSeenParent, nullptr);
}

TEST(TavexDataResult, WithoutCallbackEachComputationIsLogged) {
  TavexDataResult result("r", "R", nullptr, nullptr);
  {
    ConsoleCapture capture;
    platform::SetLastError(0);
    EXPECT_FALSE(result.Calc());
    ExpectMissingCallbackLine(capture);
  }
  {
    ConsoleCapture capture;
    platform::SetLastError(0);
    EXPECT_TRUE(result.FromString("kept as read"));
    ExpectMissingCallbackLine(capture);
  }
  EXPECT_EQ(result.Get(), "kept as read");
  {
    ConsoleCapture capture;
    platform::SetLastError(0);
    EXPECT_EQ(result.ToString(), "kept as read");
    ExpectMissingCallbackLine(capture);
  }
}

TEST_F(TavexDataResultTest, CloneKeepsTheCallbackAndStartsEmpty) {
  m_lpResult->Calc();
  m_lpResult->SetFlags(1);
  std::unique_ptr<TavexData> lpClone(m_lpResult->Clone());
  TavexDataResult* lpCopy = dynamic_cast<TavexDataResult*>(lpClone.get());
  ASSERT_NE(lpCopy, nullptr);
  EXPECT_EQ(lpCopy->GetName(), "r");
  EXPECT_EQ(lpCopy->GetCode(), "Summary");
  EXPECT_EQ(lpCopy->GetParent(), nullptr);
  EXPECT_EQ(lpCopy->GetFlags(), 0u);
  EXPECT_EQ(lpCopy->Get(), "");
  // The same callback with the same user pointer; the copy is detached.
  m_context.iCalls = 0;
  EXPECT_TRUE(lpCopy->Calc());
  EXPECT_EQ(m_context.iCalls, 1);
  EXPECT_EQ(lpCopy->Get(), "none:640");
  EXPECT_EQ(m_notified.iCalls, 0);

  TavexDataResult bare("b", "B", nullptr, nullptr);
  std::unique_ptr<TavexData> lpBareClone(bare.Clone());
  ConsoleCapture capture;
  EXPECT_FALSE(lpBareClone->Calc());
  EXPECT_EQ(capture.lines().size(), 1u);
}

TEST(TavexDataResult, ComparesByValue) {
  TavexDataResult a("a", "A", nullptr, nullptr), b("b", "B", nullptr, nullptr);
  ConsoleCapture capture;  // FromString computes, and logs the missing callback
  a.FromString("abc");
  b.FromString("abd");
  EXPECT_EQ(a.Compare(&b), 1);
  EXPECT_EQ(b.Compare(&a), -1);
}

}  // namespace

namespace {

bool CountSiblings(TavexDataStorage* lpParent, String& sValue, void*) {
  int iCount = 0;
  if (lpParent)
    lpParent->IterateChildren(
        [](TavexData*, void* lpCount, void*) {
          ++*static_cast<int*>(lpCount);
          return true;
        },
        &iCount, nullptr);
  sValue.format("%d", iCount);
  return true;
}

TEST(TavexDataResult, TreeServicesComputeFromTheParent) {
  TavexDataStorage root("Racine", "Root");
  TavexDataStorage* lpPage =
      static_cast<TavexDataStorage*>(root.Add(new TavexDataStorage("Page", "Page"), 0));
  TavexDataResult* lpCount = static_cast<TavexDataResult*>(
      lpPage->Add(new TavexDataResult("Nombre", "Count", &CountSiblings, nullptr), 0));
  EXPECT_TRUE(TavexCalc(&root));
  EXPECT_EQ(lpCount->Get(), "1");
  lpPage->Add(new TavexDataInt("Largeur", "Width", 1), 0);
  lpPage->Add(new TavexDataInt("Hauteur", "Height", 1), 0);
  EXPECT_EQ(lpCount->Get(), "1");  // a cache until computed again
  // What a settings file holds is ignored; what is written is fresh.
  EXPECT_TRUE(lpCount->FromString("42"));
  EXPECT_EQ(lpCount->Get(), "3");
  EXPECT_EQ(root.GetString("count"), "3");
  EXPECT_TRUE(TavexReset(&root));
  EXPECT_EQ(lpCount->Get(), "");
  EXPECT_EQ(root.GetUserString("Count"), "3");
}

}  // namespace
