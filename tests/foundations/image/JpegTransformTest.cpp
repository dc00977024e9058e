// JPEG turned without decoding: the coefficients as jpegtran moves them,
// the EXIF orientation and the turn in one step, the metadata carried
// over, the pictures whose edge blocks cannot move, and the quality read
// from the quantisation tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CxImage.h"
#include "CxImageTestSupport.h"
#include "ImageExif.h"
#include "ImageJpegTransform.h"
#include "ImageTestFiles.h"
#include "JpegTestFiles.h"
#include "PlatformFiles.h"
#include "TestSupport.h"

using namespace imagetest;
using testsupport::FileBytes;
using testsupport::TempDir;

namespace {

const unsigned char* Data(const std::string& bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

cximage::JpegTurnResult Turn(const std::string& jpeg, int quarterTurns, std::string& turned) {
  std::vector<unsigned char> file;
  const cximage::JpegTurnResult result =
      cximage::TurnJpeg(Data(jpeg), jpeg.size(), quarterTurns, file);
  turned.assign(file.begin(), file.end());
  return result;
}

// Coarse shapes no turn or mirror leaves alike, over the scene's detail.
Rgba Marked(int x, int y) {
  Rgba p = Scene(x, y);
  if (x < 24 && y < 16) p = {250, 20, 20, 255};
  if (x >= 40 && y >= 32 && x < 56) p = {20, 20, 240, 255};
  return p;
}

}  // namespace

#ifndef _WIN32
// Every coding a camera or an editor writes, turned both ways: the same
// coefficients, tables and sampling as jpegtran's -perfect transform gives,
// and where jpegtran refuses (an edge block that would move inside is
// partial), the transform refuses too.
TEST(JpegTransform, CoefficientsMatchJpegtran) {
  TempDir dir;
  struct Case {
    const char* name;
    int width, height;
    JpegOptions options;
  };
  JpegOptions yuv420, yuv444, grey, progressive, restarts;
  yuv444.lumaSampling = 1;
  grey.colour = JpegOptions::GREY;
  progressive.progressive = true;
  restarts.restartRows = 1;
  const Case cases[] = {
      {"4:2:0", 64, 48, yuv420},
      {"4:4:4", 40, 24, yuv444},
      {"grey", 40, 24, grey},
      {"progressive", 64, 48, progressive},
      {"restart markers", 64, 48, restarts},
      // Partial blocks on the right edge only: a right turn takes them to
      // the bottom, a left turn inside.
      {"4:2:0 right edge partial", 70, 48, yuv420},
      {"4:2:0 both edges partial", 67, 45, yuv420},
  };
  for (const Case& c : cases) {
    const std::string source = MakeJpeg(c.width, c.height, Scene, c.options);
    const std::string in = dir.file("in.jpg");
    ASSERT_TRUE(testsupport::WriteBytes(in, source));
    for (const int turns : {1, -1}) {
      SCOPED_TRACE(std::string(c.name) + (turns > 0 ? " right" : " left"));
      const std::string out = dir.file("jpegtran.jpg");
      platform::RemoveFile(out.c_str());
      const std::string command = std::string("jpegtran -copy none -perfect -rotate ") +
                                  (turns > 0 ? "90" : "270") + " -outfile '" + out + "' '" + in +
                                  "' 2>/dev/null";
      const bool perfect = std::system(command.c_str()) == 0;
      std::string turned;
      const cximage::JpegTurnResult result = Turn(source, turns, turned);
      if (!perfect) {
        EXPECT_EQ(result, cximage::JpegTurnResult::Partial);
        continue;
      }
      ASSERT_EQ(result, cximage::JpegTurnResult::Done);
      const JpegCoefficients mine = ReadCoefficients(turned);
      EXPECT_EQ(mine.width, c.height);
      EXPECT_EQ(mine.height, c.width);
      EXPECT_EQ("", CoefficientDifference(mine, ReadCoefficients(FileBytes(out))));
    }
  }
}
#endif

// A picture stored in each of the eight EXIF orientations comes out
// upright and turned, in one transform: what a load (upright) then a
// pixel turn gives, its EXIF saying orientation 1 and the new size.
TEST(JpegTransform, OrientationAndTurnInOneStep) {
  TempDir dir;
  for (int orientation = 1; orientation <= 8; ++orientation) {
    ExifFields fields;
    fields.orientation = orientation;
    fields.pixelWidth = 64;
    fields.pixelHeight = 48;
    JpegOptions options;
    options.exif = MakeExif(fields);
    const std::string source = MakeJpeg(64, 48, Marked, options);
    for (const int turns : {1, -1}) {
      SCOPED_TRACE(std::to_string(orientation) + (turns > 0 ? " right" : " left"));
      std::string turned;
      ASSERT_EQ(Turn(source, turns, turned), cximage::JpegTurnResult::Done);
      CxImage expected(Write(dir, "source.jpg", source).c_str(), CXIMAGE_FORMAT_JPG);
      ASSERT_TRUE(expected.Rotate2(90.0f * static_cast<float>(turns)));
      CxImage actual(Write(dir, "turned.jpg", turned).c_str(), CXIMAGE_FORMAT_JPG);
      ASSERT_TRUE(actual.IsValid());
      ASSERT_EQ(actual.GetWidth(), expected.GetWidth());
      ASSERT_EQ(actual.GetHeight(), expected.GetHeight());
      // The same coefficients decoded the other way round: rounding only.
      EXPECT_GT(Psnr(Pixels(expected, dir), Pixels(actual, dir)), 40.0);
      const ExifRead exif = ReadExif(turned);
      ASSERT_TRUE(exif.present);
      EXPECT_EQ("1", exif.tags.at(0x0112));
      EXPECT_EQ(std::to_string(actual.GetWidth()), exif.tags.at(0xA002));
      EXPECT_EQ(std::to_string(actual.GetHeight()), exif.tags.at(0xA003));
    }
  }
}

// CMYK keeps its inks as they were stored: inverted (as Adobe writes them,
// with Adobe's marker) or not (without it).
TEST(JpegTransform, CmykKeepsItsInks) {
  TempDir dir;
  for (const JpegOptions::Colour colour : {JpegOptions::CMYK, JpegOptions::YCCK}) {
    for (const bool adobe : {true, false}) {
      if (colour == JpegOptions::YCCK && !adobe) continue;  // YCCK needs the marker
      SCOPED_TRACE(std::string(colour == JpegOptions::CMYK ? "CMYK" : "YCCK") +
                   (adobe ? " with Adobe's marker" : " without"));
      JpegOptions options;
      options.colour = colour;
      options.adobeMarker = adobe;
      const std::string source = MakeJpeg(64, 48, Marked, options);
      std::string turned;
      ASSERT_EQ(Turn(source, 1, turned), cximage::JpegTurnResult::Done);
      CxImage expected(Write(dir, "source.jpg", source).c_str(), CXIMAGE_FORMAT_JPG);
      ASSERT_TRUE(expected.Rotate2(90.0f));
      CxImage actual(Write(dir, "turned.jpg", turned).c_str(), CXIMAGE_FORMAT_JPG);
      ASSERT_TRUE(actual.IsValid());
      EXPECT_GT(Psnr(Pixels(expected, dir), Pixels(actual, dir)), 40.0);
    }
  }
}

// The turned file keeps the EXIF fields, its thumbnail turned with the
// picture (its blocks moved, or where they cannot move, encoded again),
// the colour profile and the XMP and IPTC segments byte for byte. A
// thumbnail stored before the other fields cannot be replaced: it goes.
TEST(JpegTransform, MetadataCarriedOverWithTheThumbnailTurned) {
  TempDir dir;
  const PixelFn small = [](int x, int y) { return Marked(2 * x, 2 * y); };
  const struct {
    int width, height;
    bool first;
  } thumbnails[] = {{32, 32, false}, {32, 24, false}, {32, 32, true}};
  for (const auto& t : thumbnails) {
    SCOPED_TRACE(std::to_string(t.width) + "x" + std::to_string(t.height) +
                 (t.first ? " first" : ""));
    ExifFields fields;
    fields.make = "Camera";
    fields.dateTimeOriginal = "2026:07:14 10:00:00";
    fields.orientation = 1;
    fields.thumbnail = MakeJpeg(t.width, t.height, small);
    fields.thumbnailFirst = t.first;
    JpegOptions options;
    options.icc = MakeIccProfile(3000, "RGB ");
    options.exif = MakeExif(fields);
    std::string source = MakeJpeg(64, 48, Marked, options);
    const std::vector<std::pair<unsigned, std::string>> kept = {{0xE1, SampleXmp()},
                                                                {0xED, SampleIptc()}};
    source.insert(
        2, Segment(0xE1, SampleXmp()) + Segment(0xFE, "a comment") + Segment(0xED, SampleIptc()));
    ASSERT_TRUE(ReadExif(source).secondDirectory);
    std::string turned;
    ASSERT_EQ(Turn(source, 1, turned), cximage::JpegTurnResult::Done);
    const ExifRead exif = ReadExif(turned);
    ASSERT_TRUE(exif.present);
    EXPECT_EQ("Camera", exif.tags.at(0x010F));
    EXPECT_EQ("2026:07:14 10:00:00", exif.tags.at(0x9003));
    EXPECT_EQ(options.icc, ReadIccProfile(turned));
    EXPECT_EQ(kept, OtherAppSegments(turned));
    EXPECT_EQ(std::string::npos, turned.find("a comment"));
    std::size_t offset = 0, length = 0;
    const bool thumbnail =
        cximage::ExifThumbnail(Data(exif.block), exif.block.size(), offset, length);
    EXPECT_EQ(!t.first, exif.secondDirectory);
    ASSERT_EQ(!t.first, thumbnail);
    if (!thumbnail) continue;
    CxImage expected(Write(dir, "thumbnail.jpg", fields.thumbnail).c_str(), CXIMAGE_FORMAT_JPG);
    ASSERT_TRUE(expected.Rotate2(90.0f));
    CxImage actual(Write(dir, "turned.jpg", exif.block.substr(offset, length)).c_str(),
                   CXIMAGE_FORMAT_JPG);
    ASSERT_TRUE(actual.IsValid());
    ASSERT_EQ(actual.GetWidth(), expected.GetWidth());
    ASSERT_EQ(actual.GetHeight(), expected.GetHeight());
    EXPECT_GT(Psnr(Pixels(expected, dir), Pixels(actual, dir)), 34.0);
  }
}

// Files that are no whole JPEG are refused, and so are the transforms a
// partial edge block forbids, with nothing written.
TEST(JpegTransform, DamagedAndPartialPicturesRefused) {
  const std::string whole = MakeJpeg(64, 48, Scene);
  std::string turned = "x";
  EXPECT_EQ(Turn(whole.substr(0, whole.size() / 2), 1, turned), cximage::JpegTurnResult::Failed);
  EXPECT_TRUE(turned.empty());
  std::string corrupt = whole;
  for (std::size_t i = whole.size() / 2; i < whole.size() - 2; i += 7) corrupt[i] = '\xFF';
  EXPECT_EQ(Turn(corrupt, 1, turned), cximage::JpegTurnResult::Failed);
  EXPECT_EQ(Turn("not a picture", 1, turned), cximage::JpegTurnResult::Failed);
  EXPECT_EQ(Turn(MakeJpeg(67, 45, Scene), 1, turned), cximage::JpegTurnResult::Partial);
  EXPECT_TRUE(turned.empty());
}

// The quality libjpeg encoded a file at, from its luminance table.
TEST(JpegTransform, QualityReadFromTheQuantisationTables) {
  for (const int quality : {5, 30, 50, 75, 85, 92, 98, 100}) {
    SCOPED_TRACE(quality);
    JpegOptions options;
    options.quality = quality;
    const std::string jpeg = MakeJpeg(32, 32, Scene, options);
    EXPECT_EQ(quality, cximage::EstimateJpegQuality(Data(jpeg), jpeg.size()));
  }
  EXPECT_EQ(0, cximage::EstimateJpegQuality(Data(std::string("\xFF\xD8\xFF\xD9")), 4));
}
