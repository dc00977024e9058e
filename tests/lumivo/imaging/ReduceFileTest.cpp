// One file or one folder converted as a request says: the output names of
// the copy rules, the backup of overwrite mode, the profile's size, and
// what the user is asked when a file cannot be read or written.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "CxImage.h"
#include "ImageTestFiles.h"
#include "JpegTestFiles.h"
#include "LumivoErrorBoxes.h"
#include "LumivoLib.h"
#include "LumivoSettingsFixture.h"
#include "PlatformFiles.h"
#include "TestSupport.h"

using lumivotest::ErrorBoxes;
using lumivotest::PluginSettings;
using testsupport::FileBytes;
using testsupport::FileExists;
using testsupport::WriteBytes;

namespace {

enum Command { REDUCE, EXTRACT, ROTATE_RIGHT, ROTATE_LEFT };

MENUACTIONINFO Request(Command command, bool bCopy, const char* lpszPrefix, const char* lpszSuffix,
                       bool bBackup) {
  MENUACTIONINFO info = {};
  info.bExtract = command == EXTRACT;
  info.iAngle = command == ROTATE_RIGHT ? 90 : command == ROTATE_LEFT ? -90 : 0;
  info.bWorkWithCopy = bCopy;
  info.sPrefix = lpszPrefix;
  info.sSuffix = lpszSuffix;
  info.bDoBackup = bBackup;
  info.iQuality = 60;
  return info;
}

std::string Kind(const std::string& bytes) {
  if (bytes.compare(0, 2, "\xFF\xD8") == 0) return "jpg";
  if (bytes.compare(0, 2, "BM") == 0) return "bmp";
  if (bytes.compare(0, 4, "\x89PNG") == 0) return "png";
  return bytes.empty() ? "none" : "other";
}

// The size of the picture a file holds, "" when it holds none.
std::string SizeOf(const std::string& sPath) {
  CXIMAGESOURCEINFO info = {};
  if (!CxImage::ReadInfo(sPath.c_str(), 0, info)) return "";
  return std::to_string(info.dwWidth) + "x" + std::to_string(info.dwHeight);
}

// A temporary folder of pictures with the plug-in's settings.
class Conversion : public PluginSettings {
 protected:
  void SetUp() override { ASSERT_TRUE(InitWith("")); }
  std::string Path(const std::string& sName) const { return m_files.file(sName); }
  // The names the folder holds, sorted.
  std::vector<std::string> Names(const std::string& sSub = "") const {
    std::vector<std::string> vNames;
    platform::ListFolder(sSub.empty() ? m_files.path().c_str() : Path(sSub).c_str(), vNames);
    std::sort(vNames.begin(), vNames.end());
    return vNames;
  }
  std::string Png(int iWidth = 64, int iHeight = 48) const {
    return imagetest::MakePng(iWidth, iHeight, 2, imagetest::UniqueColour);
  }

  testsupport::TempDir m_files;
};

// Every naming rule on the source Plage.PNG: where the output goes, in
// which format, and what becomes of the source.
TEST_F(Conversion, OutputNamesFollowTheCopyRules) {
  struct Case {
    Command command;
    bool bCopy;
    const char *lpszPrefix, *lpszSuffix;
    bool bBackup;
    const char* lpszOutput;
    const char* lpszKind;
    const char* lpszSize;
    std::vector<std::string> names;  // the folder afterwards
    bool bSourceKept;                // Plage.PNG, or its backup, holds the source
  } const cases[] = {
      {REDUCE,
       true,
       "",
       "_Vantoro",
       false,
       "Plage_Vantoro.jpg",
       "jpg",
       "64x48",
       {"Plage.PNG", "Plage_Vantoro.jpg"},
       true},
      {EXTRACT,
       true,
       "mini_",
       "",
       false,
       "mini_Plage.bmp",
       "bmp",
       "64x48",
       {"Plage.PNG", "mini_Plage.bmp"},
       true},
      {REDUCE,
       false,
       "",
       "",
       true,
       "Plage.jpg",
       "jpg",
       "64x48",
       {"Plage.PNG.bak", "Plage.jpg"},
       true},
      {REDUCE, false, "pre_", "_post", false, "Plage.jpg", "jpg", "64x48", {"Plage.jpg"}, false},
#ifdef _WIN32  // PNG files are written by the system's encoder
      {ROTATE_RIGHT,
       true,
       "",
       "_r",
       false,
       "Plage_r.PNG",
       "png",
       "48x64",
       {"Plage.PNG", "Plage_r.PNG"},
       true},
      {ROTATE_LEFT, false, "", "", false, "Plage.PNG", "png", "48x64", {"Plage.PNG"}, false},
#endif
  };
  const std::string source = Png();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszOutput);
    testsupport::TempDir files;
    const std::string sSource = files.file("Plage.PNG");
    ASSERT_TRUE(WriteBytes(sSource, source));
    const MENUACTIONINFO info = Request(c.command, c.bCopy, c.lpszPrefix, c.lpszSuffix, c.bBackup);
    ErrorBoxes boxes;
    EXPECT_EQ(ReduceFile(nullptr, sSource, &info), 1);
    EXPECT_TRUE(boxes.texts().empty());
    const std::string sOutput = files.file(c.lpszOutput);
    EXPECT_EQ(Kind(FileBytes(sOutput)), c.lpszKind);
    EXPECT_EQ(SizeOf(sOutput), c.lpszSize);
    std::vector<std::string> vNames;
    platform::ListFolder(files.path().c_str(), vNames);
    std::sort(vNames.begin(), vNames.end());
    EXPECT_EQ(vNames, c.names);
    if (c.bSourceKept) {
      const bool bBackup = !c.bCopy;
      EXPECT_EQ(FileBytes(bBackup ? sSource + ".bak" : sSource), source);
    }
  }
}

