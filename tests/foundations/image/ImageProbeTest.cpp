/*
 * Checks that ProbeImage tells a picture's format and size from bytes in memory, and refuses what
 * is cut short, claims an impossible size or is no picture. The samples come from the imagetest
 * builders and, for JPEG, from EncodeJpeg, so no picture files are needed on disk. One test
 * accepts whole files and then shortens them, one puts extreme sizes into otherwise plausible
 * headers, and one feeds foreign content and bare signatures. The tests share no state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageEncode.h"
#include "ImageFormat.h"
#include "ImageJpeg.h"
#include "ImageProbe.h"
#include "ImageTestFiles.h"

using namespace imagetest;

namespace {

// The length goes along with the pointer, so zero bytes inside a sample count as content and don't
// end it.
bool Probe(const std::string& bytes, cximage::ProbeResult& r) {
  return cximage::ProbeImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), r);
}

Rgba Ramp(int x, int y) {
  return {static_cast<std::uint8_t>(x * 9), static_cast<std::uint8_t>(y * 5), 77, 255};
}

std::string JpegFile(int width, int height) {
  cximage::Pixels p;
  EXPECT_TRUE(p.Allocate(width, height, 3));
  for (std::size_t i = 0; i < p.Size(); ++i) p.Data()[i] = static_cast<unsigned char>(i * 13);
  std::vector<unsigned char> jpeg;
  EXPECT_TRUE(cximage::EncodeJpeg(p, 80, jpeg));
  return std::string(jpeg.begin(), jpeg.end());
}

std::vector<Rgba> GreyPalette() {
  std::vector<Rgba> palette;
  for (int i = 0; i < 256; ++i)
    palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                       static_cast<std::uint8_t>(i), 255});
  return palette;
}

}  // namespace

// Every well-formed sample is recognised with its size; every shorter
// prefix of it is refused, but for a JPEG's prefixes that end inside its
// scan's data: whether those are whole only the decoder can tell (a file
// may lack only its end marker, CxImageJpeg.OnlyTheEndMarkerMayBeMissing).
TEST(ImageProbe, WholeFilesOnly) {
  const auto index = [](int x, int y) { return Rgba{static_cast<std::uint8_t>(x + y), 0, 0, 0}; };
  const struct {
    std::string bytes;
    int format;
    std::uint32_t width, height;
  } samples[] = {
      {MakePng(23, 11, 2, Ramp), CXIMAGE_FORMAT_PNG, 23, 11},
      {MakePng(5, 7, 6, Ramp), CXIMAGE_FORMAT_PNG, 5, 7},
      {MakeGif(19, 6, GreyPalette(), index), CXIMAGE_FORMAT_GIF, 19, 6},
      {MakeBmp24(13, 9, Ramp), CXIMAGE_FORMAT_BMP, 13, 9},
      {MakeBmp8(13, 9, GreyPalette(), index), CXIMAGE_FORMAT_BMP, 13, 9},
      {MakeTiff(6, 4, Ramp), CXIMAGE_FORMAT_TIF, 6, 4},
      {JpegFile(40, 24), CXIMAGE_FORMAT_JPG, 40, 24},
  };
  for (const auto& s : samples) {
    cximage::ProbeResult r;
    ASSERT_TRUE(Probe(s.bytes, r)) << s.format;
    EXPECT_EQ(s.format, r.iFormat);
    EXPECT_EQ(s.width, r.width);
    EXPECT_EQ(s.height, r.height);
    std::size_t whole = s.bytes.size();
    if (s.format == CXIMAGE_FORMAT_JPG) {
      const std::size_t scan = s.bytes.find("\xFF\xDA");
      ASSERT_NE(std::string::npos, scan);
      // The scan header's length counts its own two bytes but not the marker, hence the 2. With
      // three components it is 12, so whole is scan + 14, where the scan's data starts.
      whole = scan + 2 + (static_cast<unsigned char>(s.bytes[scan + 2]) << 8) +
              static_cast<unsigned char>(s.bytes[scan + 3]);
    }
    for (std::size_t n = 0; n < whole; ++n)
      ASSERT_FALSE(Probe(s.bytes.substr(0, n), r))
          << "format " << s.format << ", " << n << " of " << s.bytes.size() << " bytes";
  }
}

TEST(ImageProbe, RefusesDeclaredSizesAboveTheLimit) {
  const std::string huge[] = {
      MakeBmpHeaderOnly(100000, 100000),
      MakeBmpHeaderOnly(100000, -100000),
      MakeBmpHeaderOnly(20000, 20000),
      MakeBmpHeaderOnly(-5, 5),
      MakeBmpHeaderOnly(5, 0),
      MakePngHeaderOnly(100000, 100000),
      MakePngHeaderOnly(0x7FFFFFFF, 1),
      MakePngHeaderOnly(0, 10),
      JpegFile(30, 20),
  };
  for (std::size_t i = 0; i < sizeof huge / sizeof huge[0]; ++i) {
    std::string bytes = huge[i];
    // 8 is the position of JpegFile in the list above; an entry put before it must move this
    // number too.
    if (i == 8) {
      // The frame header of the JPEG rewritten to 65535 x 65535.
      const std::size_t sof = bytes.find("\xFF\xC0");
      ASSERT_NE(std::string::npos, sof);
      // Past the marker (2 bytes), the segment length (2) and the sample precision (1) come height
      // and width, two bytes each.
      bytes.replace(sof + 5, 4, "\xFF\xFF\xFF\xFF");
    }
    cximage::ProbeResult r;
    EXPECT_FALSE(Probe(bytes, r)) << i;
  }
  // A GIF whose frame claims far more than its screen.
  std::string gif = MakeGif(4, 4, GreyPalette(), [](int, int) { return Rgba{1, 0, 0, 0}; });
  // The search starts after the 13 bytes of header and screen and the 768 of the palette, because
  // grey entry 44 holds the byte ',' itself.
  const std::size_t frame = gif.find(',', 13 + 768);
  ASSERT_NE(std::string::npos, frame);
  // Separator (1 byte), left (2) and top (2) precede the frame's width and height, which both
  // become 65535 against a screen of 4 x 4.
  gif.replace(frame + 5, 4, "\xFF\xFF\xFF\xFF");
  cximage::ProbeResult r;
  EXPECT_FALSE(Probe(gif, r));
}

TEST(ImageProbe, RefusesOtherContent) {
  const std::string others[] = {
      "",
      "This is a text file, not a picture.\r\n",
      std::string("\xFF\xD8\xFF\xD9", 4),
      "BM",
      "GIF89a",
      std::string("\x89PNG\r\n\x1a\n", 8),
      std::string(1000, '\0'),
      "II*",
      "<svg xmlns='http://www.w3.org/2000/svg'/>",
  };
  for (const std::string& bytes : others) {
    cximage::ProbeResult r;
    EXPECT_FALSE(Probe(bytes, r)) << bytes;
    EXPECT_EQ(0, r.iFormat);
  }
  cximage::ProbeResult r;
  EXPECT_FALSE(cximage::ProbeImage(nullptr, 10, r));
}
