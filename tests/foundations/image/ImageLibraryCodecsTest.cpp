// WebP and JPEG 2000 through their libraries: real files made by Debian's
// tools (make-codec-fixtures, run by the build), each compared with the
// decode of the format's own tool, saved in its format and read back;
// thumbnails decoded smaller; damaged files refused without harm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "CxImage.h"
#include "CxImageTestSupport.h"
#include "ImageFormat.h"
#include "ImageJpeg.h"
#include "ImageTestFiles.h"
#include "TestSupport.h"

using namespace imagetest;
using testsupport::FileBytes;
using testsupport::TempDir;

namespace {

// Where the build made the fixtures (the tests run in the build tree).
const std::string kFixtures = "codec-fixtures/";

// A PAM file (RGB or RGB_ALPHA, 8 or 16 bits) as a picture; 16-bit samples
// scaled to 8.
Picture ReadPam(const std::string& bytes) {
  Picture p;
  std::istringstream in(bytes);
  std::string word;
  int depth = 0, maxval = 0;
  in >> word;
  while (in >> word && word != "ENDHDR") {
    if (word == "WIDTH") in >> p.width;
    if (word == "HEIGHT") in >> p.height;
    if (word == "DEPTH") in >> depth;
    if (word == "MAXVAL") in >> maxval;
  }
  in.get();
  const std::size_t start = static_cast<std::size_t>(in.tellg());
  const int bytesPerSample = maxval > 255 ? 2 : 1;
  const auto sample = [&](std::size_t i) {
    const unsigned char* s =
        reinterpret_cast<const unsigned char*>(bytes.data()) + start + i * bytesPerSample;
    const int v = bytesPerSample == 2 ? (s[0] << 8 | s[1]) : s[0];
    return static_cast<std::uint8_t>((v * 255 + maxval / 2) / maxval);
  };
  for (int i = 0; i < p.width * p.height; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * depth;
    p.pixels.push_back({sample(at), sample(at + 1), sample(at + 2),
                        depth == 4 ? sample(at + 3) : std::uint8_t(255)});
  }
  return p;
}

// The picture turned a quarter clockwise.
Picture TurnedClockwise(const Picture& p) {
  Picture t;
  t.width = p.height;
  t.height = p.width;
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x) t.pixels.push_back(p.at(y, p.height - 1 - x));
  return t;
}

int AlphaDifference(const Picture& a, const Picture& b) {
  int most = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    most = std::max(most, std::abs(a.pixels[i].a - b.pixels[i].a));
  return most;
}

struct Fixture {
  const char* name;
  DWORD format;
  int width, height;  // upright
  WORD bpp;
  bool lossless;
  double psnr;  // against the reference decode, at least
  bool turned;  // the reference is stored turned (EXIF orientation 6)
};

const Fixture kFixturesTable[] = {
    {"lossy.webp", CXIMAGE_FORMAT_WEBP, 70, 46, 24, false, 45, false},
    {"lossless.webp", CXIMAGE_FORMAT_WEBP, 70, 46, 32, true, 99, false},
    {"alpha.webp", CXIMAGE_FORMAT_WEBP, 70, 46, 32, false, 45, false},
    {"turned.webp", CXIMAGE_FORMAT_WEBP, 46, 70, 24, false, 45, true},
    {"animated.webp", CXIMAGE_FORMAT_WEBP, 40, 30, 32, true, 99, false},
    {"rgb.jp2", CXIMAGE_FORMAT_JP2, 70, 46, 24, true, 99, false},
    {"gray.jp2", CXIMAGE_FORMAT_JP2, 70, 46, 8, true, 99, false},
    {"rgba.jp2", CXIMAGE_FORMAT_JP2, 70, 46, 32, true, 99, false},
    {"deep.jp2", CXIMAGE_FORMAT_JP2, 70, 46, 24, true, 50, false},
    {"lossy.j2k", CXIMAGE_FORMAT_JPC, 70, 46, 24, false, 45, false},
    {"subsampled.jp2", CXIMAGE_FORMAT_JP2, 70, 46, 24, true, 99, false},
};

}  // namespace