// The question the replace box asks about a file that exists.
std::string ReplaceQuestion(const std::string& sPath) {
  return "Le fichier " + sPath + " existe d\xE9j\xE0.\nLe remplacer?";
}

// An existing file at the output's path that this conversion did not
// make: overwrite mode with backups keeps it as its own backup; otherwise
// the replace box asks, and No (on POSIX the only answer) leaves both
// files as they were.
TEST_F(Conversion, AnExistingOutputIsKeptAsItsBackupOrAsked) {
  struct Case {
    Command command;
    bool bCopy, bBackup;
    int iAnswer;               // to the replace box, when it asks
    const char* lpszExisting;  // the file at the output's path
    bool bAsked;
    std::vector<std::string> names;  // the folder afterwards
    bool bReplaced;                  // the output holds the new picture
  } const cases[] = {
      {REDUCE,
       false,
       true,
       0,
       "Cercle.jpg",
       false,
       {"Cercle.jpg", "Cercle.jpg.bak", "Cercle.png.bak"},
       true},
      {EXTRACT,
       false,
       true,
       0,
       "Cercle.bmp",
       false,
       {"Cercle.bmp", "Cercle.bmp.bak", "Cercle.png.bak"},
       true},
      {REDUCE,
       false,
       false,
       LUMIVOANSWER_NO,
       "Cercle.jpg",
       true,
       {"Cercle.jpg", "Cercle.png"},
       false},
      {EXTRACT,
       false,
       false,
       LUMIVOANSWER_NOTOALL,
       "Cercle.bmp",
       true,
       {"Cercle.bmp", "Cercle.png"},
       false},
      // The backup option means nothing to copy mode: it asks.
      {REDUCE,
       true,
       true,
       LUMIVOANSWER_NO,
       "Cercle_v.jpg",
       true,
       {"Cercle.png", "Cercle_v.jpg"},
       false},
#ifdef _WIN32  // elsewhere nobody answers Yes
      {REDUCE, false, false, LUMIVOANSWER_YES, "Cercle.jpg", true, {"Cercle.jpg"}, true},
      {REDUCE,
       true,
       false,
       LUMIVOANSWER_YESTOALL,
       "Cercle_v.jpg",
       true,
       {"Cercle.png", "Cercle_v.jpg"},
       true},
#endif
  };
  const std::string png = Png(64, 48);
  const std::string existing = imagetest::MakeJpeg(80, 60, imagetest::Scene);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lpszExisting) + " " + std::to_string(c.iAnswer));
    testsupport::TempDir files;
    ASSERT_TRUE(WriteBytes(files.file("Cercle.png"), png));
    ASSERT_TRUE(WriteBytes(files.file(c.lpszExisting), existing));
    const MENUACTIONINFO info = Request(c.command, c.bCopy, "", "_v", c.bBackup);
    std::vector<std::string> texts;
    {
      ErrorBoxes boxes(lumivotest::AnswerReplace(c.iAnswer));
      EXPECT_EQ(ReduceFile(nullptr, files.file("Cercle.png"), &info), 1);
      texts = boxes.texts();
    }
    const std::string sExisting = files.file(c.lpszExisting);
    EXPECT_EQ(texts, c.bAsked ? std::vector<std::string>{ReplaceQuestion(sExisting)}
                              : std::vector<std::string>{});
    std::vector<std::string> vNames;
    platform::ListFolder(files.path().c_str(), vNames);
    std::sort(vNames.begin(), vNames.end());
    EXPECT_EQ(vNames, c.names);
    EXPECT_EQ(SizeOf(sExisting), c.bReplaced ? "64x48" : "80x60");
    if (c.bBackup && !c.bCopy) {
      EXPECT_EQ(FileBytes(sExisting + ".bak"), existing);
      EXPECT_EQ(FileBytes(files.file("Cercle.png.bak")), png);
    } else if (c.bCopy || !c.bReplaced) {
      EXPECT_EQ(FileBytes(files.file("Cercle.png")), png);
    }
  }
}

// A backup name already taken by a file this conversion did not make is
// asked about: No leaves the source and that file as they were (the file
// counts as done); Yes replaces the old backup by the source, the new
// picture in the source's place (a JPEG keeps its own name).
TEST_F(Conversion, ATakenBackupNameIsAskedAbout) {
  const std::string jpeg = imagetest::MakeJpeg(80, 60, imagetest::Scene);
  struct Case {
    const char *lpszSource, *lpszOutput;
    int iAnswer;
  } const cases[] = {
      {"Photo.jpg", "Photo.jpg", LUMIVOANSWER_NO},
      {"Plage.png", "Plage.jpg", LUMIVOANSWER_NOTOALL},
#ifdef _WIN32
      {"Photo.jpg", "Photo.jpg", LUMIVOANSWER_YES},
      {"Plage.png", "Plage.jpg", LUMIVOANSWER_YESTOALL},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lpszSource) + " " + std::to_string(c.iAnswer));
    testsupport::TempDir files;
    const std::string sSource = files.file(c.lpszSource);
    const std::string source = std::string(c.lpszSource) == "Photo.jpg" ? jpeg : Png(40, 30);
    ASSERT_TRUE(WriteBytes(sSource, source));
    ASSERT_TRUE(WriteBytes(sSource + ".bak", "an older backup"));
    MENUACTIONINFO info = Request(REDUCE, false, "", "", true);
    info.iQuality = 20;
    std::vector<std::string> texts;
    {
      ErrorBoxes boxes(lumivotest::AnswerReplace(c.iAnswer));
      EXPECT_EQ(ReduceFile(nullptr, sSource, &info), 1);
      texts = boxes.texts();
    }
    EXPECT_EQ(texts, std::vector<std::string>{ReplaceQuestion(sSource + ".bak")});
    std::vector<std::string> vNames;
    platform::ListFolder(files.path().c_str(), vNames);
    std::sort(vNames.begin(), vNames.end());
    const bool bYes = c.iAnswer == LUMIVOANSWER_YES || c.iAnswer == LUMIVOANSWER_YESTOALL;
    if (bYes) {
      EXPECT_EQ(FileBytes(sSource + ".bak"), source);
      EXPECT_EQ(Kind(FileBytes(files.file(c.lpszOutput))), "jpg");
      EXPECT_NE(FileBytes(files.file(c.lpszOutput)), source);
      EXPECT_EQ(vNames.size(), 2u);
    } else {
      EXPECT_EQ(FileBytes(sSource), source);
      EXPECT_EQ(FileBytes(sSource + ".bak"), "an older backup");
      EXPECT_EQ(vNames,
                (std::vector<std::string>{c.lpszSource, std::string(c.lpszSource) + ".bak"}));
    }
  }
}

