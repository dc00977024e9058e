// JPEG through libjpeg-turbo: colour spaces and codings, EXIF orientation,
// metadata carried into the files written, reduced and thumbnail loads,
// header reads, the encoder's settings, and damage the structure check
// lets through.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "CxImage.h"
#include "CxImageTestSupport.h"
#include "ImageJpeg.h"
#include "ImageTestFiles.h"
#include "JpegTestFiles.h"
#include "TestSupport.h"

using namespace imagetest;
using testsupport::FileBytes;
using testsupport::TempDir;

namespace {

// Four flat quadrants (top left, top right, bottom left, bottom right),
// their edges on 16-pixel boundaries so that every DCT scale keeps them.
const Rgba kQuadrant[4] = {
    {220, 30, 30, 255}, {30, 200, 40, 255}, {40, 50, 210, 255}, {230, 230, 60, 255}};

// Picks the colour by position: the bottom half adds 2 to the index and the right half adds 1.
// With 64x48, the point (40, 10) is right of 32 and above 24, so it gets index 1, top right. The
// size is captured by value because the returned function is called after this one has ended.
PixelFn Quadrants(int w, int h) {
  return [w, h](int x, int y) { return kQuadrant[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)]; };
}

// Compares red, green and blue each on its own against the tolerance, which takes up the loss of
// JPEG coding. Alpha is left out, so a difference there goes unnoticed.
bool Near(const Rgba& a, const Rgba& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

std::string Text(const Rgba& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// Checks that quadrant q of the stored picture shows in corner where[q] of
// the image (0 top left, 1 top right, 2 bottom left, 3 bottom right).
void ExpectCorners(CxImage& image, const TempDir& dir, const int (&where)[4], int tolerance = 12) {
  const Picture p = Pixels(image, dir);
  // A fatal assertion in a helper leaves just the helper, so the calling test goes on to its next
  // check. It has to come before the loop, which samples the picture at quarter points.
  ASSERT_GT(p.width, 1);
  for (int q = 0; q < 4; ++q) {
    // Samples the middle of a corner's quarter, as far as possible from the edges where chroma
    // subsampling and DCT ringing mix colours. At a width of 64 the columns are 16 and 48. The
    // product is taken before the halving, so an odd width of 75 gives 18 and 18 + 37 = 55.
    const int x = p.width / 4 + (where[q] % 2) * p.width / 2;
    const int y = p.height / 4 + (where[q] / 2) * p.height / 2;
    EXPECT_TRUE(Near(kQuadrant[q], p.at(x, y), tolerance))
        << "quadrant " << q << " at corner " << where[q] << ": " << Text(p.at(x, y));
  }
}

// The identity mapping, for pictures whose quadrants must show where they were stored.
const int kUpright[4] = {0, 1, 2, 3};

std::string ExifJpeg(int width, int height, const PixelFn& pixel, const ExifFields& fields,
                     JpegOptions options = {}) {
  // The options are a copy, so the caller's own stay without an EXIF block and can be used again
  // for the next file. A block already set in them is replaced.
  options.exif = MakeExif(fields);
  return MakeJpeg(width, height, pixel, options);
}

}  // namespace

// Takes each coding through a header read, a whole load and a reduced load of the same file. The
// header read must name the depth the load then delivers: 8 bits for grey, 24 for everything else,
// four-channel CMYK and YCCK included, since those come out converted to red, green and blue.
TEST(CxImageJpeg, ColourSpacesAndCodingsLoadWithTheirColours) {
  TempDir dir;
  const struct {
    const char* name;
    JpegOptions::Colour colour;
    // The Adobe marker is a column of its own because the two CMYK rows differ in nothing else,
    // yet both must load with the same colours. A decoder that ignored the marker would get one of
    // them inverted.
    bool adobe, progressive, arithmetic;
    int restartRows, quality;
    int bpp;
  } cases[] = {
      {"baseline", JpegOptions::YCC, true, false, false, 0, 85, 24},
      {"grey", JpegOptions::GREY, true, false, false, 0, 90, 8},
      {"cmyk-adobe-inverted", JpegOptions::CMYK, true, false, false, 0, 95, 24},
      {"cmyk-plain", JpegOptions::CMYK, false, false, false, 0, 95, 24},
      {"ycck", JpegOptions::YCCK, true, false, false, 0, 95, 24},
      {"progressive", JpegOptions::YCC, true, true, false, 0, 90, 24},
      {"arithmetic", JpegOptions::YCC, true, false, true, 0, 90, 24},
      {"arithmetic-progressive", JpegOptions::YCC, true, true, true, 0, 90, 24},
      {"restart-markers", JpegOptions::YCC, true, false, false, 1, 90, 24},
      {"progressive-grey-restarts", JpegOptions::GREY, true, true, false, 2, 90, 8},
  };
  const int w = 64, h = 48;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JpegOptions options;
    options.colour = c.colour;
    options.adobeMarker = c.adobe;
    options.progressive = c.progressive;
    options.arithmetic = c.arithmetic;
    options.restartRows = c.restartRows;
    options.quality = c.quality;
    const std::string path =
        Write(dir, std::string(c.name) + ".jpg", MakeJpeg(w, h, Quadrants(w, h), options));

    CXIMAGESOURCEINFO info;
    ASSERT_TRUE(CxImage::ReadInfo(path.c_str(), CXIMAGE_FORMAT_JPG, info));
    EXPECT_EQ(static_cast<DWORD>(w), info.dwWidth);
    EXPECT_EQ(static_cast<DWORD>(h), info.dwHeight);
    EXPECT_EQ(c.bpp, info.wBpp);

    CxImage image(path.c_str(), 0);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(static_cast<DWORD>(w), image.GetWidth());
    EXPECT_EQ(c.bpp, image.GetBpp());
    // The grey levels expected are the red values of the quadrants, 220, 30, 40 and 230, and not a
    // luma mix of the three channels. There is no chroma to lose, so the tolerance is 4 here
    // instead of the 12 that ExpectCorners uses by default.
    if (c.colour == JpegOptions::GREY) {
      const Picture p = Pixels(image, dir);
      for (int q = 0; q < 4; ++q) {
        const Rgba got = p.at(w / 4 + (q % 2) * w / 2, h / 4 + (q / 2) * h / 2);
        EXPECT_TRUE(Near({kQuadrant[q].r, kQuadrant[q].r, kQuadrant[q].r, 255}, got, 4))
            << Text(got);
      }
    } else {
      ExpectCorners(image, dir, kUpright);
    }
    CxImage half;
    // A quarter is asked for and a half comes back: 16x12 needs at least twice that on both sides,
    // 32x24, which is exactly the 1/2 scale of 64x48. The grey files are checked for size alone at
    // this scale.
    ASSERT_TRUE(half.LoadReduced(path.c_str(), 0, w / 4, h / 4));
    EXPECT_EQ(static_cast<DWORD>(w / 2), half.GetWidth());
    EXPECT_EQ(static_cast<DWORD>(h / 2), half.GetHeight());
    if (c.colour != JpegOptions::GREY) ExpectCorners(half, dir, kUpright);
  }
}

