// The formats the layer reads and writes with its own code, on small files
// made by ImageMagick and netpbm (tools/make-format-fixtures), each beside
// the picture ImageMagick (for PGX, OpenJPEG) reads from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CxImage.h"
#include "CxImageTestSupport.h"
#include "ImageFormat.h"
#include "ImageTestFiles.h"
#include "TestSupport.h"

using namespace imagetest;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

std::string Fixture(const std::string& name) {
#ifdef _WIN32
  return std::string("Z:") + IMAGE_FIXTURES "/" + name;
#else
  return std::string(IMAGE_FIXTURES "/") + name;
#endif
}

std::string Extension(const std::string& name) { return name.substr(name.rfind('.') + 1); }

DWORD FormatOf(const std::string& name) {
  return static_cast<DWORD>(GetImageFormat(Extension(name).c_str()));
}

// An 8-bit PAM as ImageMagick writes it (1 to 4 channels).
bool ReadPam(const std::string& bytes, Picture& picture) {
  std::size_t pos = 0;
  int depth = 0, maxval = 0;
  for (;;) {
    const std::size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) return false;
    const std::string line = bytes.substr(pos, end - pos);
    pos = end + 1;
    if (line == "ENDHDR") break;
    const std::size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const int value = space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
    if (key == "WIDTH") picture.width = value;
    if (key == "HEIGHT") picture.height = value;
    if (key == "DEPTH") depth = value;
    if (key == "MAXVAL") maxval = value;
  }
  const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
  if (maxval != 255 || depth < 1 || depth > 4 || bytes.size() < pos + count * depth) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const auto at = [&](int c) { return static_cast<std::uint8_t>(bytes[pos + i * depth + c]); };
    const bool colour = depth >= 3, alpha = depth == 2 || depth == 4;
    picture.pixels.push_back({at(0), colour ? at(1) : at(0), colour ? at(2) : at(0),
                              alpha ? at(depth - 1) : std::uint8_t(255)});
  }
  return true;
}

Picture Reference(const std::string& name) {
  std::string bytes;
  Picture picture;
  EXPECT_TRUE(ReadBytes(Fixture(name), bytes)) << name;
  EXPECT_TRUE(ReadPam(bytes, picture)) << name;
  return picture;
}

// The reference as a bitmap of that depth shows it: blended over white
// below 32 bits, every clear pixel alike at 32.
Rgba AsBitmap(Rgba c, int bpp) {
  if (bpp == 32) return c.a == 0 ? Rgba{0, 0, 0, 0} : c;
  return {cximage::OverWhite(c.r, c.a), cximage::OverWhite(c.g, c.a), cximage::OverWhite(c.b, c.a),
          255};
}

void ExpectSamePixels(const Picture& want, const Picture& got, int tolerance) {
  ASSERT_EQ(want.width, got.width);
  ASSERT_EQ(want.height, got.height);
  ASSERT_EQ(want.pixels.size(), got.pixels.size());
  int worst = 0;
  std::size_t where = 0;
  for (std::size_t i = 0; i < want.pixels.size(); ++i) {
    const Rgba a = AsBitmap(want.pixels[i], got.bpp), b = AsBitmap(got.pixels[i], got.bpp);
    const int d = std::max(
        {std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
    if (d > worst) {
      worst = d;
      where = i;
    }
  }
  EXPECT_LE(worst, tolerance) << "at pixel " << where;
}

struct Case {
  const char* name;
  int bpp;       // as the load gives it
  int savedBpp;  // as a load of its save in the same format gives it
  int tolerance;  // 1 where 16-bit samples are rounded to 8
};

// Every depth and compression of each format that the tools write.
// clang-format off
const Case kCases[] = {
    {"rgb-raw.tga", 24, 24, 0},
    {"rgb-rle.tga", 24, 24, 0},
    {"rgb-bottom-rle.tga", 24, 24, 0},
    {"rgba-rle.tga", 32, 32, 0},
    {"rgba-bottom.tga", 32, 32, 0},
    {"grey.tga", 8, 8, 0},
    {"grey-bottom-rle.tga", 8, 8, 0},
    {"palette-rle.tga", 8, 8, 0},
    {"palette-bottom.tga", 8, 8, 0},
    {"rgb.pcx", 24, 24, 0},
    {"palette.pcx", 8, 8, 0},
    {"mono.pcx", 1, 8, 0},
    {"sixteen-planes.pcx", 4, 8, 0},
    {"sixteen-packed.pcx", 4, 8, 0},
    {"grey-8bit.pcx", 8, 8, 0},
    {"mono.wbmp", 1, 1, 0},
    {"rgb.ppm", 24, 24, 0},
    {"rgb-plain.ppm", 24, 24, 0},
    {"rgb16.ppm", 24, 24, 1},
    {"rgb16-plain.ppm", 24, 24, 1},
    {"grey.pgm", 8, 8, 0},
    {"grey-plain.pgm", 8, 8, 0},
    {"grey16.pgm", 8, 8, 1},
    {"grey16-plain.pgm", 8, 8, 1},
    {"mono.pbm", 1, 1, 0},
    {"mono-plain.pbm", 1, 1, 0},
    {"rgb.ras", 24, 24, 0},
    {"rgb-rle.ras", 8, 8, 0},
    {"rgba.ras", 32, 24, 0},
    {"palette.ras", 8, 8, 0},
    {"palette-rle.ras", 8, 8, 0},
    {"grey-rle.ras", 8, 8, 0},
    {"mono.ras", 1, 8, 0},
    {"grey.pgx", 8, 8, 0},
    {"grey16.pgx", 8, 8, 1},
    {"signed12.pgx", 8, 8, 0},
    {"palette.gif", 5, 5, 0},
    {"clear.gif", 5, 5, 0},
    {"interlaced.gif", 5, 5, 0},
};
// clang-format on

}  // namespace

TEST(ImageFormats, LoadAsTheReferenceDecodesAndSaveInTheirFormat) {
  TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const DWORD format = FormatOf(c.name);
    const Picture reference = Reference(std::string(c.name) + ".ref.pam");
    CxImage image(Fixture(c.name).c_str(), format);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(c.bpp, image.GetBpp());
    const Picture loaded = Pixels(image, dir);
    ExpectSamePixels(reference, loaded, c.tolerance);

    CXIMAGESOURCEINFO info = {};
    ASSERT_TRUE(CxImage::ReadInfo(Fixture(c.name).c_str(), format, info));
    EXPECT_EQ(static_cast<DWORD>(reference.width), info.dwWidth);
    EXPECT_EQ(static_cast<DWORD>(reference.height), info.dwHeight);
    EXPECT_EQ(c.bpp, info.wBpp);

    // Saved in its own format, it reads back the same.
    const std::string saved = dir.file(std::string("saved.") + Extension(c.name));
    ASSERT_TRUE(image.Save(saved.c_str(), format));
    CxImage back(saved.c_str(), format);
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(c.savedBpp, back.GetBpp());
    ExpectSamePixels(reference, Pixels(back, dir), c.tolerance);

    // The menu's thumbnail.
    CxImage thumbnail;
    CXIMAGESOURCEINFO source = {};
    ASSERT_TRUE(thumbnail.LoadThumbnail(Fixture(c.name).c_str(), format, 96, 96, &source));
    EXPECT_EQ(static_cast<DWORD>(reference.width), source.dwWidth);
    EXPECT_EQ(static_cast<DWORD>(reference.height), thumbnail.GetHeight());
  }
}