TEST(ImageLibraryCodecs, LoadAsTheirOwnToolsDecodeAndSaveBack) {
  TempDir dir;
  for (const Fixture& f : kFixturesTable) {
    SCOPED_TRACE(f.name);
    const std::string path = kFixtures + f.name;
    CxImage image;
    CXIMAGESOURCEINFO source = {};
    ASSERT_TRUE(image.LoadReduced(path.c_str(), 0, 0, 0, &source));
    EXPECT_EQ(source.dwWidth, static_cast<DWORD>(f.width));
    EXPECT_EQ(source.dwHeight, static_cast<DWORD>(f.height));
    EXPECT_EQ(image.GetBpp(), f.bpp);
    CXIMAGESOURCEINFO info = {};
    ASSERT_TRUE(CxImage::ReadInfo(path.c_str(), f.format, info));
    EXPECT_EQ(info.dwWidth, static_cast<DWORD>(f.width));
    EXPECT_EQ(info.dwHeight, static_cast<DWORD>(f.height));

    Picture reference = ReadPam(FileBytes(path + ".ref.pam"));
    if (f.turned) reference = TurnedClockwise(reference);
    const Picture loaded = Pixels(image, dir);
    ASSERT_EQ(loaded.width, reference.width);
    ASSERT_EQ(loaded.height, reference.height);
    EXPECT_GE(Psnr(loaded, reference), f.psnr);
    if (f.bpp == 32) {
      EXPECT_LE(AlphaDifference(loaded, reference), f.lossless ? 0 : 2);
    }

    // Saved in its own format: a lossless source stays exact, a lossy one
    // close, at about its own size (its quality kept, not a default).
    const std::string saved = dir.file(std::string("saved-") + f.name);
    ASSERT_TRUE(image.Save(saved.c_str(), f.format));
    CxImage again(saved.c_str(), f.format);
    ASSERT_TRUE(again.IsValid());
    const Picture back = Pixels(again, dir);
    ASSERT_EQ(back.width, loaded.width);
    EXPECT_GE(Psnr(back, loaded), f.lossless ? 99 : 32);
    if (f.bpp == 32) {
      EXPECT_LE(AlphaDifference(back, loaded), f.lossless ? 0 : 2);
    }
    if (!f.lossless && f.format == CXIMAGE_FORMAT_WEBP) {
      EXPECT_LT(FileBytes(saved).size(), FileBytes(path).size() * 3 / 2);
    }
  }
}

TEST(ImageLibraryCodecs, ThumbnailsDecodeSmallerAndReportTheWholeSize) {
  struct Case {
    const char* name;
    DWORD width, height;  // decoded for a 16 x 16 box
  } const kCases[] = {
      {"lossy.webp", 25, 16},   // scaled by libwebp to cover the box
      {"turned.webp", 16, 25},  // the box turned with the picture
      {"rgb.jp2", 35, 23},      // one resolution level fewer
      {"lossy.j2k", 35, 23},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CxImage image;
    CXIMAGESOURCEINFO source = {};
    ASSERT_TRUE(image.LoadThumbnail((kFixtures + c.name).c_str(), 0, 16, 16, &source));
    EXPECT_EQ(image.GetWidth(), c.width);
    EXPECT_EQ(image.GetHeight(), c.height);
    EXPECT_EQ(source.dwWidth * source.dwHeight, 70u * 46u);
  }
}

namespace {

void PutLe24(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 3; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
void PutLe32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
void PutBe32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * (3 - i)));
}

// A WebP whose extended header claims a canvas of width x height, around
// the lossless picture of `file`.
std::string WebpClaiming(const std::string& file, std::uint32_t width, std::uint32_t height) {
  std::string vp8x("VP8X\x0a\0\0\0\0\0\0\0\0\0\0\0\0\0", 18);
  PutLe24(vp8x, 12, width - 1);
  PutLe24(vp8x, 15, height - 1);
  std::string out = "RIFF0000WEBP" + vp8x + file.substr(12);
  PutLe32(out, 4, static_cast<std::uint32_t>(out.size() - 8));
  return out;
}

}  // namespace

TEST(ImageLibraryCodecs, DamagedFilesAreRefusedWithoutHarm) {
  TempDir dir;
  const std::string lossless = FileBytes(kFixtures + "lossless.webp");
  std::string j2k = FileBytes(kFixtures + "lossy.j2k");
  PutBe32(j2k, 8, 100000);  // the size marker's width and height
  PutBe32(j2k, 12, 100000);
  std::string jp2 = FileBytes(kFixtures + "rgb.jp2");
  const std::size_t siz = jp2.find("\xff\x4f\xff\x51");
  ASSERT_NE(siz, std::string::npos);
  PutBe32(jp2, siz + 8, 100000);
  PutBe32(jp2, siz + 12, 100000);
  std::string components = FileBytes(kFixtures + "rgb.jp2");
  components[siz + 41] = 9;  // nine components
  struct Case {
    const char* name;
    std::string bytes;
  } const kCases[] = {
      {"huge.webp", WebpClaiming(lossless, 100000, 100000)},
      {"huge.j2k", j2k},
      {"huge.jp2", jp2},
      {"components.jp2", components},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(CxImage(Write(dir, c.name, c.bytes).c_str(), 0).IsValid());
    CXIMAGESOURCEINFO info = {};
    EXPECT_FALSE(CxImage::ReadInfo(dir.file(c.name).c_str(), 0, info));
  }
  // Every fixture cut short is refused; damaged in the middle, it loads or
  // not, without harm.
  for (const Fixture& f : kFixturesTable) {
    SCOPED_TRACE(f.name);
    const std::string bytes = FileBytes(kFixtures + f.name);
    for (std::size_t cut : {bytes.size() - 1, bytes.size() / 2, std::size_t(30), std::size_t(8)}) {
      EXPECT_FALSE(CxImage(Write(dir, "cut", bytes.substr(0, cut)).c_str(), 0).IsValid()) << cut;
    }
    for (std::size_t at = bytes.size() / 8; at < bytes.size(); at += bytes.size() / 8) {
      std::string damaged = bytes;
      for (std::size_t i = at; i < std::min(damaged.size(), at + 16); ++i) damaged[i] ^= 0x5A;
      CxImage image(Write(dir, "damaged", damaged).c_str(), 0);
      EXPECT_EQ(image.IsValid(), image.GetWidth() > 0);
      image.LoadThumbnail(dir.file("damaged").c_str(), 0, 16, 16);
    }
  }
}

