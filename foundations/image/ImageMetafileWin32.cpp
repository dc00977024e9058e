#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ImageFormat.h"
#include "ImageMetafile.h"

namespace cximage {

namespace {

// The largest side a metafile is drawn at; a larger frame is scaled down
// keeping its proportions.
const std::uint32_t kMaxMetafileSide = 8000;
const std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
const std::uint32_t kEmfSignature = 0x464D4520u;  // " EMF"
const unsigned kEmfEof = 14;                      // EMR_EOF

// A metafile's kind, where its standard records start and the size it is
// drawn at.
struct Metafile {
  bool enhanced = false;
  std::size_t offset = 0;
  std::size_t size = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// A size in units per inch as pixels at 96 DPI, clamped to the largest
// side with the other kept in proportion. False when a side is empty.
bool DrawnSize(std::int64_t w, std::int64_t h, std::int64_t unitsPerInch, Metafile& m) {
  if (w <= 0 || h <= 0 || unitsPerInch <= 0) return false;
  double pw = static_cast<double>(w) * 96 / unitsPerInch;
  double ph = static_cast<double>(h) * 96 / unitsPerInch;
  const double scale = std::min(1.0, kMaxMetafileSide / std::max(pw, ph));
  pw = std::max(1.0, pw * scale + 0.5);
  ph = std::max(1.0, ph * scale + 0.5);
  m.width = static_cast<std::uint32_t>(std::min<double>(pw, kMaxMetafileSide));
  m.height = static_cast<std::uint32_t>(std::min<double>(ph, kMaxMetafileSide));
  return WithinPixelLimit(m.width, m.height);
}

std::int32_t Signed32(const Bytes& b, std::size_t at) {
  return static_cast<std::int32_t>(b.Le32(at));
}
std::int16_t Signed16(const Bytes& b, std::size_t at) {
  return static_cast<std::int16_t>(b.Le16(at));
}

// An enhanced metafile: its header, every record inside the size it
// declares, the last one its end record. Drawn at its frame's size (in
// 0.01 mm), or its bounds' (device pixels) when the frame is empty.
bool ReadEmf(const Bytes& b, Metafile& m) {
  if (!b.Has(0, 88) || b.Le32(0) != 1 || b.Le32(40) != kEmfSignature) return false;
  const std::uint32_t headerSize = b.Le32(4), total = b.Le32(48);
  if (headerSize < 88 || headerSize % 4 || total > b.Size() || headerSize > total) return false;
  std::size_t at = 0;
  unsigned last = 0;
  while (at < total) {
    if (at + 8 > total) return false;
    const std::uint32_t size = b.Le32(at + 4);
    if (size < 8 || size % 4 || size > total - at) return false;
    last = b.Le32(at);
    at += size;
  }
  if (last != kEmfEof) return false;
  m.enhanced = true;
  m.size = total;
  const std::int64_t fw = std::int64_t(Signed32(b, 32)) - Signed32(b, 24);
  const std::int64_t fh = std::int64_t(Signed32(b, 36)) - Signed32(b, 28);
  if (DrawnSize(fw, fh, 2540, m)) return true;
  return DrawnSize(std::int64_t(Signed32(b, 16)) - Signed32(b, 8) + 1,
                   std::int64_t(Signed32(b, 20)) - Signed32(b, 12) + 1, 96, m);
}

// A Windows metafile, with or without its placeable header: every record
// inside the size it declares, the last one its end record. Drawn at the
// placeable header's box, else at its window's extent as pixels.
bool ReadWmf(const Bytes& b, Metafile& m) {
  const bool placeable = b.Has(0, 22) && b.Le32(0) == kPlaceableKey;
  const std::size_t start = placeable ? 22 : 0;
  if (!b.Has(start, 18)) return false;
  const unsigned type = b.Le16(start), headerWords = b.Le16(start + 2);
  const unsigned version = b.Le16(start + 4);
  const std::uint64_t total = 2ull * b.Le32(start + 6);
  if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x300 && version != 0x100) ||
      total < 18 + 6 || !b.Has(start, total))
    return false;
  std::int64_t extentX = 0, extentY = 0;
  std::uint64_t at = start + 18;
  const std::uint64_t end = start + total;
  bool closed = false;
  while (at < end && !closed) {
    if (at + 6 > end) return false;
    const std::uint64_t size = 2ull * b.Le32(static_cast<std::size_t>(at));
    const unsigned function = b.Le16(static_cast<std::size_t>(at) + 4);
    if (size < 6 || size > end - at) return false;
    if (function == 0x020C && size >= 10) {  // SetWindowExt: y, then x
      extentY = Signed16(b, static_cast<std::size_t>(at) + 6);
      extentX = Signed16(b, static_cast<std::size_t>(at) + 8);
    }
    closed = function == 0;
    at += size;
  }
  if (!closed) return false;
  m.enhanced = false;
  m.offset = start;
  m.size = static_cast<std::size_t>(total);
  if (placeable)
    return DrawnSize(std::int64_t(Signed16(b, 10)) - Signed16(b, 6),
                     std::int64_t(Signed16(b, 12)) - Signed16(b, 8), b.Le16(14), m);
  return DrawnSize(std::abs(extentX), std::abs(extentY), 96, m);
}

bool ReadMetafile(const Bytes& b, Metafile& m) { return ReadEmf(b, m) || ReadWmf(b, m); }

bool Probe(const Bytes& b, ProbeResult& result) {
  Metafile m;
  if (!ReadMetafile(b, m)) return false;
  result.width = m.width;
  result.height = m.height;
  return true;
}

struct EnhMetafile {
  HENHMETAFILE h = nullptr;
  ~EnhMetafile() {
    if (h) DeleteEnhMetaFile(h);
  }
};

struct MemoryDc {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = nullptr;
  ~MemoryDc() {
    if (old) SelectObject(dc, old);
    if (dc) DeleteDC(dc);
  }
};

struct Bitmap {
  HBITMAP h = nullptr;
  ~Bitmap() {
    if (h) DeleteObject(h);
  }
};

bool Decode(const unsigned char* data, std::size_t size, DecodedPicture& picture) {
  const Bytes b(data, size);
  Metafile m;
  if (!ReadMetafile(b, m)) return false;
  EnhMetafile emf;
  if (m.enhanced) {
    emf.h = SetEnhMetaFileBits(static_cast<UINT>(m.size), data);
  } else {
    // The drawing's extent in 0.01 mm, for the system's conversion.
    METAFILEPICT picture16 = {MM_ANISOTROPIC, static_cast<LONG>(m.width * 2540 / 96),
                              static_cast<LONG>(m.height * 2540 / 96), nullptr};
    emf.h = SetWinMetaFileBits(static_cast<UINT>(m.size), data + m.offset, nullptr, &picture16);
  }
  if (!emf.h) return false;
  BITMAPINFO info;
  std::memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(m.width);
  info.bmiHeader.biHeight = -static_cast<LONG>(m.height);  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  MemoryDc dc;
  Bitmap bitmap;
  void* bits = nullptr;
  if (!dc.dc) return false;
  bitmap.h = CreateDIBSection(dc.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap.h || !bits) return false;
  dc.old = SelectObject(dc.dc, bitmap.h);
  const RECT frame = {0, 0, static_cast<LONG>(m.width), static_cast<LONG>(m.height)};
  if (!PatBlt(dc.dc, 0, 0, frame.right, frame.bottom, WHITENESS)) return false;
  // A record the system cannot play leaves the rest drawn: the picture is
  // kept, as other viewers show it.
  PlayEnhMetaFile(dc.dc, emf.h, &frame);
  GdiFlush();
  if (!picture.pixels.Allocate(m.width, m.height, 3)) return false;
  const unsigned char* source = static_cast<const unsigned char*>(bits);
  for (std::uint32_t y = 0; y < m.height; ++y) {
    unsigned char* row = picture.pixels.Row(y);
    const unsigned char* from = source + std::size_t(y) * m.width * 4;
    for (std::uint32_t x = 0; x < m.width; ++x, row += 3, from += 4) {
      row[0] = from[0];
      row[1] = from[1];
      row[2] = from[2];
    }
  }
  picture.bpp = 24;
  return true;
}

}  // namespace

const FormatCodec kMetafileCodec = {CXIMAGE_FORMAT_WMF, false, Probe, Decode, nullptr, nullptr};

}  // namespace cximage