// While a file is converted, its source is never gone without a whole
// output in its place: the new picture is written whole first, and
// without backups the source is never set aside as ".bak" at all. A JPEG
// converted in its place with a backup never leaves its path empty: a
// window of the file manager looking then would find it gone (without a
// backup, the system's replacement of the file does it). A thread looks
// at the folder all along.
TEST_F(Conversion, TheSourceIsNeverAloneAsABackupWhileThePictureIsWritten) {
  for (const char* lpszSource : {"Grand.png", "Grand.jpg"}) {
    const bool bInPlace = std::string(lpszSource) == "Grand.jpg";
    const std::string source =
        bInPlace ? imagetest::MakeJpeg(1600, 1200, imagetest::Scene) : Png(1600, 1200);
    for (bool bBackup : {false, true}) {
      if (bInPlace && !bBackup) continue;
      SCOPED_TRACE(std::string(lpszSource) + (bBackup ? " with backup" : ""));
      testsupport::TempDir files;
      const std::string sSource = files.file(lpszSource), sOutput = files.file("Grand.jpg");
      ASSERT_TRUE(WriteBytes(sSource, source));
      std::atomic<bool> bDone{false}, bLost{false}, bBackupSeen{false};
      std::thread watcher([&] {
        while (!bDone) {
          // In this order: the output appears before the source goes.
          const bool bSource = FileExists(sSource);
          const bool bOutput = FileExists(sOutput);
          const bool bKept = FileExists(sSource + ".bak");
          if (bKept) bBackupSeen = true;
          if (!bSource && !bOutput && !bKept) bLost = true;
          if (!bBackup && !bSource && !bOutput) bLost = true;
          if (bInPlace && !bSource) bLost = true;
        }
      });
      const MENUACTIONINFO info = Request(REDUCE, false, "", "", bBackup);
      EXPECT_EQ(ReduceFile(nullptr, sSource, &info), 1);
      bDone = true;
      watcher.join();
      EXPECT_FALSE(bLost);
      EXPECT_EQ(bBackupSeen.load(), bBackup);
      EXPECT_EQ(SizeOf(sOutput), "1600x1200");
      if (bBackup) {
        EXPECT_EQ(FileBytes(sSource + ".bak"), source);
      }
    }
  }
}