// For each EXIF orientation, where the stored picture's quadrants show once
// it stands upright (from the definitions: 6 = the stored top row is the
// right side, its first column the top; and so on).
TEST(CxImageJpeg, EveryOrientationComesOutUpright) {
  TempDir dir;
  // Indexed by the orientation itself, so row 0 is a filler that the loop from 1 does not reach.
  // Row 6 reads {1, 3, 0, 2}: the stored top left shows at the top right, the top right at the
  // bottom right, the bottom left at the top left.
  const int kCorners[9][4] = {{0, 1, 2, 3}, {0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1},
                              {0, 2, 1, 3}, {1, 3, 0, 2}, {3, 1, 2, 0}, {2, 0, 3, 1}};
  // A quarter turn clockwise moves corner 0 to 1, 1 to 3, 3 to 2, 2 to 0.
  const int kClockwise[4] = {1, 3, 0, 2};
  // The sides differ so that a missing exchange of width and height shows in the size checks as
  // well as in the colours.
  const int w = 64, h = 32;
  for (int orientation = 1; orientation <= 8; ++orientation) {
    for (bool big : {false, true}) {
      SCOPED_TRACE(std::to_string(orientation) + (big ? " big-endian" : " little-endian"));
      ExifFields fields;
      fields.bigEndian = big;
      fields.orientation = orientation;
      const std::string path = Write(dir, "o.jpg", ExifJpeg(w, h, Quadrants(w, h), fields));
      // Orientations 5 to 8 exchange rows and columns, so the stored 64x32 stands upright as
      // 32x64. Orientations 2 to 4 mirror or half turn the picture and keep its size.
      const bool swap = orientation >= 5;
      const DWORD uw = swap ? h : w, uh = swap ? w : h;

      CXIMAGESOURCEINFO info;
      ASSERT_TRUE(CxImage::ReadInfo(path.c_str(), 0, info));
      EXPECT_EQ(uw, info.dwWidth);
      EXPECT_EQ(uh, info.dwHeight);
      CxImage image(path.c_str(), 0);
      ASSERT_TRUE(image.IsValid());
      ASSERT_EQ(uw, image.GetWidth());
      ASSERT_EQ(uh, image.GetHeight());
      ExpectCorners(image, dir, kCorners[orientation]);

      CxImage reduced;
      // The size is asked for in upright terms. For orientation 1, 8x4 needs 16x8, the 1/4 scale;
      // for orientation 6, 4x8 needs 8x16. The info keeps reporting the full upright size and not
      // the reduced one.
      ASSERT_TRUE(reduced.LoadReduced(path.c_str(), 0, uw / 8, uh / 8, &info));
      EXPECT_EQ(uw, info.dwWidth);
      EXPECT_EQ(uw / 4, reduced.GetWidth());
      EXPECT_EQ(uh / 4, reduced.GetHeight());
      ExpectCorners(reduced, dir, kCorners[orientation]);

      // Written upright with orientation 1; a rotation turns the upright
      // picture.
      ASSERT_TRUE(image.Save(dir.file("upright.jpg").c_str(), CXIMAGE_FORMAT_JPG));
      const ExifRead exif = ReadExif(FileBytes(dir.file("upright.jpg")));
      ASSERT_TRUE(exif.present);
      // The pixels written are already turned, so the tag has to say 1. Carrying the source's
      // value over would make a reader turn the picture a second time, which the reload below
      // would show as misplaced corners.
      EXPECT_EQ("1", exif.tags.at(0x0112));
      CxImage back(dir.file("upright.jpg").c_str(), 0);
      ASSERT_EQ(uw, back.GetWidth());
      ExpectCorners(back, dir, kCorners[orientation]);
      ASSERT_TRUE(image.Rotate2(90.0f));
      ASSERT_TRUE(image.Save(dir.file("turned.jpg").c_str(), CXIMAGE_FORMAT_JPG));
      CxImage turned(dir.file("turned.jpg").c_str(), 0);
      ASSERT_EQ(uh, turned.GetWidth());
      int where[4];
      // Chains the two moves: first where the orientation puts a quadrant, then where the
      // clockwise turn takes that corner. For orientation 6, quadrant 0 goes to corner 1 and from
      // there to corner 3.
      for (int q = 0; q < 4; ++q) where[q] = kClockwise[kCorners[orientation][q]];
      ExpectCorners(turned, dir, where);
    }
  }
}

