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
  int bpp;        // as the load gives it
  int savedBpp;   // as a load of its save in the same format gives it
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
    {"clear.gif", 4, 4, 0},
    {"interlaced.gif", 4, 4, 0},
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

namespace {

// A GIF's global colour table, and the index its first control block marks
// clear (-1 for none).
std::string ColourTable(const std::string& gif) {
  const unsigned flags = static_cast<unsigned char>(gif[10]);
  return (flags & 0x80) ? gif.substr(13, 3u << ((flags & 7) + 1)) : std::string();
}
int ClearIndex(const std::string& gif) {
  const std::size_t at = gif.find("\x21\xF9\x04");
  if (at == std::string::npos || !(gif[at + 3] & 1)) return -1;
  return static_cast<unsigned char>(gif[at + 6]);
}

}  // namespace

// A right-angle turn moves pixels: the GIF written keeps the source's
// colour table, entry for entry, and its clear area, pixel for pixel, as
// ImageMagick turns it.
TEST(ImageFormats, TurnedGifKeepsItsPaletteAndClearArea) {
  TempDir dir;
  const Picture reference = Reference("clear.gif.rotated.pam");
  for (const char* name : {"clear.gif", "interlaced.gif"}) {
    SCOPED_TRACE(name);
    std::string source;
    ASSERT_TRUE(ReadBytes(Fixture(name), source));
    CxImage image(Fixture(name).c_str(), CXIMAGE_FORMAT_GIF);
    ASSERT_TRUE(image.IsValid());
    ASSERT_TRUE(image.Rotate2(90));
    const std::string out = dir.file("turned.gif");
    ASSERT_TRUE(image.Save(out.c_str(), CXIMAGE_FORMAT_GIF));
    std::string turned;
    ASSERT_TRUE(ReadBytes(out, turned));
    EXPECT_EQ(ColourTable(source), ColourTable(turned));
    ASSERT_GE(ClearIndex(source), 0);
    EXPECT_EQ(ClearIndex(source), ClearIndex(turned));

    CxImage back(out.c_str(), CXIMAGE_FORMAT_GIF);
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(image.GetBpp(), back.GetBpp());
    ASSERT_TRUE(back.IncreaseBpp(32));
    const Picture got = Pixels(back, dir);
    ASSERT_EQ(32, got.bpp);
    ExpectSamePixels(reference, got, 0);
    int clear = 0;
    for (const Rgba& c : got.pixels) clear += c.a == 0;
    EXPECT_EQ(16, clear);  // the 4 x 4 square drawn clear
  }
}

// A picture of few colours that is no palette picture is written with its
// own colours, exactly.
TEST(ImageFormats, GifOfATrueColourPictureWithFewColours) {
  TempDir dir;
  CxImage image(Fixture("rgb.ppm").c_str(), CXIMAGE_FORMAT_PNM);
  ASSERT_TRUE(image.IsValid());
  const std::string out = dir.file("few.gif");
  ASSERT_TRUE(image.Save(out.c_str(), CXIMAGE_FORMAT_GIF));
  CxImage back(out.c_str(), CXIMAGE_FORMAT_GIF);
  ASSERT_TRUE(back.IsValid());
  EXPECT_EQ(7, back.GetBpp());  // 91 colours
  ExpectSamePixels(Reference("rgb.ppm.ref.pam"), Pixels(back, dir), 0);

  // More colours than a palette holds: the system's encoder chooses them.
  CxImage many(Write(dir, "many.png", MakePng(40, 30, 2, UniqueColour)).c_str(), 0);
  ASSERT_TRUE(many.IsValid());
#ifdef _WIN32
  EXPECT_TRUE(many.Save(dir.file("many.gif").c_str(), CXIMAGE_FORMAT_GIF));
  EXPECT_EQ(8, CxImage(dir.file("many.gif").c_str(), CXIMAGE_FORMAT_GIF).GetBpp());
#else
  EXPECT_FALSE(many.Save(dir.file("many.gif").c_str(), CXIMAGE_FORMAT_GIF));
#endif
}

namespace {

std::string Be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

std::string Padding(std::size_t n) { return std::string(n, '\x11'); }

}  // namespace