// The profile's size: one side 0 follows the picture's proportions, two
// sides stretch it, resizing off keeps the size; a rotation never resizes.
TEST_F(Conversion, ProfileSizeFollowsTheProportions) {
  ASSERT_TRUE(WriteBytes(Path("big.jpg"), imagetest::MakeJpeg(1600, 1200, imagetest::Scene)));
  struct Case {
    bool bResize;
    int iWidth, iHeight;
    Command command;
    const char* lpszSize;
  } const cases[] = {
      {true, 800, 0, REDUCE, "800x600"},    {true, 0, 300, REDUCE, "400x300"},
      {true, 100, 100, REDUCE, "100x100"},  {true, 0, 0, REDUCE, "1600x1200"},
      {false, 800, 0, REDUCE, "1600x1200"}, {true, 800, 0, ROTATE_RIGHT, "1200x1600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszSize);
    MENUACTIONINFO info = Request(c.command, true, "", "_out", false);
    info.bResize = c.bResize;
    info.iWidth = c.iWidth;
    info.iHeight = c.iHeight;
    // An output left by the case before would be asked about.
    platform::RemoveFile(Path("big_out.jpg").c_str());
    EXPECT_EQ(ReduceFile(nullptr, Path("big.jpg"), &info), 1);
    EXPECT_EQ(SizeOf(Path("big_out.jpg")), c.lpszSize);
  }
}

// The profile's fit mode on pictures as they stand upright (their EXIF
// orientation applied): "Etirer" takes the box, "Ajuster" the largest size
// of the picture's proportions inside it and never enlarges, "Remplir"
// covers it and keeps its centre. A profile with one side 0 follows the
// proportions whatever the mode.
TEST_F(Conversion, FitModesShapeTheUprightPicture) {
  struct Case {
    int iWidth, iHeight;  // as stored
    int iOrientation;     // 0: no EXIF block
    bool bPng;
    int iBoxWidth, iBoxHeight, iFit;
    const char* lpszSize;
  } const cases[] = {
      {800, 600, 0, false, 512, 384, PROFILEFIT_STRETCH, "512x384"},
      {800, 600, 0, false, 512, 384, PROFILEFIT_FIT, "512x384"},
      {800, 600, 0, false, 512, 384, PROFILEFIT_FILL, "512x384"},
      // Portrait photos: stored upright, or turned by orientations 6 and 8.
      {600, 800, 0, false, 512, 384, PROFILEFIT_STRETCH, "512x384"},
      {600, 800, 0, false, 512, 384, PROFILEFIT_FIT, "288x384"},
      {600, 800, 0, false, 512, 384, PROFILEFIT_FILL, "512x384"},
      {800, 600, 6, false, 512, 384, PROFILEFIT_STRETCH, "512x384"},
      {800, 600, 6, false, 512, 384, PROFILEFIT_FIT, "288x384"},
      {800, 600, 6, false, 512, 384, PROFILEFIT_FILL, "512x384"},
      {800, 600, 8, false, 512, 384, PROFILEFIT_FIT, "288x384"},
      {800, 600, 8, false, 384, 512, PROFILEFIT_FIT, "384x512"},
      {800, 600, 1, false, 384, 512, PROFILEFIT_FIT, "384x288"},
      // Never enlarged to fit; enlarged to fill.
      {200, 150, 0, false, 512, 384, PROFILEFIT_FIT, "200x150"},
      {200, 150, 6, false, 512, 384, PROFILEFIT_FIT, "150x200"},
      {200, 150, 0, false, 512, 384, PROFILEFIT_FILL, "512x384"},
      {800, 200, 0, false, 512, 384, PROFILEFIT_FIT, "512x128"},
      {800, 200, 0, true, 512, 384, PROFILEFIT_FILL, "512x384"},
      {600, 800, 0, true, 512, 384, PROFILEFIT_FIT, "288x384"},
      {333, 1000, 0, true, 100, 100, PROFILEFIT_FIT, "33x100"},
      // One side given: the proportions, whatever the mode.
      {800, 600, 6, false, 0, 400, PROFILEFIT_FIT, "300x400"},
      {800, 600, 6, false, 0, 400, PROFILEFIT_FILL, "300x400"},
      {800, 600, 0, false, 400, 0, PROFILEFIT_STRETCH, "400x300"},
      {600, 800, 0, true, 400, 0, PROFILEFIT_FILL, "400x533"},
  };
  for (const Case& c : cases) {
    const std::string sName = std::string("p.") + (c.bPng ? "png" : "jpg");
    SCOPED_TRACE(std::to_string(c.iWidth) + "x" + std::to_string(c.iHeight) + " orientation " +
                 std::to_string(c.iOrientation) + (c.bPng ? " png" : "") + " in " +
                 std::to_string(c.iBoxWidth) + "x" + std::to_string(c.iBoxHeight) + " fit " +
                 std::to_string(c.iFit));
    imagetest::JpegOptions options;
    if (c.iOrientation) {
      imagetest::ExifFields fields;
      fields.orientation = c.iOrientation;
      options.exif = imagetest::MakeExif(fields);
    }
    ASSERT_TRUE(WriteBytes(
        Path(sName), c.bPng ? imagetest::MakePng(c.iWidth, c.iHeight, 2, imagetest::Scene)
                            : imagetest::MakeJpeg(c.iWidth, c.iHeight, imagetest::Scene, options)));
    MENUACTIONINFO info = Request(REDUCE, true, "", "_out", false);
    info.bResize = 1;
    info.iWidth = c.iBoxWidth;
    info.iHeight = c.iBoxHeight;
    info.iFit = c.iFit;
    platform::RemoveFile(Path("p_out.jpg").c_str());
    EXPECT_EQ(ReduceFile(nullptr, Path(sName), &info), 1);
    EXPECT_EQ(SizeOf(Path("p_out.jpg")), c.lpszSize);
  }
}

// "Remplir" keeps the centre of the picture: of a panorama in three bands,
// the middle one fills a square.
TEST_F(Conversion, FillKeepsTheCentre) {
  const auto bands = [](int x, int) {
    return x < 300   ? imagetest::Rgba{250, 0, 0, 255}
           : x < 600 ? imagetest::Rgba{0, 250, 0, 255}
                     : imagetest::Rgba{0, 0, 250, 255};
  };
  ASSERT_TRUE(WriteBytes(Path("pano.png"), imagetest::MakePng(900, 300, 2, bands)));
  MENUACTIONINFO info = Request(REDUCE, true, "", "_sq", false);
  info.bResize = 1;
  info.iWidth = info.iHeight = 90;
  info.iFit = PROFILEFIT_FILL;
  info.iQuality = 95;
  ASSERT_EQ(ReduceFile(nullptr, Path("pano.png"), &info), 1);
  CxImage output(Path("pano_sq.jpg").c_str(), 0);
  ASSERT_TRUE(output.Save(Path("sq.bmp").c_str(), CXIMAGE_FORMAT_BMP));
  imagetest::Picture picture;
  ASSERT_TRUE(imagetest::ReadBmp(FileBytes(Path("sq.bmp")), picture));
  ASSERT_EQ(picture.width, 90);
  for (int x : {2, 45, 87}) {
    const imagetest::Rgba p = picture.at(x, 45);
    EXPECT_TRUE(p.g > 200 && p.r < 50 && p.b < 50)
        << x << ": " << int(p.r) << "," << int(p.g) << "," << int(p.b);
  }
}

// XMP and IPTC go byte for byte into a reduction, with the EXIF block and
// the colour profile; with "Supprimer les metadonnees" only the colour
// profile stays.
TEST_F(Conversion, MetadataKeptUnlessTheProfileStripsIt) {
  imagetest::ExifFields fields;
  fields.orientation = 6;
  fields.make = "Camera";
  imagetest::JpegOptions options;
  options.exif = imagetest::MakeExif(fields);
  options.icc = imagetest::MakeIccProfile(2000, "RGB ");
  std::string jpeg = imagetest::MakeJpeg(640, 480, imagetest::Scene, options);
  const std::vector<std::pair<unsigned, std::string>> kept = {
      {0xE1, imagetest::SampleXmp()},
      {0xE1, imagetest::SampleExtendedXmp()},
      {0xED, imagetest::SampleIptc()}};
  std::string segments;
  for (const auto& segment : kept) segments += imagetest::Segment(segment.first, segment.second);
  jpeg.insert(2, segments);
  ASSERT_TRUE(WriteBytes(Path("m.jpg"), jpeg));
  for (bool bStrip : {false, true}) {
    SCOPED_TRACE(bStrip ? "stripped" : "kept");
    MENUACTIONINFO info = Request(REDUCE, true, "", "_out", false);
    info.bResize = 1;
    info.iWidth = 320;
    info.iHeight = 320;
    info.iFit = PROFILEFIT_FIT;
    info.bStripMetadata = bStrip;
    platform::RemoveFile(Path("m_out.jpg").c_str());
    ASSERT_EQ(ReduceFile(nullptr, Path("m.jpg"), &info), 1);
    const std::string written = FileBytes(Path("m_out.jpg"));
    EXPECT_EQ(SizeOf(Path("m_out.jpg")), "240x320");
    const std::vector<std::pair<unsigned, std::string>> none;
    EXPECT_EQ(imagetest::OtherAppSegments(written), bStrip ? none : kept);
    EXPECT_EQ(imagetest::ReadExif(written).present, !bStrip);
    EXPECT_EQ(imagetest::ReadIccProfile(written), options.icc);
  }
}

// A size the image layer refuses (a side of 0 after the proportions, one
// below 1, more pixels than a picture may have) writes nothing: the
// CantWrite box, and in overwrite mode the photo stays as it was. Sizes it
// accepts are written, from a reduced decode only when it is resampled.
TEST_F(Conversion, RefusedSizesWriteNothingAndAreReported) {
  const std::string jpeg = imagetest::MakeJpeg(800, 600, imagetest::Scene);
  struct Case {
    int iWidth, iHeight;
    const char* lpszSize;  // "" for the CantWrite box
  } const cases[] = {
      {1, 0, ""},    {0, 1, "1x1"},       {64000, 64000, ""},  {-1, -1, ""},      {-5, 300, ""},
      {2, 1, "2x1"}, {0, 300, "400x300"}, {800, 0, "800x600"}, {0, 0, "800x600"}, {64000, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.iWidth) + "x" + std::to_string(c.iHeight));
    ASSERT_TRUE(WriteBytes(Path("Photo.jpg"), jpeg));
    MENUACTIONINFO info = Request(REDUCE, false, "", "", false);
    info.bResize = 1;
    info.iWidth = c.iWidth;
    info.iHeight = c.iHeight;
    std::vector<std::string> texts;
    {
      ErrorBoxes boxes([](const std::string&) { return 5; });  // Ignore
      EXPECT_EQ(ReduceFile(nullptr, Path("Photo.jpg"), &info), 1);
      texts = boxes.texts();
    }
    if (*c.lpszSize) {
      EXPECT_TRUE(texts.empty());
      EXPECT_EQ(SizeOf(Path("Photo.jpg")), c.lpszSize);
    } else {
      EXPECT_EQ(texts, std::vector<std::string>{"CantWrite" + Path("Photo.jpg")});
      EXPECT_EQ(FileBytes(Path("Photo.jpg")), jpeg);
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"Photo.jpg"});
  }
}