TEST(ImageLibraryCodecs, WebpColourProfileGoesIntoTheJpeg) {
  TempDir dir;
  const std::string webp = FileBytes(kFixtures + "profile.webp");
  const std::size_t at = webp.find("ICCP");
  ASSERT_NE(at, std::string::npos);
  const std::string profile = webp.substr(at + 8, 128);
  CxImage image((kFixtures + "profile.webp").c_str(), 0);
  ASSERT_TRUE(image.IsValid());
  const std::string jpeg = dir.file("profile.jpg");
  ASSERT_TRUE(image.Save(jpeg.c_str(), CXIMAGE_FORMAT_JPG));
  const std::string bytes = FileBytes(jpeg);
  const std::vector<unsigned char> kept = cximage::ReadJpegIccProfile(
      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  EXPECT_EQ(std::string(kept.begin(), kept.end()), profile);
}

namespace {

std::string Box(const char* type, const std::string& body) {
  std::string box(8, '\0');
  PutBe32(box, 0, static_cast<std::uint32_t>(8 + body.size()));
  box.replace(4, 4, type, 4);
  return box + body;
}

// The body of the box of that type among the boxes from `at`, or "".
std::string FindBox(const std::string& file, std::size_t at, const char* type) {
  while (at + 8 <= file.size()) {
    const std::uint32_t length = static_cast<std::uint32_t>(
        static_cast<unsigned char>(file[at]) << 24 |
        static_cast<unsigned char>(file[at + 1]) << 16 |
        static_cast<unsigned char>(file[at + 2]) << 8 | static_cast<unsigned char>(file[at + 3]));
    if (length < 8) return "";
    if (file.compare(at + 4, 4, type) == 0) return file.substr(at + 8, length - 8);
    at += length;
  }
  return "";
}

// The palette entry of a grey value.
Rgba PaletteColour(int i) {
  return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
          static_cast<std::uint8_t>(i / 2), 255};
}

}  // namespace

TEST(ImageLibraryCodecs, JpegTwoThousandPalettesGiveTheirColours) {
  // The grey box file's code stream as indices into a palette of 256
  // colours (pclr, its component mapping cmap, an sRGB colr).
  TempDir dir;
  const std::string grey = FileBytes(kFixtures + "gray.jp2");
  const std::string header = FindBox(grey, 12, "jp2h");
  const std::string ihdr = FindBox(header, 0, "ihdr");
  ASSERT_EQ(ihdr.size(), 14u);
  std::string pclr("\1\0\3\7\7\7", 6);
  for (int i = 0; i < 256; ++i) {
    const Rgba c = PaletteColour(i);
    pclr += std::string{static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
  }
  const std::string cmap("\0\0\1\0\0\0\1\1\0\0\1\2", 12);
  const std::string colr("\1\0\0\0\0\0\20", 7);
  const std::string file =
      grey.substr(0, 12) + Box("ftyp", FindBox(grey, 12, "ftyp")) +
      Box("jp2h", Box("ihdr", ihdr) + Box("colr", colr) + Box("pclr", pclr) + Box("cmap", cmap)) +
      Box("jp2c", FindBox(grey, 12, "jp2c"));
  CxImage image(Write(dir, "palette.jp2", file).c_str(), 0);
  ASSERT_TRUE(image.IsValid());
  const Picture loaded = Pixels(image, dir);
  const Picture reference = ReadPam(FileBytes(kFixtures + "gray.jp2.ref.pam"));
  ASSERT_EQ(loaded.width, reference.width);
  ASSERT_EQ(loaded.height, reference.height);
  for (std::size_t i = 0; i < loaded.pixels.size(); ++i)
    ASSERT_EQ(loaded.pixels[i], PaletteColour(reference.pixels[i].r)) << i;
}
