/*
 * Tests an image class through its public calls, by round trips through real files. Generated
 * pictures, whose colour at each (x, y) comes from a function, are encoded in memory, written to a
 * temporary folder, loaded, worked on, saved and read back for comparison. Exact pixel checks are
 * used where no lossy step lies between; JPEG results are held to tolerances. Bad input must end
 * in a false return or an invalid image that goes on answering calls. Each test makes its own
 * temporary folder, so the tests share no files and can run in any order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CxImage.h"
#include "CxImageTestSupport.h"
#include "ImageJpeg.h"
#include "ImageProbe.h"
#include "ImageTestFiles.h"
#include "JpegTestFiles.h"
#include "TestSupport.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace imagetest;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// Names only, without paths. The sort is needed because directory iteration has no fixed order,
// and callers compare two listings for equality.
std::vector<std::string> Listing(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Something like a photograph: smooth gradients, edges and fine noise.
Rgba Photo(int x, int y) {
  // The unsigned product wraps, which is well defined, and the shift keeps the top four bits, so n
  // lies between 0 and 15.
  const int n = static_cast<int>(
      (static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u) >> 28);
  // A checkerboard of 40 by 30 cells: 0 in one cell, 60 in the next.
  const int edge = ((x / 40 + y / 30) % 2) * 60;
  // Red and green wrap past 255, which adds sharp jumps: at x = 319 the gradient gives 254, so n =
  // 15 makes 269, stored as 13. Blue stays between 28 and 228 and does not wrap.
  return {static_cast<std::uint8_t>((x * 255 / 320 + n) & 0xFF),
          static_cast<std::uint8_t>((y * 200 / 240 + edge) & 0xFF),
          static_cast<std::uint8_t>(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.07)), 255};
}

// Mean absolute difference per colour channel on the 0 to 255 scale; alpha is ignored. The loop is
// driven by a, so b needs at least as many pixels, and a must not be empty or the division is 0 by
// 0. If only red differs, by 3 in every pixel, the result is 1.
double MeanDifference(const Picture& a, const Picture& b) {
  double total = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    total += std::abs(a.pixels[i].r - b.pixels[i].r) + std::abs(a.pixels[i].g - b.pixels[i].g) +
             std::abs(a.pixels[i].b - b.pixels[i].b);
  return total / (3.0 * a.pixels.size());
}

// Red equals the entry's own number, so all 256 entries differ and a wrong index shows up as a
// wrong colour. Blue wraps: entry 40 is {40, 215, 24, 255}, since 280 - 256 = 24.
std::vector<Rgba> Palette() {
  std::vector<Rgba> palette;
  for (int i = 0; i < 256; ++i)
    palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>(i * 7), 255});
  return palette;
}

// Carries a palette index in the red channel. Pixel (2, 3) gives 35. Indices are unique up to 16
// by 16 pixels; in wider pictures the cast wraps them, so they still fit a 256-entry palette.
Rgba Index(int x, int y) { return {static_cast<std::uint8_t>(x * 16 + y), 0, 0, 0}; }

// One colour with three alpha values: column 0 is fully transparent, the rest of row 0 is 128,
// everything else is opaque. The column is tested first, so (0, 0) is transparent.
Rgba Translucent(int x, int y) {
  return {200, 40, 10, static_cast<std::uint8_t>(x == 0 ? 0 : (y == 0 ? 128 : 255))};
}

}  // namespace

// The bytes of a photo-like JPEG written by the layer itself.
std::string PhotoJpeg(const TempDir& dir, int iWidth, int iHeight) {
  // The path is a temporary string; it lives until the end of this statement, so the pointer holds
  // for the whole constructor call.
  CxImage photo(Write(dir, "p.bmp", MakeBmp24(iWidth, iHeight, Photo)).c_str(), 0);
  std::string jpeg;
  // EXPECT and not ASSERT, because gtest's ASSERT macros need a function returning void. A failure
  // can therefore still reach the return, and callers check for an empty string.
  EXPECT_TRUE(photo.Save(dir.file("p.jpg").c_str(), CXIMAGE_FORMAT_JPG));
  EXPECT_TRUE(ReadBytes(dir.file("p.jpg"), jpeg));
  return jpeg;
}

// Runs each file through the same checks: size, depth, every pixel, then a load with the matching
// and with a wrong format number. The 11 by 7 size is odd both ways, so mistakes in row padding or
// swapped sides show.
TEST(CxImage, LoadsTheFormatsWithTheirDepth) {
  TempDir dir;
  const std::vector<Rgba> palette = Palette();
  const struct {
    const char* name;
    std::string bytes;
    int format;
    int bpp;  // 0: depends on the platform's decoder
    bool lossless;
    // The colour expected at (x, y) after loading. For palette files it is the looked-up entry,
    // not the index that was stored.
    std::function<Rgba(int, int)> colour;
  } cases[] = {
      {"rgb.png", MakePng(11, 7, 2, UniqueColour), CXIMAGE_FORMAT_PNG, 24, true, UniqueColour},
      {"grey.png", MakePng(11, 7, 0, UniqueColour), CXIMAGE_FORMAT_PNG, 8, true,
       [](int x, int y) {
         // A grey file holds one value per pixel, here the red of the source colour, so all three
         // channels come back equal to it.
         const std::uint8_t v = UniqueColour(x, y).r;
         return Rgba{v, v, v, 255};
       }},
      {"alpha.png", MakePng(11, 7, 6, Translucent), CXIMAGE_FORMAT_PNG, 32, true, Translucent},
      {"palette.bmp", MakeBmp8(11, 7, palette, Index), CXIMAGE_FORMAT_BMP, 0, true,
       [&](int x, int y) { return palette[Index(x, y).r]; }},
      {"rgb.bmp", MakeBmp24(11, 7, UniqueColour), CXIMAGE_FORMAT_BMP, 24, true, UniqueColour},
      {"palette.gif", MakeGif(11, 7, palette, Index), CXIMAGE_FORMAT_GIF, 0, true,
       [&](int x, int y) { return palette[Index(x, y).r]; }},
#ifdef _WIN32
      {"rgb.tif", MakeTiff(11, 7, UniqueColour), CXIMAGE_FORMAT_TIF, 24, true, UniqueColour},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(dir, c.name, c.bytes);
    CxImage image(path.c_str(), 0);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(11u, image.GetWidth());
    EXPECT_EQ(7u, image.GetHeight());
#ifdef _WIN32
    // On Windows a palette file has to stay at 8 bits.
    const int expectedBpp = c.bpp ? c.bpp : 8;
#else
    // Here a 0 in the table takes the depth from the image itself, so a palette file passes at any
    // depth.
    const int expectedBpp = c.bpp ? c.bpp : image.GetBpp();
#endif
    EXPECT_EQ(expectedBpp, image.GetBpp());
    const Picture picture = Pixels(image, dir);
    // Checked before the pixels are addressed, as the loops below rely on it.
    ASSERT_EQ(11, picture.width);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 11; ++x) {
        const Rgba want = c.colour(x, y), got = picture.at(x, y);
        // Alpha counts only at 32 bits; at lower depths just the three colours are compared.
        if (image.GetBpp() == 32) {
          ASSERT_EQ(want, got) << x << "," << y;
        } else {
          ASSERT_TRUE(want.r == got.r && want.g == got.g && want.b == got.b) << x << "," << y;
        }
      }
    // The right format number loads it, another one does not.
    EXPECT_TRUE(CxImage(path.c_str(), c.format).IsValid());
    // No row of the table is a JPEG, so this picks JPG each time; the other branch serves a JPEG
    // row if one is added.
    const int other = c.format == CXIMAGE_FORMAT_JPG ? CXIMAGE_FORMAT_PNG : CXIMAGE_FORMAT_JPG;
    EXPECT_FALSE(CxImage(path.c_str(), other).IsValid());
  }
}

// JPEG is lossy, so this checks depth and validity and leaves the pixels to the quality test.
TEST(CxImage, JpegLoadsAsTrueColour) {
  TempDir dir;
  CxImage source(Write(dir, "s.bmp", MakeBmp24(64, 48, Photo)).c_str(), 0);
  ASSERT_TRUE(source.IsValid());
  const std::string jpeg = dir.file("s.jpg");
  ASSERT_TRUE(source.Save(jpeg.c_str(), CXIMAGE_FORMAT_JPG));
  CxImage image(jpeg.c_str(), 0);
  ASSERT_TRUE(image.IsValid());
  EXPECT_EQ(24, image.GetBpp());
  EXPECT_TRUE(CxImage(jpeg.c_str(), CXIMAGE_FORMAT_JPG).IsValid());
  // A given format number is binding: a mismatch, or a number such as 99, fails the load and does
  // not fall back to detecting the format.
  EXPECT_FALSE(CxImage(jpeg.c_str(), CXIMAGE_FORMAT_BMP).IsValid());
  EXPECT_FALSE(CxImage(jpeg.c_str(), CXIMAGE_FORMAT_TGA).IsValid());
  EXPECT_FALSE(CxImage(jpeg.c_str(), 99).IsValid());
}

// Files that are not whole pictures: every one gives an invalid image.
TEST(CxImage, BadFilesGiveInvalidImages) {
  TempDir dir;
  const std::string jpeg = PhotoJpeg(dir, 120, 80);
  ASSERT_FALSE(jpeg.empty());
  const std::string png = MakePng(40, 30, 2, Photo);
  const std::string gif = MakeGif(40, 30, Palette(), Index);
  const std::string bmp = MakeBmp24(40, 30, Photo);

  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& sample : {std::make_pair("jpg", jpeg), std::make_pair("png", png),
                             std::make_pair("gif", gif), std::make_pair("bmp", bmp)}) {
    const std::string& b = sample.second;
    // The short cuts end in or near the headers, the long ones in the picture data. The
    // subtractions are unsigned, so each sample must be longer than 20 bytes. A JPEG's end marker
    // takes two bytes, so for JPEG the last two cuts are skipped and size - 20 stays.
    for (std::size_t cut : {std::size_t(1), std::size_t(10), std::size_t(30), b.size() / 3,
                            b.size() / 2, b.size() - 20, b.size() - 2, b.size() - 1}) {
      // A JPEG that lacks only its end marker is whole
      // (CxImageJpeg.OnlyTheEndMarkerMayBeMissing).
      if (sample.first == std::string("jpg") && cut >= b.size() - 2) continue;
      // The length in the name keeps the files apart: a JPEG cut to 10 bytes becomes cut10.jpg.
      files.push_back({"cut" + std::to_string(cut) + "." + sample.first, b.substr(0, cut)});
    }
  }
  files.push_back({"empty.jpg", ""});
  files.push_back({"text.jpg", "Ceci n'est pas une image.\r\n"});
  // The headers claim 10,000,000,000 pixels, a count that does not fit in 32 bits, with no picture
  // data behind it.
  files.push_back({"huge.bmp", MakeBmpHeaderOnly(100000, 100000)});
  files.push_back({"huge.png", MakePngHeaderOnly(100000, 100000)});
  // The largest signed 32-bit width: at three bytes per pixel, one row already overflows 32-bit
  // arithmetic.
  files.push_back({"wide.png", MakePngHeaderOnly(0x7FFFFFFF, 1)});
#ifdef _WIN32
  // A byte of the pixel data changed: its checksum no longer matches (the
  // system's decoder checks it; the native test build's does not).
  std::string corrupt = png;
  // XOR with a nonzero value is sure to change the byte, whatever it held.
  corrupt[corrupt.size() / 2] ^= 0x5A;
  files.push_back({"corrupt.png", corrupt});
#endif

  std::vector<std::string> paths;
  for (const auto& f : files) paths.push_back(Write(dir, f.first, f.second));
  // Paths that lead to no readable file: a folder with a picture's name, a missing file, a missing
  // parent folder and an empty path.
  std::filesystem::create_directory(dir.file("folder.jpg"));
  paths.push_back(dir.file("folder.jpg"));
  paths.push_back(dir.file("missing.jpg"));
  paths.push_back(dir.file("no-such-folder") + "/x.jpg");
  paths.push_back("");

  for (const std::string& path : paths) {
    // 0 leaves the format to be detected; the other two ask for a fixed one. Neither way may
    // accept these files.
    for (DWORD format : {0u, 3u, 4u}) {
      CxImage image(path.c_str(), format);
      EXPECT_FALSE(image.IsValid()) << path << " as " << format;
      // An invalid image must still answer calls: it reports zeros and refuses every operation.
      EXPECT_EQ(0u, image.GetWidth());
      EXPECT_EQ(0u, image.GetBpp());
      EXPECT_FALSE(image.Resample2(10, 10));
      EXPECT_FALSE(image.Rotate2(90.0f));
      EXPECT_FALSE(image.Save(dir.file("out.jpg").c_str(), CXIMAGE_FORMAT_JPG));
    }
  }
  CxImage none(nullptr, 0);
  EXPECT_FALSE(none.IsValid());
  // Each refused save above aimed at out.jpg, so one that left even an empty file is caught here.
  EXPECT_FALSE(testsupport::FileExists(dir.file("out.jpg")));
}

// Damaged files as they come: bytes changed at random places, runs of
// bytes set to 0xFF (sizes and lengths become huge), cuts. Whatever the
// damage, the load gives an invalid image or a picture within the limits,
// and what it gives can be worked on. JPEG files (baseline, progressive,
// arithmetic-coded with restart markers, with an EXIF block and its
// thumbnail) go through the same decoder on both builds, and through the
// reduced and thumbnail loads too.
TEST(CxImage, RandomlyDamagedFilesNeverHurt) {
  TempDir dir;
  const std::string jpeg = PhotoJpeg(dir, 48, 32);
  ASSERT_FALSE(jpeg.empty());
  JpegOptions progressive, arithmetic, exif;
  progressive.progressive = true;
  arithmetic.arithmetic = true;
  arithmetic.restartRows = 1;
  ExifFields fields;
  fields.orientation = 6;
  fields.make = "Camera";
  fields.pixelWidth = 48;
  fields.pixelHeight = 32;
  // The embedded thumbnail is a JPEG of its own, so damage can hit the outer picture, the metadata
  // or the inner picture.
  fields.thumbnail = MakeJpeg(24, 16, Photo);
  exif.exif = MakeExif(fields);
  exif.icc = MakeIccProfile(300, "RGB ");
  const struct {
    std::string bytes;
    // Decides two things below: whether a build other than Windows loads the file at all, and
    // whether the reduced and thumbnail loads are tried.
    bool jpeg;
  } samples[] = {{jpeg, true},
                 {MakeJpeg(48, 32, Photo, progressive), true},
                 {MakeJpeg(48, 32, Photo, arithmetic), true},
                 {MakeJpeg(48, 32, Photo, exif), true},
                 {MakePng(24, 16, 2, Photo), false},
                 {MakePng(24, 16, 3, Index, Palette()), false},
                 {MakeGif(24, 16, Palette(), Index, 3), false},
                 {MakeBmp24(24, 16, Photo), false},
                 {MakeBmp8(24, 16, Palette(), Index), false},
                 {MakeTiff(24, 16, Photo), false}};
  // A fixed seed repeats the same damage on each run with the same C library, so a failure can be
  // reproduced. Adding a sample or another rand call shifts all damage that follows.
  std::srand(20261231);
  const std::string path = dir.file("damaged.img");
  // Counts full loads that worked. Refused files are skipped below, so without this count the test
  // would pass even if nothing could be loaded.
  int iValid = 0;
  for (const auto& sample : samples) {
    for (int i = 0; i < 120; ++i) {
      std::string bytes = sample.bytes;
      const int iDamage = std::rand() % 3;
      // Always inside the file, 0 to size - 1. The damage that uses it therefore hits at least one
      // byte, and a cut always removes something.
      const std::size_t at = static_cast<std::size_t>(std::rand()) % bytes.size();
      if (iDamage == 0) {
        // Changes one to four bytes. The XOR value runs from 1 to 255, never 0, so each step
        // alters the byte it hits.
        for (int n = 1 + std::rand() % 4; n > 0; --n)
          bytes[static_cast<std::size_t>(std::rand()) % bytes.size()] ^=
              static_cast<char>(1 + std::rand() % 255);
      } else if (iDamage == 1) {
        // Sets up to four bytes, fewer at the end of the file: with 100 bytes and at = 98, only
        // bytes 98 and 99 change.
        for (std::size_t k = at; k < bytes.size() && k < at + 4; ++k) bytes[k] = '\xFF';
      } else {
        // May leave an empty file, when at is 0.
        bytes.resize(at);
      }
      // Our own check of the structure sees every damaged file, on both
      // builds; the stand-in decoder of the native build for the other
      // formats (stb_image) is not made for damaged files, so only the
      // system's decoder goes further with them.
      cximage::ProbeResult probe;
      if (cximage::ProbeImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                              probe)) {
        // Widened to 64 bits before multiplying. In 32 bits, 65536 by 65536 would wrap to 0 and
        // pass the limit.
        EXPECT_LE(static_cast<unsigned long long>(probe.width) * probe.height, 120000000ull);
      }
#ifndef _WIN32
      if (!sample.jpeg) continue;
#endif
      ASSERT_TRUE(WriteBytes(path, bytes));
      CXIMAGESOURCEINFO info;
      if (sample.jpeg) {
        CxImage reduced, thumbnail;
        // Refusing the file is a fair outcome, so only a load that reports success is examined
        // further.
        if (reduced.LoadReduced(path.c_str(), 0, 8, 8, &info)) {
          EXPECT_LE(static_cast<unsigned long long>(info.dwWidth) * info.dwHeight, 120000000ull);
          EXPECT_TRUE(reduced.Save(dir.file("reduced.jpg").c_str(), CXIMAGE_FORMAT_JPG));
        }
        if (thumbnail.LoadThumbnail(path.c_str(), 0, 16, 16, &info)) {
          EXPECT_TRUE(thumbnail.Save(dir.file("thumbnail.jpg").c_str(), CXIMAGE_FORMAT_JPG));
        }
      }
      // The result is ignored on purpose: the call only has to return, whatever the header says.
      CxImage::ReadInfo(path.c_str(), 0, info);
      CxImage image(path.c_str(), 0);
      if (!image.IsValid()) continue;
      ++iValid;
      EXPECT_LE(static_cast<unsigned long long>(image.GetWidth()) * image.GetHeight(),
                120000000ull);
      // Resampling and saving read the whole picture, so a load that reported success with
      // unusable pixels would show here.
      EXPECT_TRUE(image.Resample2(8, 6));
      EXPECT_TRUE(image.Save(dir.file("out.jpg").c_str(), CXIMAGE_FORMAT_JPG));
    }
  }
  // Changes in pixel data leave many files loadable.
  EXPECT_GT(iValid, 0);
}

TEST(CxImage, ResampleInPlaceOrIntoAnother) {
  TempDir dir;
  CxImage image(Write(dir, "p.bmp", MakeBmp24(400, 300, Photo)).c_str(), 0);
  ASSERT_TRUE(image.IsValid());
  // Zero, negative and oversized targets are refused, and the size checks after them show that a
  // refusal leaves the image as it was.
  EXPECT_FALSE(image.Resample2(0, 75, CxImage::IM_BICUBIC, CxImage::OM_REPEAT, nullptr, false));
  EXPECT_FALSE(image.Resample2(100, 0));
  EXPECT_FALSE(image.Resample2(-4, 10));
  EXPECT_FALSE(image.Resample2(70000, 10));
  EXPECT_EQ(400u, image.GetWidth());
  EXPECT_EQ(300u, image.GetHeight());

  CxImage other;
  // With a destination image the result goes there and the source keeps its 400 by 300. The sides
  // are scaled independently: 400 to 33, 300 to 250.
  ASSERT_TRUE(image.Resample2(33, 250, CxImage::IM_BICUBIC, CxImage::OM_REPEAT, &other, false));
  EXPECT_EQ(400u, image.GetWidth());
  EXPECT_EQ(33u, other.GetWidth());
  EXPECT_EQ(250u, other.GetHeight());
  EXPECT_EQ(24, other.GetBpp());

  // Without a destination the image itself is replaced. The next call enlarges this 100 by 75
  // result, not the first picture.
  ASSERT_TRUE(image.Resample2(100, 75, CxImage::IM_BICUBIC, CxImage::OM_REPEAT, nullptr, false));
  EXPECT_EQ(100u, image.GetWidth());
  EXPECT_EQ(75u, image.GetHeight());
  EXPECT_EQ(24, image.GetBpp());
  ASSERT_TRUE(image.Resample2(1024, 768));
  EXPECT_EQ(1024u, image.GetWidth());
  EXPECT_EQ(768u, image.GetHeight());
}

TEST(CxImage, RotateMovesPixelsExactly) {
  TempDir dir;
  // Unequal sides make a forgotten swap of width and height visible.
  const int w = 37, h = 21;
  const std::string path = Write(dir, "u.bmp", MakeBmp24(w, h, UniqueColour));
  const struct {
    float angle;
    int width, height;
    // For 90 degrees the target is 21 wide and 37 high, and target (0, 0) takes source (0, 20):
    // the bottom left corner moves to the top left, a clockwise turn. For -90 it takes (36, 0),
    // the top right corner; 270 must give the same result.
    std::function<Rgba(int, int)> expected;  // the source pixel at target (x, y)
  } cases[] = {
      {90.0f, h, w, [&](int x, int y) { return UniqueColour(y, h - 1 - x); }},
      {-90.0f, h, w, [&](int x, int y) { return UniqueColour(w - 1 - y, x); }},
      {270.0f, h, w, [&](int x, int y) { return UniqueColour(w - 1 - y, x); }},
      {180.0f, w, h, [&](int x, int y) { return UniqueColour(w - 1 - x, h - 1 - y); }},
      {-360.0f, w, h, [&](int x, int y) { return UniqueColour(x, y); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    CxImage image(path.c_str(), CXIMAGE_FORMAT_BMP);
    // Bilinear mode is asked for, yet the pixels are compared exactly: right-angle turns must move
    // pixels and blend nothing.
    ASSERT_TRUE(image.Rotate2(c.angle, nullptr, CxImage::IM_BILINEAR, CxImage::OM_BACKGROUND,
                              nullptr, true, false));
    ASSERT_EQ(static_cast<DWORD>(c.width), image.GetWidth());
    ASSERT_EQ(static_cast<DWORD>(c.height), image.GetHeight());
    const Picture picture = Pixels(image, dir);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        ASSERT_EQ(c.expected(x, y), picture.at(x, y)) << x << "," << y;
  }
  CxImage image(path.c_str(), 0);
  // Only multiples of 90 degrees are accepted; nearby angles are refused, not rounded.
  EXPECT_FALSE(image.Rotate2(45.0f));
  EXPECT_FALSE(image.Rotate2(90.5f));
  // Differs from the accepted 90-degree call in the loop only in its last argument, which alone
  // causes the refusal.
  EXPECT_FALSE(image.Rotate2(90.0f, nullptr, CxImage::IM_BILINEAR, CxImage::OM_BACKGROUND, nullptr,
                             true, true));
  EXPECT_EQ(static_cast<DWORD>(w), image.GetWidth());
  CxImage turned;
  // With a destination the source stays 37 wide, while the turned copy is 21 wide.
  ASSERT_TRUE(image.Rotate2(-90.0f, &turned));
  EXPECT_EQ(static_cast<DWORD>(w), image.GetWidth());
  EXPECT_EQ(static_cast<DWORD>(h), turned.GetWidth());
}

TEST(CxImage, JpegQualityChangesSizeAndFidelity) {
  TempDir dir;
  CxImage image(Write(dir, "p.bmp", MakeBmp24(320, 240, Photo)).c_str(), 0);
  ASSERT_TRUE(image.IsValid());
  // Taken before any JPEG step, so both qualities are measured against the same lossless pixels.
  const Picture original = Pixels(image, dir);
  ASSERT_TRUE(image.IncreaseBpp(24));
  std::string low, high;
  image.SetJpegQuality(20);
  ASSERT_TRUE(image.Save(dir.file("q20.jpg").c_str(), CXIMAGE_FORMAT_JPG));
  image.SetJpegQuality(90);
  ASSERT_TRUE(image.Save(dir.file("q90.jpg").c_str(), CXIMAGE_FORMAT_JPG));
  ASSERT_TRUE(ReadBytes(dir.file("q20.jpg"), low));
  ASSERT_TRUE(ReadBytes(dir.file("q90.jpg"), high));
  // Quality 90 must give more than twice the bytes of quality 20; a setting that was ignored would
  // give equal sizes.
  EXPECT_LT(low.size() * 2, high.size()) << low.size() << " vs " << high.size();

  CxImage back20(dir.file("q20.jpg").c_str(), CXIMAGE_FORMAT_JPG);
  CxImage back90(dir.file("q90.jpg").c_str(), CXIMAGE_FORMAT_JPG);
  ASSERT_TRUE(back20.IsValid());
  ASSERT_TRUE(back90.IsValid());
  const double d20 = MeanDifference(original, Pixels(back20, dir));
  const double d90 = MeanDifference(original, Pixels(back90, dir));
  EXPECT_LT(d90, 6.0);
  EXPECT_LT(d20, 15.0);
  // The fixed bounds alone could both hold if the setting had no effect on the picture; this ties
  // the higher quality to the smaller error.
  EXPECT_LT(d90, d20);
}

TEST(CxImage, TransparencyInBitmapsAndJpeg) {
  TempDir dir;
  const std::string path = Write(dir, "a.png", MakePng(6, 5, 6, Translucent));
  CxImage image(path.c_str(), 0);
  ASSERT_TRUE(image.IsValid());
  ASSERT_EQ(32, image.GetBpp());
  EXPECT_TRUE(image.IncreaseBpp(24));  // lower than 32: nothing changes
  EXPECT_EQ(32, image.GetBpp());
  // This pixel has alpha 0 but must keep its colour {200, 40, 10}; hidden colours are not cleared.
  EXPECT_EQ(Translucent(0, 3), Pixels(image, dir).at(0, 3));

  // JPEG: blended over white.
  CxImage half(Write(dir, "h.png",
                     MakePng(32, 16, 6,
                             [](int x, int) {
                               // Black on both halves, told apart by alpha alone. If alpha were
                               // simply dropped, the left half would come out black, not white.
                               return Rgba{0, 0, 0, static_cast<std::uint8_t>(x < 16 ? 0 : 255)};
                             }))
                   .c_str(),
               0);
  ASSERT_TRUE(half.Save(dir.file("a.jpg").c_str(), CXIMAGE_FORMAT_JPG));
  CxImage jpeg(dir.file("a.jpg").c_str(), 0);
  ASSERT_TRUE(jpeg.IsValid());
  const Picture blended = Pixels(jpeg, dir);
  // Both points lie in the transparent half. The bounds of 245 and 10 leave room for JPEG loss,
  // and the edge at x = 16 falls between two 8 by 8 blocks, so neither half's blocks mix black and
  // white.
  for (const Rgba& c : {blended.at(4, 8), blended.at(0, 0)}) {
    EXPECT_GT(c.r, 245);
    EXPECT_GT(c.g, 245);
    EXPECT_GT(c.b, 245);
  }
  EXPECT_LT(blended.at(28, 8).r, 10);

#ifdef _WIN32
  // A palette with a transparent entry, widened to 24 bits: over white.
  std::vector<Rgba> palette = {{10, 20, 30, 255}, {90, 90, 90, 0}};
  CxImage gif(Write(dir, "t.gif",
                    MakeGif(
                        4, 4, palette,
                        [](int x, int) {
                          // Even columns use entry 0 and odd ones the transparent entry 1, so (1,
                          // 0) must turn white and not show its stored 90 grey.
                          return Rgba{std::uint8_t(x % 2), 0, 0, 0};
                        },
                        1))
                  .c_str(),
              0);
  ASSERT_TRUE(gif.IsValid());
  ASSERT_TRUE(gif.IncreaseBpp(24));
  EXPECT_EQ(24, gif.GetBpp());
  const Picture widened = Pixels(gif, dir);
  EXPECT_EQ(24, widened.bpp);
  EXPECT_EQ((Rgba{10, 20, 30, 255}), widened.at(0, 0));
  EXPECT_EQ((Rgba{255, 255, 255, 255}), widened.at(1, 0));
#endif

  CxImage rgb(Write(dir, "r.bmp", MakeBmp24(3, 2, UniqueColour)).c_str(), 0);
  ASSERT_TRUE(rgb.IncreaseBpp(32));
  EXPECT_EQ(32, rgb.GetBpp());
  const Picture opaque = Pixels(rgb, dir);
  EXPECT_EQ(32, opaque.bpp);
  // Compares alpha too, so the channel added by the widening has to be filled in as well.
  EXPECT_EQ(UniqueColour(2, 1), opaque.at(2, 1));
  // A request for 16 fails, whereas 24 on a 32-bit image is accepted above without a change.
  EXPECT_FALSE(rgb.IncreaseBpp(16));
}

TEST(CxImage, FailedSavesLeaveNoFile) {
  TempDir dir;
  CxImage image(Write(dir, "p.bmp", MakeBmp24(30, 20, Photo)).c_str(), 0);
  ASSERT_TRUE(image.IsValid());
  const std::string readOnly = Write(dir, "ro.jpg", "old contents");
#ifdef _WIN32
  ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
#else
  ASSERT_EQ(0, chmod(readOnly.c_str(), 0444));
#endif
  std::filesystem::create_directory(dir.file("folder.jpg"));
  // Taken after the obstacles are set up and before the first save, so any later difference comes
  // from the saves.
  const std::vector<std::string> before = Listing(dir);

  for (DWORD format : {1u, 3u}) {
    EXPECT_FALSE(image.Save(readOnly.c_str(), format));
    EXPECT_FALSE(image.Save(dir.file("folder.jpg").c_str(), format));
    EXPECT_FALSE(image.Save((dir.file("missing") + "/x.jpg").c_str(), format));
    EXPECT_FALSE(image.Save("", format));
    EXPECT_FALSE(image.Save(nullptr, format));
  }
  // The path is a good one here, so the format number alone must cause the refusal.
  for (DWORD format : {0u, 10u, 17u, 99u})
    EXPECT_FALSE(image.Save(dir.file("other.img").c_str(), format)) << format;
  // Comparing the whole folder also catches temporary or partial files under other names.
  EXPECT_EQ(before, Listing(dir));
  std::string contents;
  ASSERT_TRUE(ReadBytes(readOnly, contents));
  EXPECT_EQ("old contents", contents);

  // A writable target is replaced whole.
  const std::string target = Write(dir, "w.jpg", "old");
  ASSERT_TRUE(image.Save(target.c_str(), CXIMAGE_FORMAT_JPG));
  EXPECT_TRUE(CxImage(target.c_str(), CXIMAGE_FORMAT_JPG).IsValid());
  // One more entry than before, w.jpg itself: replacing it left nothing beside it.
  EXPECT_EQ(before.size() + 1, Listing(dir).size());
  EXPECT_TRUE(image.Destroy());
  EXPECT_FALSE(image.IsValid());
  // A destroyed image refuses to save, even to a target that worked a moment ago.
  EXPECT_FALSE(image.Save(target.c_str(), CXIMAGE_FORMAT_JPG));
}

// Separate images on many threads at once (on Windows: threads that never
// initialised COM, one in a single-threaded apartment, one multithreaded).
TEST(CxImage, SeparateImagesOnManyThreads) {
  TempDir dir;
  CxImage photo(Write(dir, "p.bmp", MakeBmp24(200, 150, Photo)).c_str(), 0);
  ASSERT_TRUE(photo.Save(dir.file("p.jpg").c_str(), CXIMAGE_FORMAT_JPG));
  const int kThreads = 12;
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  // Each thread gets its own copy of t, because the loop variable goes on changing. The folder and
  // the counter are shared by reference and outlive the threads, which are joined below.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
#ifdef _WIN32
      // Only the first two threads initialise COM, each in its own mode; the other ten call the
      // image class without it.
      if (t == 0) CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      if (t == 1) CoInitializeEx(nullptr, COINIT_MULTITHREADED);
#endif
      bool ok = true;
      for (int i = 0; i < 5 && ok; ++i) {
        CxImage image(dir.file("p.jpg").c_str(), CXIMAGE_FORMAT_JPG);
        // Sizes depend on thread and round, so a result mixed up with another thread's is likely
        // to show. Failures are collected in ok and stop the loop.
        ok = image.IsValid() && image.Resample2(64 + t, 48 + i) &&
             (t % 2 ? image.Rotate2(90.0f) : true) && image.IncreaseBpp(24);
        image.SetJpegQuality(static_cast<BYTE>(30 + t));
        // One output file per thread, overwritten each round; the source p.jpg is only read.
        const std::string out = dir.file("out" + std::to_string(t) + ".jpg");
        ok = ok && image.Save(out.c_str(), CXIMAGE_FORMAT_JPG);
        CxImage back(out.c_str(), 0);
        // Odd threads turned the picture, so its width is the former height. Thread 3 in round 2
        // makes 67 by 50 and must read back 50 wide.
        ok = ok && back.IsValid() && back.GetWidth() == (t % 2 ? 48u + i : 64u + t);
      }
#ifdef _WIN32
      // The images are local to the loop body and already destroyed here, before COM is closed for
      // the thread.
      if (t < 2) CoUninitialize();
#endif
      if (ok) ++done;
    });
  // All threads must be joined before the counter is read; destroying a std::thread that is still
  // joinable ends the program.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(kThreads, done.load());
}

// A thumbnail is made from a JPEG of any size (it decodes at a reduced
// size) but not from another picture above 50 million pixels, which would
// be decoded whole: its header says so before anything is decoded. Its
// size is still read.
TEST(CxImage, ThumbnailsOfHugePicturesAreJpegOnly) {
  TempDir dir;
  cximage::Pixels flat;
  // 7072 by 7071 is 50,006,112 pixels, just above the limit, and takes about 150 MB at three bytes
  // each.
  ASSERT_TRUE(flat.Allocate(7072, 7071, 3));
  std::memset(flat.Data(), 90, flat.Size());
  std::vector<unsigned char> jpeg;
  ASSERT_TRUE(cximage::EncodeJpeg(flat, 50, jpeg));
  // Frees that memory before the other large pictures are built and loaded.
  flat.Clear();
  const struct {
    const char* name;
    std::string bytes;
    std::uint32_t width, height;
    // Whether a thumbnail is expected. The limit itself is allowed: 10000 by 5000 is exactly 50
    // million and passes, while 10000 by 5001 does not.
    bool bThumbnail;
  } cases[] = {
      {"above.png", MakePlainPng(7072, 7071), 7072, 7071, false},
      {"above.bmp", MakeRleBmp(10000, 5001, {{1, 2, 3, 255}}), 10000, 5001, false},
      {"limit.png", MakePlainPng(10000, 5000), 10000, 5000, true},
      {"above.jpg", std::string(jpeg.begin(), jpeg.end()), 7072, 7071, true},
  };
  for (const auto& c : cases) {
#ifndef _WIN32
    if (std::string(c.name) == "above.bmp") continue;  // stb_image reads no run-length bitmap
#endif
    SCOPED_TRACE(c.name);
    const std::string path = Write(dir, c.name, c.bytes);
    CxImage image;
    CXIMAGESOURCEINFO info = {};
    EXPECT_EQ(image.LoadThumbnail(path.c_str(), 0, 128, 128, &info), c.bThumbnail);
    EXPECT_EQ(image.IsValid(), c.bThumbnail);
    ASSERT_TRUE(CxImage::ReadInfo(path.c_str(), 0, info));
    EXPECT_EQ(info.dwWidth, c.width);
    EXPECT_EQ(info.dwHeight, c.height);
  }
}

// A conversion's memory is weighed from the file's header: the first bytes
// of the file where its format puts the size (the rest need not even be
// there), the whole file where the header lies further (a JPEG's frame
// after long metadata). A file that is no picture of the format asked for,
// or a picture above the pixel limit, weighs nothing.
TEST(CxImage, PeakMemoryIsWeighedFromTheHeader) {
  TempDir dir;
  const CXIMAGEWORK bitmap = {0, 0, false, CXIMAGE_FORMAT_BMP, 90};
  const std::string png = MakePlainPng(3000, 2000);
  JpegOptions options;
  // A JPEG segment holds less than 64 KB, so this profile spans several and pushes the frame
  // header past the first 300000 bytes.
  options.icc = MakeIccProfile(300000, "RGB ");
  const std::string jpeg = MakeJpeg(300, 200, Photo, options);
  ASSERT_GT(jpeg.size(), 300000u);
  const std::uint64_t ullPng = CxImage::PeakMemory(Write(dir, "a.png", png).c_str(), 0, bitmap);
  // More than four bytes for each of the 6 million pixels, that is 24,000,000.
  EXPECT_GT(ullPng, 4u * 3000 * 2000);
  const struct {
    const char* name;
    std::string bytes;
    DWORD format;
    // The file's own length is part of the weight. A PNG's signature and header chunk take 33
    // bytes, so the shortened file weighs the same less the bytes cut off: for a 1000-byte file,
    // 967 less.
    std::uint64_t weighed;  // 1: any weight
  } cases[] = {
      {"header.png", png.substr(0, 33), 0, ullPng - png.size() + 33},
      {"a.png", png, CXIMAGE_FORMAT_PNG, ullPng},
      {"a-as-jpeg.png", png, CXIMAGE_FORMAT_JPG, 0},
      {"long.jpg", jpeg, 0, 1},
      {"huge.png", MakePngHeaderOnly(20000, 20000), 0, 0},
      {"notes.txt", "no picture at all", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t weighed =
        CxImage::PeakMemory(Write(dir, c.name, c.bytes).c_str(), c.format, bitmap);
    // The marker value 1 only asks for a plausible weight, above the 180,000 bytes of the 300 by
    // 200 picture at three bytes per pixel.
    if (c.weighed == 1)
      EXPECT_GT(weighed, 3u * 300 * 200);
    else
      EXPECT_EQ(weighed, c.weighed);
  }
}