// A settings file may hold any number: the profile row's numbers, and the
// default quality, are read within their items' own ranges.
class ProfileFromFile : public PluginSettings {};

TEST_F(ProfileFromFile, NumbersOutsideTheirItemsRangesReadAsTheBounds) {
  struct Case {
    const char *lpszQuality, *lpszWidth, *lpszHeight;
    int iQuality, iWidth, iHeight;
  } const cases[] = {
      {"60", "-1", "-1", 60, 0, 0},
      {"150", "-5", "300", 100, 0, 300},
      {"-3", "99999", "0", 0, 64000, 0},
      {"75", "1", "0", 75, 1, 0},
      {"70", "64000", "64000", 70, 64000, 64000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lpszWidth) + "x" + c.lpszHeight);
    const std::string sFile =
        std::string("[@Root]\r\nJPEGQuality=250\r\n[@Root.Profiles]\r\nProfilesList=1 1 1 0\r\n") +
        "[@Root.Profiles.ProfilesList]\r\n0=0\r\n[@Root.Profiles.ProfilesList.0]\r\n" +
        "ProfileName=Web\r\nProfileQuality=" + c.lpszQuality +
        "\r\nProfileResize=1\r\nProfileWidth=" + c.lpszWidth + "\r\nProfileHeight=" + c.lpszHeight +
        "\r\n[@Profile]\r\nProfileReference=0\r\n";
    ASSERT_TRUE(InitWith(sFile));
    MENUACTIONINFO info = {};
    ASSERT_TRUE(FillMenuActionInfo(&info));
    EXPECT_TRUE(info.bResize);
    EXPECT_EQ(info.iQuality, c.iQuality);
    EXPECT_EQ(info.iWidth, c.iWidth);
    EXPECT_EQ(info.iHeight, c.iHeight);
    // A row saved before the fit mode existed stretches, metadata kept.
    EXPECT_EQ(info.iFit, PROFILEFIT_STRETCH);
    EXPECT_FALSE(info.bStripMetadata);
    // A rotation takes no profile: the default quality, within its range.
    info.iAngle = 90;
    ASSERT_TRUE(FillMenuActionInfo(&info));
    EXPECT_EQ(info.iQuality, 100);
  }
}