TEST(CxImageJpeg, MetadataCarriedIntoTheJpegWritten) {
  TempDir dir;
  // The length is given because the text holds a zero byte that would otherwise end the string at
  // "Maker". The 27 bytes take in the literal's closing zero too, so the note must be carried by
  // its stored length, not as text.
  const std::string makerNote = std::string("Maker\0note\x01\x02\x03 with offsets", 27);
  for (bool big : {false, true}) {
    for (bool thumbnailFirst : {false, true}) {
      SCOPED_TRACE(std::string(big ? "big-endian" : "little-endian") +
                   (thumbnailFirst ? ", thumbnail first" : ""));
      ExifFields fields;
      fields.bigEndian = big;
      // Orientation 6 makes the stored 160x120 stand as 120x160, so each size written below shows
      // whether the upright or the stored sides were used.
      fields.orientation = 6;
      fields.make = "Vantoro Optics";
      fields.model = "VX-100 Mark II";
      fields.dateTimeOriginal = "2024:07:14 10:20:30";
      fields.pixelWidth = 160;
      fields.pixelHeight = 120;
      fields.makerNote = makerNote;
      fields.thumbnail = MakeJpeg(32, 24, Scene);
      fields.thumbnailFirst = thumbnailFirst;
      JpegOptions options;
      // A segment's length field has 16 bits, so the profile has to be split over several segments
      // and joined again in order. Reading it back whole from the written file checks both
      // directions.
      options.icc = MakeIccProfile(70000, "RGB ");  // more than one segment holds
      const std::string source = ExifJpeg(160, 120, Scene, fields, options);
      const std::string path = Write(dir, "s.jpg", source);

      CxImage image;
      CXIMAGESOURCEINFO info;
      // The load delivers at least twice the size asked for, so Resample2 has to follow to reach
      // 30x40. The metadata must survive that step as well as the load.
      ASSERT_TRUE(image.LoadReduced(path.c_str(), 0, 30, 40, &info));
      EXPECT_EQ(120u, info.dwWidth);
      EXPECT_EQ(160u, info.dwHeight);
      ASSERT_TRUE(image.Resample2(30, 40));
      image.SetJpegQuality(80);
      ASSERT_TRUE(image.Save(dir.file("r.jpg").c_str(), CXIMAGE_FORMAT_JPG));
      const std::string written = FileBytes(dir.file("r.jpg"));
      const ExifRead exif = ReadExif(written);
      ASSERT_TRUE(exif.present);
      EXPECT_EQ("1", exif.tags.at(0x0112));
      EXPECT_EQ("Vantoro Optics", exif.tags.at(0x010F));
      EXPECT_EQ("VX-100 Mark II", exif.tags.at(0x0110));
      EXPECT_EQ("2024:07:14 10:20:30", exif.tags.at(0x9003));
      EXPECT_EQ(makerNote, exif.tags.at(0x927C));
      // The EXIF pixel width and height must follow the picture as written, 30 and 40, and not the
      // 160 and 120 found in the source. The descriptive tags above them are carried unchanged.
      EXPECT_EQ("30", exif.tags.at(0xA002));
      EXPECT_EQ("40", exif.tags.at(0xA003));
      EXPECT_FALSE(exif.secondDirectory);
      // The directory that described the thumbnail is gone, and here its data must be gone too.
      // The first 200 bytes are enough to recognise them. An old thumbnail left inside would show
      // the picture in its stored position and not the upright one.
      EXPECT_EQ(std::string::npos, exif.block.find(fields.thumbnail.substr(0, 200)));
      // With the thumbnail last, the block must also shrink by more than half the thumbnail's
      // size. With the thumbnail first, just the absence of its bytes is required, not a smaller
      // block.
      if (!thumbnailFirst) {
        EXPECT_LT(exif.block.size() + fields.thumbnail.size() / 2, MakeExif(fields).size());
      }
      EXPECT_EQ(options.icc, ReadIccProfile(written));

      // A picture made from it keeps them; other formats are written as
      // before, and a JPEG from another format has none.
      CxImage copy;
      // The result goes to copy, and image stays as it was for the BMP save below. The quarter
      // turn makes 30x40 into 40x30, so the pixel width tag must now read 40: the tags are fitted
      // to the picture at saving, not copied from the load.
      ASSERT_TRUE(image.Rotate2(-90.0f, &copy));
      ASSERT_TRUE(copy.Save(dir.file("c.jpg").c_str(), CXIMAGE_FORMAT_JPG));
      const ExifRead copied = ReadExif(FileBytes(dir.file("c.jpg")));
      EXPECT_EQ("40", copied.tags.at(0xA002));
      EXPECT_EQ("1", copied.tags.at(0x0112));
      ASSERT_TRUE(image.Save(dir.file("b.bmp").c_str(), CXIMAGE_FORMAT_BMP));
      CxImage fromBmp(dir.file("b.bmp").c_str(), 0);
      ASSERT_TRUE(fromBmp.Save(dir.file("b.jpg").c_str(), CXIMAGE_FORMAT_JPG));
      EXPECT_FALSE(ReadExif(FileBytes(dir.file("b.jpg"))).present);
      EXPECT_EQ("", ReadIccProfile(FileBytes(dir.file("b.jpg"))));
    }
  }
}

// A profile for other colours than red, green and blue would describe
// the written values wrongly: it is not carried.
TEST(CxImageJpeg, OnlyColourProfilesAreCarried) {
  TempDir dir;
  // The first and last rows have the same picture colours and differ only in the colour space
  // named inside the profile, so that name has to decide. For a dropped profile the reader returns
  // an empty string.
  const struct {
    JpegOptions::Colour colour;
    const char* space;
    bool kept;
  } cases[] = {{JpegOptions::YCC, "RGB ", true},
               {JpegOptions::GREY, "GRAY", false},
               {JpegOptions::CMYK, "CMYK", false},
               {JpegOptions::YCC, "CMYK", false}};
  for (const auto& c : cases) {
    JpegOptions options;
    options.colour = c.colour;
    options.icc = MakeIccProfile(500, c.space);
    CxImage image(Write(dir, "p.jpg", MakeJpeg(32, 32, Scene, options)).c_str(), 0);
    ASSERT_TRUE(image.Save(dir.file("o.jpg").c_str(), CXIMAGE_FORMAT_JPG));
    EXPECT_EQ(c.kept ? options.icc : "", ReadIccProfile(FileBytes(dir.file("o.jpg")))) << c.space;
  }
}

