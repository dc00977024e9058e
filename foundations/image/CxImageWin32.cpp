// Drawing with GDI.
#include <windows.h>

#include <memory>
#include <new>

#include "CxImage.h"

namespace {

// The picture as top-down 32-bit rows, alpha blended over white, with the
// header GDI needs.
struct DeviceIndependentCopy {
  BITMAPINFO info = {};
  std::unique_ptr<unsigned char[]> bits;

  bool Make(const cximage::Pixels& pixels) {
    const std::size_t count = static_cast<std::size_t>(pixels.Width()) * pixels.Height();
    // Four bytes per pixel keep each row a multiple of 4 bytes long, as GDI requires, so rows
    // follow each other without padding. A failed allocation gives false rather than an exception.
    bits.reset(new (std::nothrow) unsigned char[count * 4]);
    if (!bits) return false;
    const unsigned channels = pixels.Channels();
    const unsigned char* s = pixels.Data();
    unsigned char* d = bits.get();
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned a = channels == 4 ? s[i * 4 + 3] : 255u;
      // Adding 127 rounds the division to nearest: a sample of 100 at alpha 128 gives (12800 +
      // 32385 + 127) / 255 = 177. At alpha 255 the sample comes out unchanged, so opaque pictures
      // need no separate path.
      for (unsigned c = 0; c < 3; ++c)
        d[i * 4 + c] =
            static_cast<unsigned char>((s[i * channels + c] * a + 255u * (255u - a) + 127u) / 255u);
      d[i * 4 + 3] = 0;
    }
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(pixels.Width());
    // A negative height tells GDI that the first row in memory is the top one; a positive one
    // would show the picture upside down.
    info.bmiHeader.biHeight = -static_cast<LONG>(pixels.Height());
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return true;
  }
};

}  // namespace

HBITMAP CxImage::MakeBitmap(HDC hdc) {
  if (!IsValid()) return nullptr;
  DeviceIndependentCopy copy;
  if (!copy.Make(m_pixels)) return nullptr;
  // Only a screen DC obtained here is released below; the caller's own stays untouched.
  HDC hScreen = hdc ? nullptr : GetDC(nullptr);
  HDC hTarget = hdc ? hdc : hScreen;
  if (!hTarget) return nullptr;
  HBITMAP hBitmap = CreateDIBitmap(hTarget, &copy.info.bmiHeader, CBM_INIT, copy.bits.get(),
                                   &copy.info, DIB_RGB_COLORS);
  if (hScreen) ReleaseDC(nullptr, hScreen);
  return hBitmap;
}

bool CxImage::Stretch(HDC hdc, const RECT& rect, DWORD dwRop) {
  if (!IsValid() || !hdc) return false;
  DeviceIndependentCopy copy;
  if (!copy.Make(m_pixels)) return false;
  const int iOldMode = SetStretchBltMode(hdc, HALFTONE);
  POINT ptOldOrigin;
  // Windows requires the brush origin to be set again after choosing HALFTONE, or brushes may be
  // misaligned.
  SetBrushOrgEx(hdc, 0, 0, &ptOldOrigin);
  const int iLines =
      StretchDIBits(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0,
                    static_cast<int>(m_pixels.Width()), static_cast<int>(m_pixels.Height()),
                    copy.bits.get(), &copy.info, DIB_RGB_COLORS, dwRop);
  // The DC belongs to the caller, so its origin and stretch mode are put back even when drawing
  // failed.
  SetBrushOrgEx(hdc, ptOldOrigin.x, ptOldOrigin.y, nullptr);
  if (iOldMode) SetStretchBltMode(hdc, iOldMode);
  return iLines != 0 && iLines != static_cast<int>(GDI_ERROR);
}
