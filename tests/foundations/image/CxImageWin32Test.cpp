// The parts that go through Windows itself: the system's encoders, GDI
// drawing, and files held by another handle.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CxImage.h"
#include "CxImageTestSupport.h"
#include "ImageTestFiles.h"
#include "TestSupport.h"

using namespace imagetest;
using testsupport::TempDir;

namespace {

// Column 0 is fully clear; elsewhere alpha falls by 20 a row, from 255 in row 0 to 155 in row 5.
// At 13 x 6 no channel overflows its byte: red ends at 12 * 20 = 240, green at 5 * 30 = 150.
Rgba Translucent(int x, int y) {
  return {static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 30), 99,
          static_cast<std::uint8_t>(x == 0 ? 0 : 255 - y * 20)};
}

}  // namespace

// A 32-bit top-down device-independent bitmap of that size.
BITMAPINFO TopDown32(int iWidth, int iHeight) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = iWidth;
  // The negative height puts the top row first in memory. Rows of 32-bit pixels need no padding,
  // so pixel (x, y) starts at byte (y * width + x) * 4.
  info.bmiHeader.biHeight = -iHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

TEST(CxImageWin32, PngAndTiffThroughTheSystemEncoders) {
  TempDir dir;
  const struct {
    const char* source;
    std::string bytes;
    DWORD format;
    const char* target;
  } cases[] = {
      {"rgb.bmp", MakeBmp24(13, 6, UniqueColour), CXIMAGE_FORMAT_PNG, "out.png"},
      {"alpha.png", MakePng(13, 6, 6, Translucent), CXIMAGE_FORMAT_PNG, "outa.png"},
      {"rgb.bmp", MakeBmp24(13, 6, UniqueColour), CXIMAGE_FORMAT_TIF, "out.tif"},
      {"alpha.png", MakePng(13, 6, 6, Translucent), CXIMAGE_FORMAT_TIF, "outa.tif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    CxImage image(Write(dir, c.source, c.bytes).c_str(), 0);
    ASSERT_TRUE(image.IsValid());
    // Taken from the loaded image, so the later comparison covers only the trip through the
    // encoder and back, not the first load.
    const Picture before = Pixels(image, dir);
    ASSERT_TRUE(image.Save(dir.file(c.target).c_str(), c.format));
    CxImage back(dir.file(c.target).c_str(), c.format);
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(image.GetBpp(), back.GetBpp());
    const Picture after = Pixels(back, dir);
    ASSERT_EQ(before.width, after.width);
    EXPECT_TRUE(before.pixels == after.pixels);
  }
}

TEST(CxImageWin32, GifKeepsTheSourcesPalette) {
  TempDir dir;
  std::vector<Rgba> palette;
  for (int i = 0; i < 4; ++i)
    palette.push_back(
        {static_cast<std::uint8_t>(i * 80), 10, static_cast<std::uint8_t>(250 - i * 80), 255});
  CxImage image(Write(dir, "p.bmp",
                      MakeBmp8(16, 8, palette,
                               [](int x, int y) {
                                 // The values 0 to 3 match the four palette entries. They run
                                 // along diagonals, so row 0 reads 0, 1, 2, 3, 0 and row 1 starts
                                 // at 1.
                                 return Rgba{static_cast<std::uint8_t>((x + y) % 4), 0, 0, 0};
                               }))
                    .c_str(),
                0);
  ASSERT_TRUE(image.IsValid());
  ASSERT_TRUE(image.Save(dir.file("out.gif").c_str(), CXIMAGE_FORMAT_GIF));
  CxImage back(dir.file("out.gif").c_str(), CXIMAGE_FORMAT_GIF);
  ASSERT_TRUE(back.IsValid());
  // The bitmap's four colours, exactly, in a table of four.
  EXPECT_EQ(2, back.GetBpp());
  // Both calls use the same readback.bmp in this folder. The declarators are evaluated left to
  // right, so the first picture is already in memory when the second save happens.
  const Picture before = Pixels(image, dir), after = Pixels(back, dir);
  EXPECT_TRUE(before.pixels == after.pixels);
}

TEST(CxImageWin32, MakeBitmapGivesTheCallerABitmap) {
  TempDir dir;
  CxImage image(Write(dir, "u.bmp", MakeBmp24(9, 5, UniqueColour)).c_str(), 0);
  ASSERT_TRUE(image.IsValid());
  // The caller owns this handle and frees it with DeleteObject below.
  HBITMAP hBitmap = image.MakeBitmap(nullptr);
  ASSERT_NE(nullptr, hBitmap);
  BITMAP bm = {};
  ASSERT_EQ(static_cast<int>(sizeof bm), GetObject(hBitmap, sizeof bm, &bm));
  EXPECT_EQ(9, bm.bmWidth);
  EXPECT_EQ(5, bm.bmHeight);

  // GetDIBits converts to the layout asked for here, so the loop can index 32-bit pixels whatever
  // depth the bitmap itself has.
  BITMAPINFO info = TopDown32(9, 5);
  std::vector<unsigned char> bits(9 * 5 * 4);
  HDC hdc = GetDC(nullptr);
  EXPECT_EQ(5, GetDIBits(hdc, hBitmap, 0, 5, bits.data(), &info, DIB_RGB_COLORS));
  ReleaseDC(nullptr, hdc);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) {
      const Rgba c = UniqueColour(x, y);
      // GDI stores blue, green, red and then a byte that BI_RGB leaves unused, which is why only
      // three are compared.
      const unsigned char* p = &bits[(y * 9 + x) * 4];
      ASSERT_TRUE(p[0] == c.b && p[1] == c.g && p[2] == c.r) << x << "," << y;
    }
  EXPECT_TRUE(DeleteObject(hBitmap));
  CxImage empty;
  EXPECT_EQ(nullptr, empty.MakeBitmap(nullptr));
}