// Large enough: twice the size asked on both sides where the picture has
// it, so that the resampler's filter does the last factor of 2.
TEST(CxImageJpeg, ReducedLoadTakesTheLargestScaleStillLargeEnough) {
  TempDir dir;
  const std::string plain = Write(dir, "p.jpg", MakeJpeg(400, 300, Scene));
  ExifFields turned;
  turned.orientation = 6;
  const std::string upright = Write(dir, "t.jpg", ExifJpeg(400, 300, Scene, turned));
  // Scales of 1/8, 1/4, 1/2 and 1 occur here. Asking 50x37 needs 100x74, and 1/4 gives 100x75;
  // asking 51x37 needs a width of 102, so 1/2 is taken. A side of 0 sets no demand, and 0x0 gives
  // 1/8. Sides round up: 300 / 8 = 37.5 becomes 38. A demand beyond the picture, such as 201 x 2 =
  // 402, loads it whole.
  const struct {
    const std::string& path;
    DWORD askW, askH, gotW, gotH;
  } cases[] = {
      {plain, 50, 37, 100, 75},      {plain, 51, 37, 200, 150},  {plain, 100, 75, 200, 150},
      {plain, 101, 75, 400, 300},    {plain, 0, 0, 50, 38},      {plain, 25, 1, 50, 38},
      {plain, 0, 38, 200, 150},      {plain, 0, 76, 400, 300},   {plain, 400, 300, 400, 300},
      {plain, 1000, 1000, 400, 300}, {plain, 201, 0, 400, 300},  {upright, 37, 50, 75, 100},
      {upright, 75, 100, 150, 200},  {upright, 76, 0, 300, 400}, {upright, 0, 0, 38, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.askW) + "x" + std::to_string(c.askH));
    CxImage image;
    CXIMAGESOURCEINFO info;
    ASSERT_TRUE(image.LoadReduced(c.path.c_str(), CXIMAGE_FORMAT_JPG, c.askW, c.askH, &info));
    EXPECT_EQ(c.gotW, image.GetWidth());
    EXPECT_EQ(c.gotH, image.GetHeight());
    // The path member is a reference, so comparing addresses tells which of the two files a row
    // uses. The info gives the full upright width, 400 or 300, whatever scale was loaded.
    EXPECT_EQ(&c.path == &plain ? 400u : 300u, info.dwWidth);
    EXPECT_EQ(24, info.wBpp);
    EXPECT_EQ(24, image.GetBpp());
  }
  // Other formats load whole; failures leave an invalid image.
  CxImage image;
  CXIMAGESOURCEINFO info;
  const std::string bmp = Write(dir, "b.bmp", MakeBmp24(40, 30, Scene));
  ASSERT_TRUE(image.LoadReduced(bmp.c_str(), 0, 10, 10, &info));
  EXPECT_EQ(40u, image.GetWidth());
  EXPECT_EQ(30u, info.dwHeight);
  // The image still holds the bitmap loaded just before. A failed load must drop it and clear the
  // info, so that a caller who misses the return value does not go on with the old picture.
  EXPECT_FALSE(image.LoadReduced(dir.file("missing.jpg").c_str(), 0, 10, 10, &info));
  EXPECT_FALSE(image.IsValid());
  EXPECT_EQ(0u, info.dwWidth);
  // A format that is named must match the file's content. A JPEG asked for as PNG and a bitmap
  // asked for as JPEG are both refused, while a format of 0 in the other calls leaves the
  // detection to the load.
  EXPECT_FALSE(image.LoadReduced(plain.c_str(), CXIMAGE_FORMAT_PNG, 10, 10, &info));
  EXPECT_FALSE(image.LoadThumbnail(bmp.c_str(), CXIMAGE_FORMAT_JPG, 10, 10, &info));
  EXPECT_FALSE(image.IsValid());
}

// The reduced path (DCT scaling, then the same resampling) against the
// whole picture resampled.
TEST(CxImageJpeg, ReducedLoadMatchesTheFullPath) {
  TempDir dir;
  const std::string path = Write(dir, "photo.jpg", MakeJpeg(1600, 1200, Scene));
  // The targets cover several scales of 1600x1200: 400x300 and 320x240 load at 1/2, 150x100 at
  // 1/4, while 640x480 and 1024x768 need more than half the picture and load it whole. 150x100
  // also changes the proportions.
  const struct {
    DWORD w, h;
  } targets[] = {{400, 300}, {320, 240}, {640, 480}, {1024, 768}, {150, 100}};
  for (const auto& t : targets) {
    SCOPED_TRACE(std::to_string(t.w) + "x" + std::to_string(t.h));
    CxImage full(path.c_str(), 0), reduced;
    ASSERT_TRUE(reduced.LoadReduced(path.c_str(), 0, t.w, t.h));
    ASSERT_TRUE(full.Resample2(t.w, t.h));
    ASSERT_TRUE(reduced.Resample2(t.w, t.h));
    const double psnr = Psnr(Pixels(full, dir), Pixels(reduced, dir));
    EXPECT_GT(psnr, 40.0);
    // Puts the value into the test report, so that a slow loss of quality can be seen while it is
    // still above the limit of 40 dB.
    RecordProperty("psnr_" + std::to_string(t.w), std::to_string(psnr));
  }
}

