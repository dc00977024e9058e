// A file flushed to the disk by a thread of its own while it is still
// being written, so that the disk works while the writer does: the last
// flush, at the end, then has little left to do.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "Platform.h"

namespace platform {

class BackgroundFlush {
 public:
  // flush() flushes the file, false on failure with the system error code
  // set. It is called on the thread only, one call at a time.
  explicit BackgroundFlush(std::function<bool()> flush) : m_flush(std::move(flush)) {}
  ~BackgroundFlush() { Finish(); }
  BackgroundFlush(const BackgroundFlush&) = delete;
  BackgroundFlush& operator=(const BackgroundFlush&) = delete;

  // Asks for a flush of what is written so far, as soon as the previous
  // one is over. Without a thread (none could start) nothing happens: the
  // last flush does it all.
  void Request() {
    if (!m_bStarted) {
      if (m_bCannotStart) return;
      try {
        m_thread = std::thread([this] { Run(); });
        m_bStarted = true;
      } catch (const std::system_error&) {
        m_bCannotStart = true;
        return;
      }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nRequested;
    m_wake.notify_one();
  }

  // Ends the thread once the flush under way, if any, is over (those only
  // asked for are left to the last flush). False when a flush failed, with
  // the system error code of the first failure set.
  bool Finish() {
    if (m_bStarted) {
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
      }
      m_wake.notify_one();
      m_thread.join();
      m_bStarted = false;
    }
    if (!m_bFailed) return true;
    SetLastError(m_dwError);
    return false;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [this] { return m_bStop || m_nRequested > m_nDone; });
      if (m_bStop) return;
      const unsigned long nRequested = m_nRequested;
      lock.unlock();
      const bool bFlushed = m_flush();
      const unsigned long dwError = LastError();
      lock.lock();
      m_nDone = nRequested;
      if (!bFlushed && !m_bFailed) {
        m_bFailed = true;
        m_dwError = dwError;
      }
    }
  }

  std::function<bool()> m_flush;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  unsigned long m_nRequested = 0, m_nDone = 0;
  bool m_bStop = false;
  bool m_bStarted = false, m_bCannotStart = false;
  // Written by the thread, read after it ended.
  bool m_bFailed = false;
  unsigned long m_dwError = 0;
};

}  // namespace platform
