#include "MemoryBudget.h"

#include <algorithm>

#include "CxImage.h"
#include "Platform.h"

MemoryBudget::MemoryBudget(std::uint64_t ullTotal) : m_ullTotal(ullTotal) {}

MemoryBudget& MemoryBudget::Process() {
  static MemoryBudget budget([] {
    const std::uint64_t ullPhysical = platform::PhysicalMemory();
    return ullPhysical ? ullPhysical / 4 : std::uint64_t(1) << 30;
  }());
  return budget;
}

void MemoryBudget::Acquire(std::uint64_t ullBytes) {
  std::unique_lock<std::mutex> lock(m_mutex);
  const std::uint64_t ullTicket = m_ullNextTicket++;
  m_changed.wait(lock, [&] {
    return ullTicket == m_ullServing && (m_ullHeld == 0 || m_ullHeld + ullBytes <= m_ullTotal);
  });
  m_ullHeld += ullBytes;
  m_ullPeak = std::max(m_ullPeak, m_ullHeld);
  ++m_ullServing;
  // The next request may fit too.
  m_changed.notify_all();
}

void MemoryBudget::Release(std::uint64_t ullBytes) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ullHeld -= std::min(ullBytes, m_ullHeld);
  }
  m_changed.notify_all();
}

void MemoryBudget::SetTotal(std::uint64_t ullTotal) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ullTotal = ullTotal;
    m_ullPeak = m_ullHeld;
  }
  m_changed.notify_all();
}

std::uint64_t MemoryBudget::Total() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_ullTotal;
}

std::uint64_t MemoryBudget::Held() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_ullHeld;
}

std::uint64_t MemoryBudget::PeakHeld() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_ullPeak;
}

namespace {

// The conversion the request makes of a file of that format, as the image
// layer weighs it: a rotation saves in the format it writes
// (RotationOutputFormat), a JPEG at the layer's default quality; a
// reduction or a bitmap is resampled to a profile size only.
CXIMAGEWORK WorkOf(DWORD dwFormat, const MENUACTIONINFO& info) {
  CXIMAGEWORK work = {};
  work.bRotate = info.iAngle != 0;
  if (!work.bRotate && info.bResize) {
    work.dwWidth = info.iWidth > 0 ? static_cast<DWORD>(info.iWidth) : 0;
    work.dwHeight = info.iHeight > 0 ? static_cast<DWORD>(info.iHeight) : 0;
  }
  work.bJpegQuality = 90;
  if (work.bRotate) {
    work.dwSaveFormat = RotationOutputFormat(dwFormat);
  } else if (info.bExtract) {
    work.dwSaveFormat = CXIMAGE_FORMAT_BMP;
  } else {
    work.dwSaveFormat = CXIMAGE_FORMAT_JPG;
    work.bJpegQuality = static_cast<BYTE>(std::min(std::max(info.iQuality, 0), 100));
  }
  return work;
}

}  // namespace

MemoryReservation::MemoryReservation(const String& sPath, DWORD dwFormat,
                                     const MENUACTIONINFO& info, MemoryBudget& budget)
    : m_budget(budget), m_ullBytes(0) {
  m_ullBytes = CxImage::PeakMemory(sPath.c_str(), dwFormat, WorkOf(dwFormat, info));
  if (m_ullBytes) m_budget.Acquire(m_ullBytes);
}

MemoryReservation::~MemoryReservation() {
  if (m_ullBytes) m_budget.Release(m_ullBytes);
}