// The largest difference of one channel between two pictures of one size
// (256 when the sizes differ).
int LargestDifference(const Picture& a, const Picture& b) {
  // 256 is one more than two 8-bit values can differ by, so a wrong size or an empty picture fails
  // any tolerance used here instead of passing as equal.
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 256;
  int most = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const Rgba &p = a.pixels[i], &q = b.pixels[i];
    most = std::max({most, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
  }
  return most;
}

// The resampled load, its rows going from the decoder into the resampler,
// gives what the decoded picture resampled gives: the whole picture (a
// ratio below 4 decodes it whole) or the DCT reduction LoadReduced makes.
// Resampled as stored and turned after, a turned file differs by the
// rounding of the two passes taken in the other order at most.
TEST(CxImageJpeg, ResampledLoadGivesTheDecodedPictureResampled) {
  TempDir dir;
  JpegOptions progressive, grey, cmyk;
  progressive.progressive = true;
  grey.colour = JpegOptions::GREY;
  cmyk.colour = JpegOptions::CMYK;
  ExifFields turned;
  turned.orientation = 6;
  const struct {
    const char* name;
    std::string jpeg;
    bool swap;
  } sources[] = {
      {"baseline", MakeJpeg(400, 300, Scene), false},
      {"progressive", MakeJpeg(400, 300, Scene, progressive), false},
      {"grey", MakeJpeg(400, 300, Scene, grey), false},
      {"cmyk", MakeJpeg(400, 300, Scene, cmyk), false},
      {"orientation 6", ExifJpeg(400, 300, Scene, turned), true},
      {"orientation 6, progressive", ExifJpeg(400, 300, Scene, turned, progressive), true},
  };
  // The flag marks the targets for which twice the size exceeds the 1/2 scale of 200x150, so that
  // the whole picture is decoded: 150x100 needs 300x200. 90x60 needs 180x120 and decodes at 1/2,
  // and 37x23 needs 74x46 and decodes at 1/4.
  const struct {
    DWORD w, h;
    bool whole;
  } targets[] = {{150, 100, true}, {90, 60, false}, {37, 23, false}, {399, 299, true}};
  for (const auto& source : sources) {
    const std::string path = Write(dir, "r.jpg", source.jpeg);
    for (const auto& t : targets) {
      // Targets are listed for the stored position. Exchanging them for the turned files keeps the
      // ratio along each stored side, so the flag for whole decoding holds for these too.
      const DWORD w = source.swap ? t.h : t.w, h = source.swap ? t.w : t.h;
      SCOPED_TRACE(std::string(source.name) + " to " + std::to_string(w) + "x" + std::to_string(h));
      CxImage streamed, decoded;
      CXIMAGESOURCEINFO info = {};
      ASSERT_TRUE(streamed.LoadResampled(path.c_str(), 0, w, h, &info));
      EXPECT_EQ(source.swap ? 300u : 400u, info.dwWidth);
      EXPECT_EQ(source.swap ? 400u : 300u, info.dwHeight);
      EXPECT_EQ(source.name == std::string("grey") ? 8 : 24, streamed.GetBpp());
      ASSERT_EQ(w, streamed.GetWidth());
      ASSERT_EQ(h, streamed.GetHeight());
      if (t.whole) {
        // This comparison holds only where no DCT reduction takes place; elsewhere the plain load
        // starts from other pixels than the streamed one. The comparison with LoadReduced further
        // down holds for every target.
        CxImage whole(path.c_str(), 0);
        ASSERT_TRUE(whole.IsValid());
        ASSERT_TRUE(whole.Resample2(w, h));
        EXPECT_LE(LargestDifference(Pixels(whole, dir), Pixels(streamed, dir)),
                  source.swap ? 1 : 0);
      }
      ASSERT_TRUE(decoded.LoadReduced(path.c_str(), 0, w, h));
      ASSERT_TRUE(decoded.Resample2(w, h));
      EXPECT_LE(LargestDifference(Pixels(decoded, dir), Pixels(streamed, dir)),
                source.swap ? 1 : 0);
    }
  }
  // A size of 0 is refused, as Resample2 refuses it; other formats load
  // whole, then resample.
  CxImage image;
  CXIMAGESOURCEINFO info = {};
  EXPECT_FALSE(image.LoadResampled(Write(dir, "r.jpg", sources[0].jpeg).c_str(), 0, 0, 10, &info));
  EXPECT_FALSE(image.IsValid());
  const std::string bmp = Write(dir, "b.bmp", MakeBmp24(40, 30, Scene));
  ASSERT_TRUE(image.LoadResampled(bmp.c_str(), 0, 10, 20, &info));
  EXPECT_EQ(10u, image.GetWidth());
  EXPECT_EQ(20u, image.GetHeight());
  EXPECT_EQ(40u, info.dwWidth);
  CxImage whole(bmp.c_str(), 0);
  ASSERT_TRUE(whole.Resample2(10, 20));
  EXPECT_EQ(0, LargestDifference(Pixels(whole, dir), Pixels(image, dir)));
}

TEST(CxImageJpeg, ThumbnailLoadTakesTheEmbeddedThumbnailWhenLargeEnough) {
  TempDir dir;
  // The picture is red and its thumbnail green, so the colour of one pixel tells which of them a
  // load took.
  const auto red = [](int, int) { return Rgba{200, 20, 20, 255}; };
  const auto green = [](int, int) { return Rgba{20, 200, 20, 255}; };
  // The thumbnail must cover the picture fitted into the box. 1200x800 in 128x128 is about 128x85,
  // which 160x107 covers; in 200x200 it is 200x133, which it does not. The picture's own scale
  // then needs to cover that size just once, not twice as in LoadReduced: 1/4 gives 300x200.
  // Turned, a 150x1000 box asks for 150x225, too wide for a thumbnail 107 wide. The 640x427
  // thumbnail is itself reduced by 4 to 160x107.
  const struct {
    const char* name;
    int orientation;
    int thumbW, thumbH;
    bool cut;  // the thumbnail's data cut short
    DWORD boxW, boxH;
    bool fromThumbnail;
    DWORD gotW, gotH;
  } cases[] = {
      {"fits", 1, 160, 107, false, 128, 128, true, 160, 107},
      {"box larger than the thumbnail", 1, 160, 107, false, 200, 200, false, 300, 200},
      {"turned", 6, 160, 107, false, 128, 128, true, 107, 160},
      {"turned, too small once upright", 6, 160, 107, false, 150, 1000, false, 200, 300},
      {"other proportions", 1, 160, 120, false, 128, 128, false, 150, 100},
      {"damaged thumbnail", 1, 160, 107, true, 128, 128, false, 150, 100},
      {"large thumbnail, reduced too", 1, 640, 427, false, 128, 128, true, 160, 107},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExifFields fields;
    fields.orientation = c.orientation;
    fields.thumbnail = MakeJpeg(c.thumbW, c.thumbH, green);
    // Only the thumbnail's bytes are cut, before the EXIF block is built around them, so the block
    // and the picture stay whole. The load has to notice the damage while decoding and fall back
    // to the picture.
    if (c.cut) fields.thumbnail.resize(fields.thumbnail.size() / 2);
    const std::string path = Write(dir, "t.jpg", ExifJpeg(1200, 800, red, fields));
    CxImage image;
    CXIMAGESOURCEINFO info;
    ASSERT_TRUE(image.LoadThumbnail(path.c_str(), 0, c.boxW, c.boxH, &info));
    // The info describes the picture and not the thumbnail, even when the pixels come from the
    // thumbnail.
    EXPECT_EQ(c.orientation == 6 ? 800u : 1200u, info.dwWidth);
    EXPECT_EQ(c.orientation == 6 ? 1200u : 800u, info.dwHeight);
    EXPECT_EQ(c.gotW, image.GetWidth());
    EXPECT_EQ(c.gotH, image.GetHeight());
    const Picture p = Pixels(image, dir);
    EXPECT_TRUE(
        Near(c.fromThumbnail ? green(0, 0) : red(0, 0), p.at(p.width / 2, p.height / 2), 6));
  }
  // No thumbnail at all, and other formats.
  CxImage image;
  ASSERT_TRUE(
      image.LoadThumbnail(Write(dir, "n.jpg", MakeJpeg(1200, 800, red)).c_str(), 0, 128, 128));
  EXPECT_EQ(150u, image.GetWidth());
  ASSERT_TRUE(
      image.LoadThumbnail(Write(dir, "n.png", MakePng(60, 40, 2, Scene)).c_str(), 0, 10, 10));
  EXPECT_EQ(60u, image.GetWidth());
}

// Compares the header read with a real load for each format. The odd size of 33x17 is no multiple
// of a JPEG block or of a bitmap's row padding, so a padded size reported by mistake would show.
TEST(CxImageJpeg, HeaderReadsGiveWhatALoadGives) {
  TempDir dir;
  JpegOptions grey;
  grey.colour = JpegOptions::GREY;
  const std::vector<Rgba> palette(256, Rgba{10, 20, 30, 255});
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"c.jpg", MakeJpeg(33, 17, Scene)},
      {"g.jpg", MakeJpeg(33, 17, Scene, grey)},
      {"b.bmp", MakeBmp24(33, 17, Scene)},
      {"a.png", MakePng(33, 17, 6, Scene)},
      {"p.gif", MakeGif(33, 17, palette,
                        [](int, int) {
                          return Rgba{1, 0, 0, 0};
                        })},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = Write(dir, f.name, f.bytes);
    CXIMAGESOURCEINFO info;
    ASSERT_TRUE(CxImage::ReadInfo(path.c_str(), 0, info));
    CxImage image(path.c_str(), 0);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetWidth(), info.dwWidth);
    EXPECT_EQ(image.GetHeight(), info.dwHeight);
    EXPECT_EQ(image.GetBpp(), info.wBpp);
    // Half a file still has its size near the front, but the header read also wants the file to be
    // complete. It must refuse, and clear the info that the successful read above filled in.
    EXPECT_FALSE(CxImage::ReadInfo(Write(dir, "cut", f.bytes.substr(0, f.bytes.size() / 2)).c_str(),
                                   0, info));
    EXPECT_EQ(0u, info.dwWidth);
  }
  CXIMAGESOURCEINFO info;
  EXPECT_FALSE(CxImage::ReadInfo(dir.file("missing.jpg").c_str(), 0, info));
  EXPECT_FALSE(CxImage::ReadInfo(Write(dir, "x.jpg", MakeJpeg(8, 8, Scene)).c_str(),
                                 CXIMAGE_FORMAT_BMP, info));
}