TEST(CxImageWin32, StretchFillsTheRectangle) {
  TempDir dir;
  CxImage image(Write(dir, "two.bmp",
                      MakeBmp24(2, 1,
                                [](int x, int) {
                                  return x == 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
                                }))
                    .c_str(),
                0);
  ASSERT_TRUE(image.IsValid());
  BITMAPINFO info = TopDown32(40, 20);
  void* pBits = nullptr;
  HDC hdc = CreateCompatibleDC(nullptr);
  // The pixels at pBits belong to the bitmap and are gone once hTarget is deleted, so every read
  // comes before the clean-up.
  HBITMAP hTarget = CreateDIBSection(hdc, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
  ASSERT_NE(nullptr, hTarget);
  HGDIOBJ hOld = SelectObject(hdc, hTarget);
  const RECT rect = {0, 0, 40, 20};
  EXPECT_TRUE(image.Stretch(hdc, rect, SRCCOPY));
  // GDI may batch drawing calls; without the flush the reads through pBits could see the section
  // before the stretch reached it.
  GdiFlush();
  const unsigned char* p = static_cast<const unsigned char*>(pBits);
  // Row 10, columns 3 and 36. Two source pixels over 40 columns give 20 each, so these lie well
  // away from the border at column 20, and the loose limits leave room for blending.
  const unsigned char* left = p + (10 * 40 + 3) * 4;
  const unsigned char* right = p + (10 * 40 + 36) * 4;
  EXPECT_GT(left[2], 200);  // red
  EXPECT_LT(left[0], 50);
  EXPECT_GT(right[0], 200);  // blue
  EXPECT_LT(right[2], 50);
  CxImage empty;
  EXPECT_FALSE(empty.Stretch(hdc, rect, SRCCOPY));
  // A bitmap can't be deleted while it is selected into a device context, so the old one goes back
  // first.
  SelectObject(hdc, hOld);
  DeleteObject(hTarget);
  DeleteDC(hdc);
}

TEST(CxImageWin32, FileHeldByAnotherHandle) {
  TempDir dir;
  const std::string path = Write(dir, "held.bmp", MakeBmp24(4, 4, UniqueColour));
  // Share mode 0 makes Windows refuse every other open of the file until this handle is closed.
  HANDLE hFile = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
  CxImage held(path.c_str(), 0);
  EXPECT_FALSE(held.IsValid());
  CxImage image(dir.file("held.bmp").c_str(), 0);
  EXPECT_FALSE(image.IsValid());
  CloseHandle(hFile);
  // The same path loads once the handle is closed, which shows that the lock caused the refusals
  // and not the file's content.
  EXPECT_TRUE(CxImage(path.c_str(), 0).IsValid());
}
#endif
