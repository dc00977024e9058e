// The rotate commands on one file: a JPEG turned without loss, one whose
// edge blocks cannot move encoded again at its own quality, and the format
// and name a rotation writes for the formats that cannot keep their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "CxImage.h"
#include "CxImageTestSupport.h"
#include "ImageJpegTransform.h"
#include "ImageTestFiles.h"
#include "JpegTestFiles.h"
#include "LumivoErrorBoxes.h"
#include "LumivoLib.h"
#include "LumivoSettingsFixture.h"
#include "PlatformFiles.h"
#include "TestSupport.h"

using lumivotest::ErrorBoxes;
using testsupport::FileBytes;

namespace {

MENUACTIONINFO Rotation(int iAngle, bool bCopy) {
  MENUACTIONINFO info = {};
  info.iAngle = iAngle;
  info.bWorkWithCopy = bCopy;
  info.sSuffix = bCopy ? "_r" : "";
  info.iQuality = 60;
  return info;
}

int Quality(const std::string& jpeg) {
  return cximage::EstimateJpegQuality(reinterpret_cast<const unsigned char*>(jpeg.data()),
                                      jpeg.size());
}

class Rotate : public lumivotest::PluginSettings {
 protected:
  void SetUp() override { ASSERT_TRUE(InitWith("")); }
  std::string Path(const std::string& sName) const { return m_files.file(sName); }
  testsupport::TempDir m_files;
};

}  // namespace

// Turned right four times, or right then left, in place: the very
// coefficients of the source, at its quality, whatever the request's; in
// copy mode the output keeps the source's extension letters.
TEST_F(Rotate, JpegTurnsWithoutLoss) {
  imagetest::JpegOptions options;
  options.quality = 83;
  const std::string source = imagetest::MakeJpeg(64, 48, imagetest::Scene, options);
  const imagetest::JpegCoefficients original = imagetest::ReadCoefficients(source);
  const std::string sPath = Path("Plage.JPG");
  ErrorBoxes boxes;
  for (const std::vector<int>& turns : {std::vector<int>{90, 90, 90, 90}, {90, -90}}) {
    ASSERT_TRUE(testsupport::WriteBytes(sPath, source));
    for (const int iAngle : turns) {
      const MENUACTIONINFO info = Rotation(iAngle, false);
      ASSERT_EQ(1, ReduceFile(nullptr, sPath, &info));
    }
    EXPECT_EQ("", imagetest::CoefficientDifference(original,
                                                   imagetest::ReadCoefficients(FileBytes(sPath))));
  }
  const MENUACTIONINFO info = Rotation(90, true);
  ASSERT_EQ(1, ReduceFile(nullptr, sPath, &info));
  const std::string turned = FileBytes(Path("Plage_r.JPG"));
  const imagetest::JpegCoefficients coefficients = imagetest::ReadCoefficients(turned);
  EXPECT_EQ(48, coefficients.width);
  EXPECT_EQ(64, coefficients.height);
  EXPECT_EQ(83, Quality(turned));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>());
}

// A picture whose edge blocks cannot be turned whole (sides not multiples
// of the chroma blocks) is decoded, turned and encoded again: every pixel,
// none trimmed, near a decoded-and-turned reference, at the source's own
// quality rather than the request's.
TEST_F(Rotate, OddSizedJpegEncodedAgainAtItsQuality) {
  for (const int iQuality : {75, 95}) {
    SCOPED_TRACE(iQuality);
    imagetest::JpegOptions options;
    options.quality = iQuality;
    const std::string sPath = Path("odd.jpg");
    ASSERT_TRUE(
        testsupport::WriteBytes(sPath, imagetest::MakeJpeg(67, 45, imagetest::Scene, options)));
    CxImage reference(sPath.c_str(), CXIMAGE_FORMAT_JPG);
    ASSERT_TRUE(reference.Rotate2(-90.0f));
    const MENUACTIONINFO info = Rotation(-90, true);
    const std::string sOutput = Path("odd_r.jpg");
    platform::RemoveFile(sOutput.c_str());
    ErrorBoxes boxes;
    ASSERT_EQ(1, ReduceFile(nullptr, sPath, &info));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>());
    EXPECT_NEAR(iQuality, Quality(FileBytes(sOutput)), 1);
    CxImage turned(sOutput.c_str(), CXIMAGE_FORMAT_JPG);
    ASSERT_TRUE(turned.IsValid());
    ASSERT_EQ(45u, turned.GetWidth());
    ASSERT_EQ(67u, turned.GetHeight());
    const imagetest::Picture expected = imagetest::Pixels(reference, m_files);
    const imagetest::Picture actual = imagetest::Pixels(turned, m_files);
    EXPECT_GT(imagetest::Psnr(expected, actual), iQuality >= 90 ? 40.0 : 34.0);
    int iWorst = 0;
    for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
      const imagetest::Rgba &a = expected.pixels[i], &b = actual.pixels[i];
      iWorst = std::max({iWorst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }
    EXPECT_LE(iWorst, iQuality >= 90 ? 8 : 12);
  }
}

// A metafile's rotation is a PNG beside it, a HEIF or AVIF picture's a
// JPEG (formats the layer reads only); the others keep their format. The
// output's name follows: another file of the selection at that name is
// read first.
TEST_F(Rotate, MetafilesAndReadOnlyFormatsWriteAnotherFormat) {
  const struct {
    DWORD dwSource, dwOutput;
  } formats[] = {
      {CXIMAGE_FORMAT_JPG, CXIMAGE_FORMAT_JPG},  {CXIMAGE_FORMAT_PNG, CXIMAGE_FORMAT_PNG},
      {CXIMAGE_FORMAT_BMP, CXIMAGE_FORMAT_BMP},  {CXIMAGE_FORMAT_GIF, CXIMAGE_FORMAT_GIF},
      {CXIMAGE_FORMAT_TIF, CXIMAGE_FORMAT_TIF},  {CXIMAGE_FORMAT_WMF, CXIMAGE_FORMAT_PNG},
      {CXIMAGE_FORMAT_HEIF, CXIMAGE_FORMAT_JPG}, {CXIMAGE_FORMAT_AVIF, CXIMAGE_FORMAT_JPG},
  };
  for (const auto& f : formats)
    EXPECT_EQ(f.dwOutput, RotationOutputFormat(f.dwSource)) << f.dwSource;

  for (const bool bCopy : {false, true}) {
    SCOPED_TRACE(bCopy ? "copy" : "overwrite");
    const std::vector<String> vFiles = {Path("a.wmf"),  Path(bCopy ? "a_r.png" : "a.png"),
                                        Path("b.HEIC"), Path(bCopy ? "b_r.jpg" : "b.jpg"),
                                        Path("c.avif"), Path("c.jpg"),
                                        Path("d.jpeg"), Path("d.jpg")};
    const std::vector<std::size_t> vWaits = ReduceWaitsFor(vFiles, Rotation(90, bCopy));
    const std::vector<std::size_t> vExpected = {
        1, kNoFile, 3, kNoFile, bCopy ? kNoFile : 5, kNoFile, kNoFile, kNoFile};
    EXPECT_EQ(vExpected, vWaits);
  }
}