// An APP1 segment too short for the EXIF name, whose next bytes complete
// it: nothing past the segment is taken for an EXIF block.
TEST(CxImageJpeg, HeaderReadStaysInsideASegmentTooShortForItsName) {
  // The length of 7 counts its own two bytes, so the segment holds five: "Exif" and one zero. The
  // EXIF name needs a second zero, and the last byte of the file would supply it from outside the
  // segment.
  const unsigned char kBytes[] = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x07,
                                  'E',  'x',  'i',  'f',  0x00, 0x00};
  // On the heap, exactly as long as the file, so that a read past it shows.
  std::vector<unsigned char> file(kBytes, kBytes + sizeof kBytes);
  cximage::JpegHeader header;
  EXPECT_FALSE(cximage::ReadJpegHeader(file.data(), file.size(), header));
  EXPECT_EQ(header.exif, nullptr);
}

TEST(CxImageJpeg, EncoderSamplingFollowsTheQuality) {
  TempDir dir;
  CxImage image(Write(dir, "p.bmp", MakeBmp24(64, 48, Scene)).c_str(), 0);
  ASSERT_TRUE(image.IsValid());
  // 89 and 90 sit on either side of the switch. Below 90 the luma sampling factor is 2, so chroma
  // is stored coarser; from 90 on it is 1 and chroma keeps the full resolution.
  for (int quality : {1, 60, 89, 90, 100}) {
    image.SetJpegQuality(static_cast<BYTE>(quality));
    ASSERT_TRUE(image.Save(dir.file("q.jpg").c_str(), CXIMAGE_FORMAT_JPG));
    EXPECT_EQ(quality < 90 ? 2 : 1, LumaSampling(FileBytes(dir.file("q.jpg")))) << quality;
  }
}

// Damage the structure check cannot see: data that ends early before a
// marker, and a progressive file whose scans never end.
TEST(CxImageJpeg, DamagedDataInsideAWholeFileIsAFailedLoad) {
  TempDir dir;
  const std::string jpeg = MakeJpeg(200, 150, Scene);
  // Inside coded data an FF byte is followed by a zero or a restart marker, so this pair can be
  // searched for as bytes. Searching from the end finds the last scan header and not a match in an
  // earlier segment.
  const std::size_t scan = jpeg.rfind("\xFF\xDA");
  ASSERT_NE(std::string::npos, scan);
  // Half the scan is dropped and an end marker put back, so a walk from marker to marker finds a
  // complete file. The shortage comes to light only in decoding.
  const std::string cut = jpeg.substr(0, scan + (jpeg.size() - scan) / 2) + "\xFF\xD9";
  JpegOptions progressive;
  progressive.progressive = true;
  std::string endless = MakeJpeg(64, 48, Scene, progressive);
  const std::size_t last = endless.rfind("\xFF\xDA");
  // Takes the last scan without the end marker. Each copy is inserted two bytes before the end, so
  // the marker stays last and the file remains well formed while its scans grow by 600. Each scan
  // costs another pass over the picture, so a small file could keep a decoder busy for long.
  const std::string lastScan = endless.substr(last, endless.size() - 2 - last);
  for (int i = 0; i < 600; ++i) endless.insert(endless.size() - 2, lastScan);
  std::string huge = jpeg;
  // In the frame header the marker and the length take two bytes each and the precision one, so
  // height and width start at offset 5, two bytes each. 0x4E20 is 20000. The coded data still
  // belong to 200x150.
  const std::size_t sof = huge.find("\xFF\xC0");
  huge.replace(sof + 5, 4, "\x4E\x20\x4E\x20");  // 20000 x 20000
  for (const std::string& bytes : {cut, endless, huge}) {
    const std::string path = Write(dir, "d.jpg", bytes);
    EXPECT_FALSE(CxImage(path.c_str(), 0).IsValid());
    CxImage image;
    EXPECT_FALSE(image.LoadReduced(path.c_str(), 0, 10, 10));
    cximage::Pixels pixels;
    unsigned bpp = 0;
    // Calls the decoder directly as well, since it must itself report the failure and leave no
    // partly filled pixels behind for its caller.
    EXPECT_FALSE(cximage::DecodeJpeg(reinterpret_cast<const unsigned char*>(bytes.data()),
                                     bytes.size(), 8, pixels, bpp));
    EXPECT_TRUE(pixels.Empty());
  }
}

