// Metafiles drawn by the system: enhanced and Windows metafiles recorded
// by GDI itself, loaded at their frame's size at 96 DPI; a huge frame
// clamped; damaged files refused.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "CxImage.h"
#include "CxImageTestSupport.h"
#include "ImageFormat.h"
#include "ImageTestFiles.h"
#include "TestSupport.h"

using namespace imagetest;
using testsupport::TempDir;

namespace {

// Red on the left half of a 2 x 1 box, the rest not drawn.
void DrawLeftHalf(HDC dc, int width, int height) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const RECT left = {0, 0, width / 2, height};
  FillRect(dc, &left, red);
  DeleteObject(red);
}

// An enhanced metafile whose frame is 1 x 0.5 inch (96 x 48 pixels),
// drawn in the units of the screen (96 DPI).
std::string MakeEmf() {
  const RECT frame = {0, 0, 2540, 1270};  // 0.01 mm
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
  DrawLeftHalf(dc, 96, 48);
  HENHMETAFILE emf = CloseEnhMetaFile(dc);
  std::string bytes(GetEnhMetaFileBits(emf, 0, nullptr), '\0');
  GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), reinterpret_cast<BYTE*>(&bytes[0]));
  DeleteEnhMetaFile(emf);
  return bytes;
}

// A Windows metafile drawing in a 100 x 50 window.
std::string MakeWmf() {
  HDC dc = CreateMetaFileA(nullptr);
  SetWindowExtEx(dc, 100, 50, nullptr);
  DrawLeftHalf(dc, 100, 50);
  HMETAFILE wmf = CloseMetaFile(dc);
  std::string bytes(GetMetaFileBitsEx(wmf, 0, nullptr), '\0');
  GetMetaFileBitsEx(wmf, static_cast<UINT>(bytes.size()), &bytes[0]);
  DeleteMetaFile(wmf);
  return bytes;
}

void Put16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

// The metafile behind a placeable header whose box is width x height
// units at `inch` units an inch.
std::string Placeable(const std::string& wmf, int width, int height, unsigned inch) {
  std::string header(22, '\0');
  header.replace(0, 4, "\xD7\xCD\xC6\x9A", 4);
  Put16(header, 10, static_cast<unsigned>(width));
  Put16(header, 12, static_cast<unsigned>(height));
  Put16(header, 14, inch);
  unsigned sum = 0;
  for (int i = 0; i < 10; ++i)
    sum ^= static_cast<unsigned char>(header[2 * i]) |
           (static_cast<unsigned char>(header[2 * i + 1]) << 8);
  Put16(header, 20, sum);
  return header + wmf;
}

void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

TEST(ImageMetafile, DrawnAtTheirFrameSize) {
  TempDir dir;
  const std::string wmf = MakeWmf();
  struct Case {
    const char* name;
    std::string bytes;
    DWORD width, height;
  } const kCases[] = {
      {"frame.emf", MakeEmf(), 96, 48},
      {"plain.wmf", wmf, 100, 50},
      {"placeable.wmf", Placeable(wmf, 1440, 720, 1440), 96, 48},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(dir, c.name, c.bytes);
    CxImage image(path.c_str(), CXIMAGE_FORMAT_WMF);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetWidth(), c.width);
    EXPECT_EQ(image.GetHeight(), c.height);
    const Picture p = Pixels(image, dir);
    const Rgba red = p.at(static_cast<int>(c.width / 4), static_cast<int>(c.height / 2));
    const Rgba white = p.at(static_cast<int>(c.width * 3 / 4), static_cast<int>(c.height / 2));
    EXPECT_TRUE(red.r > 200 && red.g < 50 && red.b < 50);
    EXPECT_TRUE(white.r == 255 && white.g == 255 && white.b == 255);
    CxImage thumbnail;
    CXIMAGESOURCEINFO source = {};
    ASSERT_TRUE(thumbnail.LoadThumbnail(path.c_str(), 0, 32, 32, &source));
    EXPECT_EQ(source.dwWidth, c.width);
    // Read only.
    EXPECT_FALSE(image.Save(dir.file("out.wmf").c_str(), CXIMAGE_FORMAT_WMF));
  }
}

TEST(ImageMetafile, HugeFramesAreClampedAndDamagedFilesRefused) {
  TempDir dir;
  std::string huge = MakeEmf();
  Put32(huge, 32, 100000000);  // a frame 1 km wide, 100 m high
  Put32(huge, 36, 10000000);
  CxImage image(Write(dir, "huge.emf", huge).c_str(), 0);
  ASSERT_TRUE(image.IsValid());
  EXPECT_EQ(image.GetWidth(), 8000u);
  EXPECT_EQ(image.GetHeight(), 800u);

  const std::string emf = MakeEmf(), wmf = MakeWmf();
  std::string overrun = emf;
  const std::size_t second =
      static_cast<unsigned char>(emf[4]) | (static_cast<unsigned char>(emf[5]) << 8);
  Put32(overrun, second + 4, 0x7FFFFFF0);  // the record after the header: its size
  std::string total = emf;
  Put32(total, 48, static_cast<std::uint32_t>(emf.size() + 100));
  std::string wmfOverrun = wmf;
  Put32(wmfOverrun, 18, 0x7FFFFFF0);
  std::string empty = Placeable(wmf, 0, 0, 1440);
  const std::string kCases[] = {
      emf.substr(0, emf.size() - 4), emf.substr(0, 60), overrun, total,
      wmf.substr(0, wmf.size() - 6), wmfOverrun,        empty,   wmf.substr(0, 10),
  };
  for (const std::string& bytes : kCases) {
    SCOPED_TRACE(&bytes - kCases);
    EXPECT_FALSE(CxImage(Write(dir, "bad.emf", bytes).c_str(), 0).IsValid());
    EXPECT_FALSE(CxImage(Write(dir, "bad.wmf", bytes).c_str(), CXIMAGE_FORMAT_WMF).IsValid());
  }
}
#endif