// Truncated and damaged files, sizes far above the limit, colour maps
// running past the end: refused (the plug-in's CantRead box), with no crash
// and nothing allocated for the claimed size.
TEST(ImageFormats, RefusesDamagedFilesAndHugeClaims) {
  TempDir dir;
  const std::string tgaHuge =
      std::string("\0\0\2\0\0\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF\x18\x20", 18) + Padding(300);
  const std::string tgaMapPastTheEnd =
      std::string("\0\1\1\0\0\0\1\x18\0\0\0\0\4\0\4\0\x08\x20", 18) + Padding(40);
  std::string pcxHuge(128, '\0');
  pcxHuge[0] = 0x0A, pcxHuge[1] = 5, pcxHuge[2] = 1, pcxHuge[3] = 8;
  pcxHuge[8] = pcxHuge[9] = pcxHuge[10] = pcxHuge[11] = '\xFE';
  pcxHuge[65] = 3, pcxHuge[66] = pcxHuge[67] = '\xFF';
  pcxHuge += Padding(400);
  const std::string rasHeader = Be32(0x59A66A95u) + Be32(100000) + Be32(100000) + Be32(24) +
                                Be32(0) + Be32(1) + Be32(0) + Be32(0);
  const std::string rasMapPastTheEnd = Be32(0x59A66A95u) + Be32(4) + Be32(4) + Be32(8) + Be32(16) +
                                       Be32(1) + Be32(1) + Be32(768) + Padding(100);
  const struct {
    const char* name;
    std::string bytes;
  } bad[] = {
      {"huge.tga", tgaHuge},
      {"map.tga", tgaMapPastTheEnd},
      {"huge.pcx", pcxHuge},
      {"huge.wbmp", std::string("\0\0\x86\x8D\x20\x86\x8D\x20", 8) + Padding(500)},
      {"huge.ppm", "P6\n100000 100000\n255\n" + Padding(500)},
      {"huge.pgm", "P2\n100000 100000\n255\n1 2 3 4\n"},
      {"huge.ras", rasHeader + Padding(500)},
      {"map.ras", rasMapPastTheEnd},
      {"huge.pgx", "PG ML + 8 100000 100000\n" + Padding(500)},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.name);
    const std::string path = Write(dir, b.name, b.bytes);
    CxImage image(path.c_str(), FormatOf(b.name));
    EXPECT_FALSE(image.IsValid());
    CXIMAGESOURCEINFO info;
    EXPECT_FALSE(CxImage::ReadInfo(path.c_str(), FormatOf(b.name), info));
  }

  std::srand(20270102);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    ASSERT_TRUE(ReadBytes(Fixture(c.name), bytes));
    const DWORD format = FormatOf(c.name);
    // Cut in half: never whole.
    const std::string cut = Write(dir, "cut", bytes.substr(0, bytes.size() / 2));
    EXPECT_FALSE(CxImage(cut.c_str(), format).IsValid());
    // Damaged anywhere: loads or not, never crashes.
    for (int round = 0; round < 100; ++round) {
      std::string damaged = bytes;
      for (int n = 1 + std::rand() % 4; n > 0; --n)
        damaged[static_cast<std::size_t>(std::rand()) % damaged.size()] =
            static_cast<char>(std::rand());
      const std::string path = Write(dir, "damaged", damaged);
      CxImage image(path.c_str(), format);
      EXPECT_TRUE(!image.IsValid() || image.GetWidth() > 0);
    }
  }
}

namespace {

// A TGA header and its pixels, written byte by byte.
std::string Tga(unsigned type, unsigned depth, unsigned descriptor, unsigned width, unsigned height,
                const std::string& pixels, const std::string& map = "", unsigned mapFirst = 0,
                unsigned mapBits = 0) {
  const unsigned entries = mapBits ? static_cast<unsigned>(map.size() / ((mapBits + 7) / 8)) : 0;
  const unsigned char header[18] = {0,
                                    static_cast<unsigned char>(map.empty() ? 0 : 1),
                                    static_cast<unsigned char>(type),
                                    static_cast<unsigned char>(mapFirst),
                                    0,
                                    static_cast<unsigned char>(entries),
                                    0,
                                    static_cast<unsigned char>(mapBits),
                                    0,
                                    0,
                                    0,
                                    0,
                                    static_cast<unsigned char>(width),
                                    0,
                                    static_cast<unsigned char>(height),
                                    0,
                                    static_cast<unsigned char>(depth),
                                    static_cast<unsigned char>(descriptor)};
  return std::string(reinterpret_cast<const char*>(header), 18) + map + pixels;
}

std::string Le16s(std::initializer_list<unsigned> values) {
  std::string s;
  for (unsigned v : values) s += {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  return s;
}

}  // namespace

// The true-colour depths and the map entry sizes no tool here writes:
// 15 and 16 bits (5 bits a channel, the top bit alpha at 16 when the
// header gives one alpha bit), rows right to left.
TEST(ImageFormats, TgaOfFifteenAndSixteenBits) {
  TempDir dir;
  const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
  const Rgba mid{132, 66, 33, 255};  // 16, 8 and 4 of 31, widened
  const Rgba clear{0, 0, 0, 0};
  const struct {
    const char* name;
    std::string bytes;
    int bpp;
    std::vector<Rgba> pixels;  // from the top left
  } cases[] = {
      {"fifteen",
       Tga(2, 15, 0x20, 2, 2, Le16s({0x7C00, 0x03E0, 0x001F, 0x4104})),
       24,
       {red, green, blue, mid}},
      // Bottom-up, one alpha bit: the clear pixel is the bottom right one.
      {"sixteen-alpha",
       Tga(2, 16, 0x01, 2, 2, Le16s({0xFC00, 0x03E0, 0x801F, 0xC104})),
       32,
       {blue, mid, red, clear}},
      // No alpha bit in the header: every pixel opaque.
      {"sixteen-opaque", Tga(2, 16, 0x20, 2, 1, Le16s({0x7C00, 0x001F})), 24, {red, blue}},
      {"right-to-left",
       Tga(2, 24, 0x30, 2, 1, std::string("\0\0\xFF\xFF\0\0", 6)),
       24,
       {blue, red}},
      // A map of 16-bit entries starting at index 2.
      {"map-sixteen",
       Tga(1, 8, 0x20, 3, 1, "\2\3\4", Le16s({0x7C00, 0x03E0, 0x001F}), 2, 16),
       8,
       {red, green, blue}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CxImage image(Write(dir, std::string(c.name) + ".tga", c.bytes).c_str(), CXIMAGE_FORMAT_TGA);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(c.bpp, image.GetBpp());
    ASSERT_TRUE(image.IncreaseBpp(32));
    const Picture got = Pixels(image, dir);
    ASSERT_EQ(c.pixels.size(), got.pixels.size());
    for (std::size_t i = 0; i < c.pixels.size(); ++i)
      EXPECT_TRUE(AsBitmap(c.pixels[i], 32) == AsBitmap(got.pixels[i], 32)) << i;
  }
}