// Twelve threads at once, each loading whole, reduced and as a thumbnail
// and writing with metadata: the same files as one thread alone writes.
TEST(CxImageJpeg, TwelveThreadsWriteWhatOneThreadWrites) {
  TempDir dir;
  ExifFields fields;
  fields.orientation = 8;
  fields.make = "Threads";
  fields.thumbnail = MakeJpeg(64, 48, Scene);
  JpegOptions options;
  options.icc = MakeIccProfile(1000, "RGB ");
  const std::string path = Write(dir, "s.jpg", ExifJpeg(640, 480, Scene, fields, options));
  // The thread number goes into both the reduced width and the quality, so each thread's files
  // differ from the others'. Encoder or decoder state shared by mistake would then change the
  // bytes written. The output prefix keeps the threads from writing over one another.
  const auto convert = [&](int t, const std::string& out) {
    CxImage whole(path.c_str(), 0), reduced, thumbnail;
    bool ok = whole.IsValid() && reduced.LoadReduced(path.c_str(), 0, 100 + t, 150) &&
              thumbnail.LoadThumbnail(path.c_str(), 0, 40, 40) && reduced.Resample2(100 + t, 150);
    whole.SetJpegQuality(static_cast<BYTE>(50 + t));
    ok = ok && whole.Save((out + "w.jpg").c_str(), CXIMAGE_FORMAT_JPG) &&
         reduced.Save((out + "r.jpg").c_str(), CXIMAGE_FORMAT_JPG) &&
         thumbnail.Save((out + "t.jpg").c_str(), CXIMAGE_FORMAT_JPG);
    return ok;
  };
  const int kThreads = 12;
  // The files written alone come first and serve as the reference. A failure here ends the test
  // before any thread is started, so no running thread is left behind by the early return.
  for (int t = 0; t < kThreads; ++t) ASSERT_TRUE(convert(t, dir.file("alone" + std::to_string(t))));
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // The thread counts its success instead of asserting, and the test checks the sum after the
      // joins. The number t is captured by value because the loop goes on changing its own.
      if (convert(t, dir.file("many" + std::to_string(t)))) ++done;
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(kThreads, done.load());
  for (int t = 0; t < kThreads; ++t)
    for (const char* kind : {"w.jpg", "r.jpg", "t.jpg"})
      EXPECT_EQ(FileBytes(dir.file("alone" + std::to_string(t) + kind)),
                FileBytes(dir.file("many" + std::to_string(t) + kind)))
          << t << kind;
}

namespace {

// A JPEG's bytes as a load sees them: its pixels (through a bitmap) from a
// whole, a reduced and a header read, or "" when each is refused.
struct JpegRead {
  // One flag for each way of reading, all false at the start. A missing end marker has to be
  // judged alike by all of them, so the test compares each flag with the same expected value.
  bool whole = false, reduced = false, resampled = false, info = false, decoded = false;
  std::string bitmap;
};

JpegRead ReadJpegFile(const TempDir& dir, const std::string& bytes) {
  JpegRead read;
  const std::string path = Write(dir, "e.jpg", bytes);
  CxImage image(path.c_str(), 0);
  read.whole = image.IsValid();
  // Saving as a bitmap loses nothing, so equal files mean equal pixels. The file is read back only
  // after a successful save, because the same name may still hold the bitmap of an earlier call.
  if (read.whole && image.Save(dir.file("e.bmp").c_str(), CXIMAGE_FORMAT_BMP))
    read.bitmap = FileBytes(dir.file("e.bmp"));
  CxImage reduced;
  read.reduced = reduced.LoadReduced(path.c_str(), 0, 10, 10);
  CxImage resampled;
  read.resampled = resampled.LoadResampled(path.c_str(), 0, 40, 30);
  CXIMAGESOURCEINFO info;
  read.info = CxImage::ReadInfo(path.c_str(), 0, info);
  cximage::Pixels pixels;
  unsigned bpp = 0;
  read.decoded = cximage::DecodeJpeg(reinterpret_cast<const unsigned char*>(bytes.data()),
                                     bytes.size(), 2, pixels, bpp);
  return read;
}

}  // namespace

// A file that lacks only its end-of-image marker (or ends with the first of
// its two bytes) reads as the whole file; one that ends inside its scans,
// or between the scans of a progressive picture, is refused as before.
// Arithmetic-coded data may end anywhere: without the marker they are
// refused.
TEST(CxImageJpeg, OnlyTheEndMarkerMayBeMissing) {
  TempDir dir;
  JpegOptions progressive, restarts, arithmetic;
  progressive.progressive = true;
  restarts.restartRows = 1;
  arithmetic.arithmetic = true;
  const struct {
    const char* name;
    std::string jpeg;
  } sources[] = {
      {"baseline", MakeJpeg(120, 90, Scene)},
      {"progressive", MakeJpeg(120, 90, Scene, progressive)},
      {"restarts", MakeJpeg(120, 90, Scene, restarts)},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.name);
    const std::string& jpeg = source.jpeg;
    // The cases below take off the last two bytes as the end marker. This makes sure that they are
    // the marker and not picture data.
    ASSERT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
    const std::string data = jpeg.substr(0, jpeg.size() - 2);
    const std::size_t lastScan = jpeg.rfind("\xFF\xDA");
    ASSERT_NE(std::string::npos, lastScan);
    const JpegRead intact = ReadJpegFile(dir, jpeg);
    ASSERT_TRUE(intact.whole && intact.reduced && intact.resampled && intact.info &&
                intact.decoded);
    ASSERT_FALSE(intact.bitmap.empty());
    // In the baseline file the last scan is the only one, so cutting before it leaves headers
    // alone; in the progressive file it leaves earlier scans that are complete in themselves, and
    // it must still be refused. The cut at lastScan + 5 keeps the marker, the length and the
    // component count of the scan header. A single data byte missing is enough for a refusal.
    const struct {
      const char* name;
      std::string bytes;
      bool read;
    } cases[] = {
        {"end marker removed", data, true},
        {"half the end marker", data + "\xFF", true},
        {"cut at 50 %", jpeg.substr(0, jpeg.size() / 2), false},
        {"cut at 90 %", jpeg.substr(0, jpeg.size() * 9 / 10), false},
        {"last byte of the scan cut", data.substr(0, data.size() - 1), false},
        {"cut before the last scan", jpeg.substr(0, lastScan), false},
        {"cut inside the last scan's header", jpeg.substr(0, lastScan + 5), false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const JpegRead read = ReadJpegFile(dir, c.bytes);
      EXPECT_EQ(c.read, read.whole);
      EXPECT_EQ(c.read, read.reduced);
      EXPECT_EQ(c.read, read.resampled);
      EXPECT_EQ(c.read, read.info);
      EXPECT_EQ(c.read, read.decoded);
      if (c.read) {
        // Being accepted is not enough: the pixels must equal those of the intact file, so no part
        // of the last blocks may be lost or filled in.
        EXPECT_EQ(intact.bitmap, read.bitmap);
      }
    }
  }
  const std::string coded = MakeJpeg(120, 90, Scene, arithmetic);
  // The complete arithmetic file loads, which shows that the refusal below comes from the missing
  // marker and not from the coding.
  EXPECT_TRUE(ReadJpegFile(dir, coded).whole);
  const JpegRead unmarked = ReadJpegFile(dir, coded.substr(0, coded.size() - 2));
  EXPECT_FALSE(unmarked.whole || unmarked.reduced || unmarked.resampled || unmarked.info ||
               unmarked.decoded);
}

