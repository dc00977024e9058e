// The locks libde265's Windows build is given (tools/libde265-sync): each
// object behaves as the system's kind it stands for, under threads that
// contend for it, and the handles it did not make still reach the system.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "libde265-sync.h"

namespace {

// What another thread's timed wait on the handle gives.
DWORD WaitElsewhere(HANDLE handle, DWORD milliseconds) {
  DWORD result = WAIT_FAILED;
  std::thread other([&] { result = WaitForSingleObject(handle, milliseconds); });
  other.join();
  return result;
}

TEST(Libde265Sync, MutexHeldAgainByItsOwnerAndFreeAfterAsManyReleases) {
  HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitElsewhere(mutex, 20), static_cast<DWORD>(WAIT_TIMEOUT));
  // Only the owner releases it.
  BOOL foreign = TRUE;
  DWORD error = 0;
  std::thread other([&] {
    foreign = ReleaseMutex(mutex);
    error = GetLastError();
  });
  other.join();
  EXPECT_FALSE(foreign);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_OWNER));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(WaitElsewhere(mutex, 20), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  // Free now: another thread takes it (and ends holding it, as Windows
  // leaves an abandoned mutex to the next waiter; this one is not waited on
  // again).
  EXPECT_EQ(WaitElsewhere(mutex, 20), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(mutex));
}

TEST(Libde265Sync, SemaphoreCountsAndEventLetsOneWaiterThrough) {
  HANDLE semaphore = CreateSemaphore(nullptr, 1, 2, nullptr);
  ASSERT_NE(semaphore, nullptr);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 20), static_cast<DWORD>(WAIT_TIMEOUT));
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));  // past its maximum
  EXPECT_EQ(WaitElsewhere(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitElsewhere(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitElsewhere(semaphore, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(CloseHandle(semaphore));

  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(SetEvent(event));
  EXPECT_EQ(WaitElsewhere(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(CloseHandle(event));
}

// The library's condition: waiters release the mutex and wait on a
// semaphore in one call, the last one woken by a broadcast sets an event
// the broadcaster waits for. Many rounds of many threads: none is lost, the
// count under the mutex is exact.
TEST(Libde265Sync, ConditionOfTheLibraryUnderContention) {
  HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
  HANDLE queue = CreateSemaphore(nullptr, 0, 0x7fffffff, nullptr);
  HANDLE done = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE ready = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  ASSERT_TRUE(mutex && queue && done && ready);
  const int kThreads = 8, kRounds = 200;
  // waiting: those queued since the last broadcast; woken: those of the
  // last broadcast yet to leave the queue (the broadcaster holds the mutex
  // until they have, so that no later waiter takes their place).
  int round = 0, waiting = 0, work = 0;
  volatile LONG woken = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int r = 1; r <= kRounds; ++r) {
        WaitForSingleObject(mutex, INFINITE);
        if (++work == r * kThreads) SetEvent(ready);
        while (round < r) {
          ++waiting;
          SignalObjectAndWait(mutex, queue, INFINITE, FALSE);
          if (InterlockedDecrement(&woken) == 0) SetEvent(done);
          WaitForSingleObject(mutex, INFINITE);
        }
        ReleaseMutex(mutex);
      }
    });
  for (int r = 1; r <= kRounds; ++r) {
    // Every thread has done its work of the round before the next starts.
    ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0) << "round " << r;
    WaitForSingleObject(mutex, INFINITE);
    round = r;
    const int broadcast = waiting;
    woken = waiting;
    waiting = 0;
    if (broadcast) {
      ReleaseSemaphore(queue, broadcast, nullptr);
      ASSERT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0) << "round " << r;
    }
    ReleaseMutex(mutex);
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(work, kThreads * kRounds);
  for (HANDLE h : {mutex, queue, done, ready}) EXPECT_TRUE(CloseHandle(h));
}

TEST(Libde265Sync, HandlesMadeElsewhereGoToTheSystem) {
  // A thread's handle, joined and closed as the library does.
  HANDLE thread = CreateThread(
      nullptr, 0, [](LPVOID) -> DWORD { return 7; }, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(CloseHandle(thread));
  // A named object is the system's, seen by another open of its name.
  HANDLE named = CreateEvent(nullptr, TRUE, FALSE, "VantoroLibde265SyncTest");
  ASSERT_NE(named, nullptr);
  HANDLE opened = OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, "VantoroLibde265SyncTest");
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(SetEvent(opened));
  EXPECT_EQ(WaitForSingleObject(named, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(opened));
  EXPECT_TRUE(CloseHandle(named));
  // A closed handle fails as it does for the system.
  EXPECT_FALSE(CloseHandle(opened));
}

}  // namespace
#endif
