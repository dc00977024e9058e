// The memory the conversions of a process may take at once. A picture's
// conversion needs several bytes a pixel (a 120-million-pixel picture up to
// about 1 GB, however small its file), and every worker thread converts
// one: each waits for its picture's share to fit before the picture is
// read, so that the workers of every conversion running in the process
// (several windows of the file manager may run one each) hold no more
// than the budget between them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "LumivoLib.h"

class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t ullTotal);
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // The process's budget: a quarter of the machine's physical memory (1 GB
  // when the system does not tell it).
  static MemoryBudget& Process();

  // Waits, asleep, until ullBytes fit beside what is held, then holds them.
  // Requests are served in the order they come, so that a large one is not
  // passed over for ever by smaller ones; one larger than the whole budget
  // is served once nothing is held, so that nothing waits for good.
  void Acquire(std::uint64_t ullBytes);
  // Gives back what an Acquire took.
  void Release(std::uint64_t ullBytes);

  // Changes the total (what is held stays held); the waiting requests are
  // looked at again. The peak starts again from what is held.
  void SetTotal(std::uint64_t ullTotal);
  std::uint64_t Total();
  std::uint64_t Held();
  // The most held at once since the budget was made or its total set.
  std::uint64_t PeakHeld();

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::uint64_t m_ullTotal;
  std::uint64_t m_ullHeld = 0;
  std::uint64_t m_ullPeak = 0;
  std::uint64_t m_ullNextTicket = 0;  // given to the next request
  std::uint64_t m_ullServing = 0;     // the ticket whose turn it is
};

// The share of a budget the conversion of one file takes, held for the
// object's life: its constructor waits until the share fits (see
// MemoryBudget::Acquire). The share is what the image layer works out from
// the file's header for the request (CxImage::PeakMemory): the load
// (reduced for a JPEG that is resampled), the resampling or turn, the save
// in the output's format. A file that is no picture takes nothing and does
// not wait. dwFormat is the format the file is opened with (that of its
// extension; 0 lets the content tell). A thread holds one reservation at a time: a second one could
// wait for the first for good.
class MemoryReservation {
 public:
  MemoryReservation(const String& sPath, DWORD dwFormat, const MENUACTIONINFO& info,
                    MemoryBudget& budget = MemoryBudget::Process());
  ~MemoryReservation();
  MemoryReservation(const MemoryReservation&) = delete;
  MemoryReservation& operator=(const MemoryReservation&) = delete;

  std::uint64_t Bytes() const { return m_ullBytes; }

 private:
  MemoryBudget& m_budget;
  std::uint64_t m_ullBytes;
};