// The row's fit mode and metadata option reach the request; rotations
// take neither.
TEST_F(ProfileFromFile, FitModeAndMetadataOptionComeFromTheRow) {
  for (const char* lpszFit : {"0", "1", "2"}) {
    SCOPED_TRACE(lpszFit);
    ASSERT_TRUE(
        InitWith(std::string("[@Root.Profiles]\r\nProfilesList=1 1 1 0\r\n") +
                 "[@Root.Profiles.ProfilesList]\r\n0=0\r\n[@Root.Profiles.ProfilesList.0]\r\n" +
                 "ProfileName=Web\r\nProfileResize=1\r\nProfileFit=" + lpszFit +
                 "\r\nProfileStripMetadata=1\r\n[@Profile]\r\nProfileReference=0\r\n"));
    MENUACTIONINFO info = {};
    ASSERT_TRUE(FillMenuActionInfo(&info));
    EXPECT_EQ(info.iFit, std::stoi(lpszFit));
    EXPECT_TRUE(info.bStripMetadata);
    info.iAngle = -90;
    ASSERT_TRUE(FillMenuActionInfo(&info));
    EXPECT_EQ(info.iFit, PROFILEFIT_STRETCH);
    EXPECT_FALSE(info.bStripMetadata);
  }
}

// "Convert to BMP" (resized by the profile or not) and a rotation of a
// bitmap write the picture at its own depth: 1, 4 or 8 bits with a
// palette, 24 for true colour.
TEST_F(Conversion, BitmapsKeepThePicturesDepth) {
#ifdef _WIN32
  const std::vector<imagetest::Rgba> two = {{0, 0, 0, 255}, {255, 255, 255, 255}};
  std::vector<imagetest::Rgba> sixteen;
  for (int i = 0; i < 16; ++i)
    sixteen.push_back(
        {static_cast<std::uint8_t>(i * 16), 40, static_cast<std::uint8_t>(255 - i * 8), 255});
  const auto pattern = [](int count) {
    return [count](int x, int y) {
      return imagetest::Rgba{static_cast<std::uint8_t>((x / 3 + y) % count), 0, 0, 0};
    };
  };
#endif
  struct Case {
    const char* lpszSource;
    std::string bytes;
    Command command;
    bool bResize;
    const char* lpszOutput;
    int iBpp;
  } const cases[] = {
      {"grey.png", imagetest::MakePng(64, 48, 0, imagetest::UniqueColour), EXTRACT, false,
       "grey_b.bmp", 8},
      {"grey.png", imagetest::MakePng(64, 48, 0, imagetest::UniqueColour), EXTRACT, true,
       "grey_b.bmp", 8},
      {"rgb.png", Png(), EXTRACT, false, "rgb_b.bmp", 24},
#ifdef _WIN32  // the system's decoders give the palettes
      {"line.png", imagetest::MakePng(64, 48, 3, pattern(2), two, 1), EXTRACT, false, "line_b.bmp",
       1},
      {"line.png", imagetest::MakePng(64, 48, 3, pattern(2), two, 1), EXTRACT, true, "line_b.bmp",
       1},
      {"cartoon.gif", imagetest::MakeGif(64, 48, sixteen, pattern(16), -1, 4), EXTRACT, false,
       "cartoon_b.bmp", 4},
      {"cartoon.gif", imagetest::MakeGif(64, 48, sixteen, pattern(16), -1, 4), EXTRACT, true,
       "cartoon_b.bmp", 4},
      {"scan.bmp", imagetest::MakeBmp8(64, 48, sixteen, pattern(16)), ROTATE_RIGHT, false,
       "scan_b.bmp", 8},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lpszSource) + (c.bResize ? ", resized" : ""));
    ASSERT_TRUE(WriteBytes(Path(c.lpszSource), c.bytes));
    // The output of the case before would be asked about.
    platform::RemoveFile(Path(c.lpszOutput).c_str());
    MENUACTIONINFO info = Request(c.command, true, "", "_b", false);
    info.bResize = c.bResize;
    info.iWidth = 40;
    EXPECT_EQ(ReduceFile(nullptr, Path(c.lpszSource), &info), 1);
    imagetest::Picture picture;
    ASSERT_TRUE(imagetest::ReadBmp(FileBytes(Path(c.lpszOutput)), picture));
    EXPECT_EQ(picture.bpp, c.iBpp);
    EXPECT_EQ(picture.width, c.bResize ? 40 : c.command == ROTATE_RIGHT ? 48 : 64);
  }
}

