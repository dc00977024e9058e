// The memory budget the conversions' workers share: never more held at
// once than its total, a request larger than the whole budget served
// alone, requests served in turn; and the share one file's conversion
// takes, as the image layer weighs it for the request.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CxImage.h"
#include "ImageTestFiles.h"
#include "JpegTestFiles.h"
#include "LumivoLib.h"
#include "MemoryBudget.h"
#include "TestSupport.h"

namespace {

// Polls until the condition holds (true) or five seconds have passed.
bool Eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// A thread that acquires its bytes, holds them until told to go, then
// releases them.
class Holder {
 public:
  Holder(MemoryBudget& budget, std::uint64_t ullBytes)
      : m_thread([this, &budget, ullBytes] {
          budget.Acquire(ullBytes);
          m_bHolding = true;
          while (!m_bGo) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          budget.Release(ullBytes);
          m_bHolding = false;
        }) {}
  ~Holder() {
    m_bGo = true;
    m_thread.join();
  }
  bool Holding() const { return m_bHolding; }
  void Go() { m_bGo = true; }

 private:
  std::atomic<bool> m_bHolding{false};
  std::atomic<bool> m_bGo{false};
  std::thread m_thread;
};

// A request still waiting after a while that would have let it through.
bool StillWaiting(const Holder& holder) {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return !holder.Holding();
}

}  // namespace

TEST(MemoryBudget, ManyThreadsNeverHoldMoreThanTheTotal) {
  MemoryBudget budget(100);
  std::atomic<std::uint64_t> held{0}, most{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 12; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        const std::uint64_t bytes = 10 + (t * 7 + i * 13) % 51;
        budget.Acquire(bytes);
        const std::uint64_t now = held += bytes;
        for (std::uint64_t seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        held -= bytes;
        budget.Release(bytes);
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_LE(most.load(), 100u);
  EXPECT_GT(most.load(), 60u);  // several at once, as far as they fit
  EXPECT_EQ(budget.Held(), 0u);
  EXPECT_LE(budget.PeakHeld(), 100u);
}

// A request larger than the whole budget waits until nothing is held, then
// runs alone; what comes after it waits for it.
TEST(MemoryBudget, ARequestLargerThanTheBudgetRunsAlone) {
  MemoryBudget budget(100);
  Holder small(budget, 30);
  ASSERT_TRUE(Eventually([&] { return small.Holding(); }));
  Holder huge(budget, 250);
  EXPECT_TRUE(StillWaiting(huge));
  Holder next(budget, 10);
  EXPECT_TRUE(StillWaiting(next));
  small.Go();
  ASSERT_TRUE(Eventually([&] { return huge.Holding(); }));
  EXPECT_EQ(budget.Held(), 250u);
  EXPECT_TRUE(StillWaiting(next));
  huge.Go();
  ASSERT_TRUE(Eventually([&] { return next.Holding(); }));
  next.Go();
  EXPECT_TRUE(Eventually([&] { return budget.Held() == 0; }));
  EXPECT_EQ(budget.PeakHeld(), 250u);
}

// A request that does not fit yet is not passed by a smaller one that
// would: each is served in turn, so that large pictures are not put off
// for ever. A larger total lets the waiting ones through at once.
TEST(MemoryBudget, RequestsAreServedInTurn) {
  MemoryBudget budget(100);
  Holder first(budget, 60);
  ASSERT_TRUE(Eventually([&] { return first.Holding(); }));
  Holder second(budget, 50);
  EXPECT_TRUE(StillWaiting(second));
  Holder third(budget, 10);
  EXPECT_TRUE(StillWaiting(third));
  budget.SetTotal(120);
  EXPECT_TRUE(Eventually([&] { return second.Holding() && third.Holding(); }));
  EXPECT_EQ(budget.Held(), 120u);
}

// The share of one file: what the image layer weighs for the request (a
// JPEG resampled by the profile decodes at a reduced size, a rotation
// saves in the source's format); nothing for a file that is no picture,
// which never waits, even on a budget held whole.
TEST(MemoryBudget, AReservationTakesTheConversionsShare) {
  testsupport::TempDir dir;
  const std::string sPng = dir.file("big.png"), sJpeg = dir.file("big.jpg");
  const std::string sText = dir.file("notes.txt");
  ASSERT_TRUE(testsupport::WriteBytes(sPng, imagetest::MakePlainPng(4000, 3000)));
  ASSERT_TRUE(testsupport::WriteBytes(sJpeg, imagetest::MakeJpeg(4000, 3000, imagetest::Scene)));
  ASSERT_TRUE(testsupport::WriteBytes(sText, "no picture"));
  MENUACTIONINFO reduce = {}, extract = {}, rotate = {};
  reduce.bResize = 1;
  reduce.iWidth = 1024;
  reduce.iQuality = 60;
  extract.bExtract = 1;
  rotate.iAngle = 90;
  const struct {
    const std::string* lpPath;
    DWORD dwFormat;  // the one its extension gives
    const MENUACTIONINFO* lpInfo;
    CXIMAGEWORK work;
  } cases[] = {
      {&sPng, CXIMAGE_FORMAT_PNG, &reduce, {1024, 0, false, CXIMAGE_FORMAT_JPG, 60}},
      {&sPng, CXIMAGE_FORMAT_PNG, &extract, {0, 0, false, CXIMAGE_FORMAT_BMP, 90}},
      {&sPng, CXIMAGE_FORMAT_PNG, &rotate, {0, 0, true, CXIMAGE_FORMAT_PNG, 90}},
      {&sJpeg, CXIMAGE_FORMAT_JPG, &reduce, {1024, 0, false, CXIMAGE_FORMAT_JPG, 60}},
      {&sJpeg, CXIMAGE_FORMAT_JPG, &rotate, {0, 0, true, CXIMAGE_FORMAT_JPG, 90}},
  };
  MemoryBudget budget(1u << 30);
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.lpPath + (c.lpInfo->iAngle     ? " turned"
                              : c.lpInfo->bExtract ? " as bitmap"
                                                   : ""));
    const std::uint64_t ullWeighed = CxImage::PeakMemory(c.lpPath->c_str(), 0, c.work);
    EXPECT_GT(ullWeighed, 0u);
    MemoryReservation reservation(*c.lpPath, c.dwFormat, *c.lpInfo, budget);
    EXPECT_EQ(reservation.Bytes(), ullWeighed);
    EXPECT_EQ(budget.Held(), ullWeighed);
  }
  EXPECT_EQ(budget.Held(), 0u);
  // Twelve million pixels: the whole PNG at several bytes a pixel; the JPEG
  // decoded at a quarter of its sides for a 500-pixel profile (twice the
  // profile's size is kept for the resampler).
  EXPECT_GT(CxImage::PeakMemory(sPng.c_str(), 0, cases[0].work), 4u * 12000000u);
  EXPECT_LT(CxImage::PeakMemory(sJpeg.c_str(), 0, {500, 0, false, CXIMAGE_FORMAT_JPG, 60}),
            CxImage::PeakMemory(sJpeg.c_str(), 0, {0, 0, false, CXIMAGE_FORMAT_BMP, 90}) / 3);

  MemoryBudget full(100);
  full.Acquire(100);
  const MemoryReservation none(sText, CXIMAGE_FORMAT_UNKNOWN, extract, full);
  EXPECT_EQ(none.Bytes(), 0u);
  EXPECT_EQ(full.Held(), 100u);
}
