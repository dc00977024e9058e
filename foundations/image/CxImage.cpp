#include "CxImage.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "ImageCodecs.h"
#include "ImageEncode.h"
#include "ImageProbe.h"
#include "PlatformFiles.h"

CxImage::CxImage() : m_wBpp(0), m_bJpegQuality(90) {}

CxImage::CxImage(const char* lpszFileName, DWORD dwImageType) : CxImage() {
  Load(lpszFileName, dwImageType);
}

CxImage::~CxImage() = default;

namespace {

// Files above this size are not read: no picture within the pixel limit
// needs more.
const std::size_t kMaxImageFileSize = 512u * 1024u * 1024u;

}  // namespace

void CxImage::Load(const char* lpszFileName, DWORD dwImageType) {
  if (dwImageType > CXIMAGE_FORMAT_TIF) return;  // no decoder for the others
  std::string file;
  if (platform::ReadWholeFile(lpszFileName, file, kMaxImageFileSize) !=
          platform::FileReadStatus::Ok ||
      file.empty())
    return;
  const unsigned char* lpBytes = reinterpret_cast<const unsigned char*>(file.data());
  cximage::ProbeResult probe;
  if (!cximage::ProbeImage(lpBytes, file.size(), probe)) return;
  if (dwImageType != CXIMAGE_FORMAT_UNKNOWN && probe.iFormat != static_cast<int>(dwImageType))
    return;
  cximage::Pixels pixels;
  unsigned bpp = 0;
  if (!cximage::DecodeImage(lpBytes, file.size(), probe, pixels, bpp)) return;
  m_pixels = std::move(pixels);
  m_wBpp = static_cast<WORD>(bpp);
}

bool CxImage::IsValid() const { return !m_pixels.Empty(); }
DWORD CxImage::GetWidth() const { return m_pixels.Width(); }
DWORD CxImage::GetHeight() const { return m_pixels.Height(); }
WORD CxImage::GetBpp() const { return IsValid() ? m_wBpp : 0; }

void CxImage::Assign(cximage::Pixels&& pixels, CxImage* iDst) {
  CxImage* target = iDst ? iDst : this;
  target->m_pixels = std::move(pixels);
  if (target != this) {
    target->m_wBpp = m_wBpp;
    target->m_bJpegQuality = m_bJpegQuality;
  }
}

bool CxImage::Resample2(long newx, long newy, InterpolationMethod, OverflowMethod, CxImage* iDst,
                        bool) {
  if (!IsValid() || newx < 1 || newy < 1 ||
      !cximage::WithinPixelLimit(static_cast<unsigned long>(newx),
                                 static_cast<unsigned long>(newy)))
    return false;
  cximage::Pixels result;
  // The filter tables are vectors: memory running out must not reach the
  // host process as an exception.
  try {
    if (!cximage::Resample(m_pixels, static_cast<std::uint32_t>(newx),
                           static_cast<std::uint32_t>(newy), result))
      return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  Assign(std::move(result), iDst);
  return true;
}

bool CxImage::Rotate2(float angle, CxImage* iDst, InterpolationMethod, OverflowMethod, tagRGBQUAD*,
                      bool, bool bKeepOriginalSize) {
  if (!IsValid() || !std::isfinite(angle)) return false;
  const float turns = angle / 90.0f;
  if (turns != std::floor(turns)) return false;
  const long quarter = ((static_cast<long>(std::fmod(turns, 4.0f)) % 4) + 4) % 4;
  const bool bSquare = m_pixels.Width() == m_pixels.Height();
  if (bKeepOriginalSize && (quarter == 1 || quarter == 3) && !bSquare) return false;
  cximage::Pixels result;
  switch (quarter) {
    case 0:
      if (!iDst || iDst == this) return true;
      if (!result.Allocate(m_pixels.Width(), m_pixels.Height(), m_pixels.Channels())) return false;
      std::memcpy(result.Data(), m_pixels.Data(), m_pixels.Size());
      break;
    case 1:
    case 3:
      if (!cximage::RotateRightAngle(m_pixels, quarter == 1, result)) return false;
      break;
    default:
      if (!cximage::RotateRightAngle(m_pixels, true, result) ||
          !cximage::RotateRightAngle(result, true, result))
        return false;
      break;
  }
  Assign(std::move(result), iDst);
  return true;
}

bool CxImage::IncreaseBpp(DWORD nBit) {
  if (!IsValid()) return false;
  if (nBit != 1 && nBit != 4 && nBit != 8 && nBit != 24 && nBit != 32) return false;
  if (nBit <= m_wBpp) return true;
  if (nBit == 24) m_pixels.DropAlphaOverWhite();
  if (nBit == 32 && !cximage::AddOpaqueAlpha(m_pixels)) return false;
  m_wBpp = static_cast<WORD>(nBit);
  return true;
}

void CxImage::SetJpegQuality(BYTE quality) {
  m_bJpegQuality = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
}

bool CxImage::Save(const char* lpszFileName, DWORD dwImageType) {
  if (!IsValid() || !lpszFileName || !*lpszFileName) return false;
  std::vector<unsigned char> file;
  // The encoders grow a vector: memory running out must not reach the host
  // process as an exception.
  try {
    if (!Encode(dwImageType, file)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return !file.empty() &&
         platform::WriteFileAtomically(lpszFileName, reinterpret_cast<const char*>(file.data()),
                                       file.size());
}

bool CxImage::Encode(DWORD dwImageType, std::vector<unsigned char>& file) const {
  switch (dwImageType) {
    case CXIMAGE_FORMAT_BMP:
      return cximage::EncodeBmp(m_pixels, m_wBpp == 32 && m_pixels.Channels() == 4 ? 32 : 24, file);
    case CXIMAGE_FORMAT_JPG:
      return cximage::EncodeJpeg(m_pixels, m_bJpegQuality, file);
    case CXIMAGE_FORMAT_PNG:
    case CXIMAGE_FORMAT_GIF:
    case CXIMAGE_FORMAT_TIF:
      return cximage::EncodeWithSystem(m_pixels, static_cast<int>(dwImageType), file);
    default:
      return false;
  }
}

bool CxImage::Destroy() {
  m_pixels.Clear();
  m_wBpp = 0;
  return true;
}