TEST(ConversionSizes, CompleteAndFit) {
  struct Complete {
    SIZE source;
    int iWidth, iHeight;
    SIZE result;
  } const complete[] = {
      {{4000, 3000}, 1024, 768, {1024, 768}},
      {{4000, 3000}, 800, 0, {800, 600}},
      {{4000, 3000}, 0, 300, {400, 300}},
      {{3, 7}, 2, 0, {2, 4}},  // truncated
      {{4000, 3000}, 0, 0, {0, 0}},
      {{0, 0}, 800, 0, {800, 0}},
      {{65535, 65535}, 0, 64000, {64000, 64000}},
      // Beyond 32 bits: saturated, never wrapped round.
      {{65535, 1}, 0, 64000, {2147483647, 64000}},
      {{1, 65535}, 64000, 0, {64000, 2147483647}},
      {{800, 600}, -8, 0, {-8, -6}},
  };
  for (const Complete& c : complete) {
    const SIZE r = CompleteSize(c.source, c.iWidth, c.iHeight);
    EXPECT_EQ(r.cx, c.result.cx) << c.source.cx << "x" << c.source.cy;
    EXPECT_EQ(r.cy, c.result.cy) << c.source.cx << "x" << c.source.cy;
  }
  struct Fit {
    SIZE size;
    WORD wMaxWidth, wMaxHeight;
    SIZE result;
  } const fit[] = {
      {{4000, 3000}, 128, 128, {128, 96}},      {{3000, 4000}, 128, 128, {96, 128}},
      {{100, 50}, 128, 128, {100, 50}},         {{1000, 10}, 100, 100, {100, 1}},
      {{70000, 70000}, 65535, 100, {100, 100}},
  };
  for (const Fit& c : fit) {
    const SIZE r = FitInSize(c.size, c.wMaxWidth, c.wMaxHeight);
    EXPECT_EQ(r.cx, c.result.cx) << c.size.cx << "x" << c.size.cy;
    EXPECT_EQ(r.cy, c.result.cy) << c.size.cx << "x" << c.size.cy;
  }
  // The fit modes at their edges: rounding, sides of less than a pixel,
  // sizes beyond 32 bits, and what they leave to CompleteSize.
  struct Profile {
    SIZE source;
    int iWidth, iHeight, iFit;
    SIZE result;
  } const profile[] = {
      {{4000, 3000}, 1024, 768, PROFILEFIT_FIT, {1024, 768}},
      {{3000, 4000}, 1024, 768, PROFILEFIT_FIT, {576, 768}},
      {{3000, 4000}, 1024, 768, PROFILEFIT_FILL, {1024, 1365}},
      {{3000, 2000}, 1000, 1000, PROFILEFIT_FIT, {1000, 667}},  // rounded
      {{65535, 1}, 100, 100, PROFILEFIT_FIT, {100, 1}},         // at least a pixel
      {{65535, 1}, 64000, 64000, PROFILEFIT_FILL, {2147483647, 64000}},
      {{100, 50}, 1024, 768, PROFILEFIT_FIT, {100, 50}},
      {{4000, 3000}, 1024, 768, PROFILEFIT_STRETCH, {1024, 768}},
      {{4000, 3000}, 1024, 768, 7, {1024, 768}},  // no such mode: stretched
      {{4000, 3000}, 0, 300, PROFILEFIT_FILL, {400, 300}},
      {{4000, 3000}, -8, 600, PROFILEFIT_FIT, {-8, 600}},
      {{0, 0}, 800, 600, PROFILEFIT_FIT, {800, 600}},
  };
  for (const Profile& c : profile) {
    const SIZE r = ProfileSize(c.source, c.iWidth, c.iHeight, c.iFit);
    EXPECT_EQ(r.cx, c.result.cx) << c.source.cx << "x" << c.source.cy << " fit " << c.iFit;
    EXPECT_EQ(r.cy, c.result.cy) << c.source.cx << "x" << c.source.cy << " fit " << c.iFit;
  }
}

// A file that is no picture, and an output that cannot be written, are
// reported with the path; overwrite mode then leaves the source under its
// own name and no backup behind.
TEST_F(Conversion, FailuresAreReportedAndLeaveTheSourceInPlace) {
  ASSERT_TRUE(WriteBytes(Path("notes.txt"), "not a picture"));
  // A picture whose extension no encoder has: a rotation cannot save it.
  const std::string png = Png();
  ASSERT_TRUE(WriteBytes(Path("scan.xyz"), png));
  ASSERT_TRUE(testsupport::MakeFolder(Path("Plage_Vantoro.jpg")));  // the output is a folder
  ASSERT_TRUE(WriteBytes(Path("Plage.PNG"), png));
  // A backup that cannot be made: the source must not be replaced.
  const std::string jpeg = imagetest::MakeJpeg(40, 30, imagetest::Scene);
  ASSERT_TRUE(WriteBytes(Path("Photo.jpg"), jpeg));
  ASSERT_TRUE(testsupport::MakeFolder(Path("Photo.jpg.bak")));
  std::vector<std::string> texts;
  {
    ErrorBoxes boxes([](const std::string&) { return 5; });  // Ignore
    const MENUACTIONINFO reduce = Request(REDUCE, true, "", "_Vantoro", false);
    EXPECT_EQ(ReduceFile(nullptr, Path("notes.txt"), &reduce), 1);
    EXPECT_EQ(ReduceFile(nullptr, Path("Plage.PNG"), &reduce), 1);
    for (bool bBackup : {false, true}) {
      const MENUACTIONINFO rotate = Request(ROTATE_RIGHT, false, "", "", bBackup);
      EXPECT_EQ(ReduceFile(nullptr, Path("scan.xyz"), &rotate), 1);
    }
    const MENUACTIONINFO overwrite = Request(REDUCE, false, "", "", true);
    EXPECT_EQ(ReduceFile(nullptr, Path("Photo.jpg"), &overwrite), 1);
    texts = boxes.texts();
  }
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "CantRead" + Path("notes.txt"), "CantWrite" + Path("Plage_Vantoro.jpg"),
                       "CantWrite" + Path("scan.xyz"), "CantWrite" + Path("scan.xyz"),
                       "CantWrite" + Path("Photo.jpg.bak")}));
  EXPECT_EQ(FileBytes(Path("scan.xyz")), png);
  EXPECT_EQ(FileBytes(Path("Photo.jpg")), jpeg);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Photo.jpg", "Photo.jpg.bak", "Plage.PNG",
                                               "Plage_Vantoro.jpg", "notes.txt", "scan.xyz"}));
}