// XMP (with extended XMP), and the Photoshop block with its IPTC data, go
// byte for byte into the JPEG written from a JPEG, beside its EXIF block
// and colour profile; other segments, and segments too short for their
// names, do not. DropMetadata leaves only the colour profile.
TEST(CxImageJpeg, XmpAndIptcCarriedIntoTheJpegWritten) {
  TempDir dir;
  const std::string xmp = SampleXmp(), extended = SampleExtendedXmp(), iptc = SampleIptc();
  ExifFields fields;
  fields.orientation = 6;
  fields.make = "Camera";
  JpegOptions options;
  options.icc = MakeIccProfile(3000, "RGB ");
  std::string source = ExifJpeg(160, 120, Scene, fields, options);
  // In the order in which they are put into the source, since the comparison with the written file
  // covers order, marker and content. It also fails if one of the other segments comes through.
  const std::vector<std::pair<unsigned, std::string>> kept = {
      {0xE1, xmp}, {0xE1, extended}, {0xED, iptc}};
  // Not kept: a comment, another application's segment, a name cut short.
  const std::string others = Segment(0xFE, "a comment") + Segment(0xEC, "Ducky data") +
                             Segment(0xE1, "http://ns.adobe.com/xap/1.0") +
                             Segment(0xED, "Photoshop 3.");
  // Offset 2 is just behind the start marker, so these segments stand before the EXIF block. The
  // unwanted ones lie between the wanted ones, so that the reader has to skip them and go on
  // rather than stop at the first it does not keep.
  source.insert(2, Segment(0xE1, xmp) + others + Segment(0xE1, extended) + Segment(0xED, iptc));
  const std::string path = Write(dir, "m.jpg", source);
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced" : "whole");
    CxImage whole(path.c_str(), 0), smaller;
    ASSERT_TRUE(reduced ? smaller.LoadReduced(path.c_str(), 0, 30, 40) : whole.IsValid());
    // Both ways of loading go through the same steps from here on, so the segments must have been
    // taken over by the reduced load as much as by the whole one.
    CxImage& image = reduced ? smaller : whole;
    ASSERT_TRUE(image.Resample2(30, 40));
    ASSERT_TRUE(image.Save(dir.file("r.jpg").c_str(), CXIMAGE_FORMAT_JPG));
    const std::string written = FileBytes(dir.file("r.jpg"));
    EXPECT_EQ(kept, OtherAppSegments(written));
    EXPECT_EQ("1", ReadExif(written).tags.at(0x0112));
    EXPECT_EQ(options.icc, ReadIccProfile(written));

    // Works on the picture in memory, so the same image is saved a second time. The profile has to
    // stay because the colour values are still meant to be read by it; without it the picture
    // would look different.
    image.DropMetadata();
    ASSERT_TRUE(image.Save(dir.file("s.jpg").c_str(), CXIMAGE_FORMAT_JPG));
    const std::string stripped = FileBytes(dir.file("s.jpg"));
    EXPECT_TRUE(OtherAppSegments(stripped).empty());
    EXPECT_FALSE(ReadExif(stripped).present);
    EXPECT_EQ(options.icc, ReadIccProfile(stripped));
    EXPECT_EQ(std::string::npos, stripped.find("a comment"));
  }
}

// Crop keeps the rectangle asked for, and refuses one that is empty or not
// wholly inside the picture.
TEST(CxImageJpeg, CropKeepsTheRectangle) {
  TempDir dir;
  CxImage image(Write(dir, "q.bmp", MakeBmp24(64, 32, Quadrants(64, 32))).c_str(), 0);
  ASSERT_TRUE(image.IsValid());
  // Each row is left, top, width and height. 1 + 64 = 65 passes the right edge of 64, and 30 + 3 =
  // 33 the bottom edge of 32, though the width or height alone would fit. A refused crop has to
  // leave the picture as it was, so the next row starts from the same image.
  for (const auto& bad : std::vector<std::vector<long>>{
           {0, 0, 0, 10}, {0, 0, 65, 32}, {1, 0, 64, 32}, {0, 30, 10, 3}, {-1, 0, 10, 10}}) {
    EXPECT_FALSE(image.Crop(bad[0], bad[1], bad[2], bad[3]));
    EXPECT_EQ(64u, image.GetWidth());
  }
  // The rectangle is centred on the point (32, 16) where the quadrants meet, so each fills a 16x8
  // corner of the result. A shift of the rectangle by a whole quarter would show as a wrong
  // colour. The source is an uncompressed bitmap, so the tolerance is 0.
  ASSERT_TRUE(image.Crop(16, 8, 32, 16));
  EXPECT_EQ(32u, image.GetWidth());
  EXPECT_EQ(16u, image.GetHeight());
  ExpectCorners(image, dir, kUpright, 0);
}