#ifdef _WIN32
// Retry starts again from the source: a file mended meanwhile is
// converted, and in overwrite mode the source is back under its own name
// for it. Abort ends the file with 0.
TEST_F(Conversion, RetryStartsAgainAndAbortStops) {
  const std::string png = Png();
  ASSERT_TRUE(WriteBytes(Path("late.png"), "not yet a picture"));
  ASSERT_TRUE(WriteBytes(Path("Plage.PNG"), png));
  ASSERT_TRUE(testsupport::MakeFolder(Path("Plage.jpg")));  // the output's name is taken
  std::vector<std::string> texts;
  {
    ErrorBoxes boxes([&](const std::string& sText) {
      if (sText == "CantRead" + Path("late.png")) WriteBytes(Path("late.png"), png);
      if (sText == "CantWrite" + Path("Plage.jpg")) {
        EXPECT_EQ(FileBytes(Path("Plage.PNG")), png);
        RemoveDirectoryA(Path("Plage.jpg").c_str());
      }
      return IDRETRY;
    });
    const MENUACTIONINFO copy = Request(REDUCE, true, "", "_v", false);
    EXPECT_EQ(ReduceFile(nullptr, Path("late.png"), &copy), 1);
    const MENUACTIONINFO overwrite = Request(REDUCE, false, "", "", true);
    EXPECT_EQ(ReduceFile(nullptr, Path("Plage.PNG"), &overwrite), 1);
    texts = boxes.texts();
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"CantRead" + Path("late.png"),
                                             "CantWrite" + Path("Plage.jpg")}));
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"Plage.PNG.bak", "Plage.jpg", "late.png", "late_v.jpg"}));
  ASSERT_TRUE(WriteBytes(Path("bad.png"), "never a picture"));
  ErrorBoxes aborting([](const std::string&) { return IDABORT; });
  const MENUACTIONINFO copy = Request(REDUCE, true, "", "_v", false);
  EXPECT_EQ(ReduceFile(nullptr, Path("bad.png"), &copy), 0);
  EXPECT_FALSE(FileExists(Path("bad_v.jpg")));
}
#endif

#ifdef _WIN32
// A source held open by a program that does not let it be deleted cannot
// be set aside as its backup: the CantWrite box, and the source and its
// old backup stay as they were (an old backup goes only once the new
// picture is in its place).
TEST_F(Conversion, ASourceThatCannotMoveKeepsItsOldBackup) {
  for (const char* lpszSource : {"Plage.png", "Photo.jpg"}) {
    SCOPED_TRACE(lpszSource);
    testsupport::TempDir files;
    const std::string sSource = files.file(lpszSource);
    const std::string source = std::string(lpszSource) == "Plage.png"
                                   ? Png(40, 30)
                                   : imagetest::MakeJpeg(40, 30, imagetest::Scene);
    ASSERT_TRUE(WriteBytes(sSource, source));
    ASSERT_TRUE(WriteBytes(sSource + ".bak", "an older backup"));
    HANDLE hHeld = CreateFileA(sSource.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    std::vector<std::string> texts;
    {
      ErrorBoxes boxes(lumivotest::AnswerReplace(LUMIVOANSWER_YES));
      const MENUACTIONINFO info = Request(REDUCE, false, "", "", true);
      EXPECT_EQ(ReduceFile(nullptr, sSource, &info), 1);
      texts = boxes.texts();
    }
    CloseHandle(hHeld);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], ReplaceQuestion(sSource + ".bak"));
    EXPECT_EQ(texts[1].rfind("CantWrite", 0), 0u) << texts[1];
    EXPECT_EQ(FileBytes(sSource), source);
    EXPECT_EQ(FileBytes(sSource + ".bak"), "an older backup");
    std::vector<std::string> vNames;
    platform::ListFolder(files.path().c_str(), vNames);
    EXPECT_EQ(vNames.size(), 2u);
  }
}
#endif

// A translated message is used as the format only when it takes one "%s".
TEST_F(Conversion, TranslatedMessagesAreFormatsOnlyWhenSafe) {
  ASSERT_TRUE(WriteBytes(Path("lang.ini"),
                         "[LanguageFile]\r\nCantRead%s=Impossible de lire %s\r\n"
                         "CantParseFolder%s=%s%n%d\r\n"));
  SetUserLanguageFile(Path("lang.ini"));
  ASSERT_TRUE(WriteBytes(Path("x.txt"), "x"));
  std::vector<std::string> texts;
  {
    ErrorBoxes boxes([](const std::string&) { return 5; });
    const MENUACTIONINFO info = Request(REDUCE, true, "", "_v", false);
    EXPECT_EQ(ReduceFile(nullptr, Path("x.txt"), &info), 1);
    std::vector<String> vFiles;
    EXPECT_EQ(CollectFolderFiles(nullptr, Path("missing"), vFiles), 1);
    EXPECT_TRUE(vFiles.empty());
    texts = boxes.texts();
  }
  SetUserLanguageFile("");
  const std::string sPattern = Path("missing") + platform::kPathSeparator + "*";
  EXPECT_EQ(texts, (std::vector<std::string>{"Impossible de lire " + Path("x.txt"),
                                             "CantParseFolder" + sPattern}));
}

// A folder is listed whole, sub-folders included, before anything is
// written into it: the outputs are never converted again.
TEST_F(Conversion, FoldersAreListedBeforeTheyAreConverted) {
  ASSERT_TRUE(WriteBytes(Path("a.png"), Png()));
  ASSERT_TRUE(testsupport::MakeFolder(Path("sub")));
  ASSERT_TRUE(WriteBytes(Path("sub") + platform::kPathSeparator + "b.png", Png(20, 10)));
  ASSERT_TRUE(testsupport::MakeFolder(Path("empty")));
  const MENUACTIONINFO info = Request(REDUCE, true, "", "_Vantoro", false);
  ErrorBoxes boxes;
  EXPECT_EQ(ReduceFolder(nullptr, m_files.path(), &info), 1);
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.png", "a_Vantoro.jpg", "empty", "sub"}));
  EXPECT_EQ(Names("sub"), (std::vector<std::string>{"b.png", "b_Vantoro.jpg"}));
  EXPECT_EQ(SizeOf(Path("sub") + platform::kPathSeparator + "b_Vantoro.jpg"), "20x10");
}

}  // namespace
