// JPEG fixtures made with libjpeg itself (colour spaces, codings, metadata
// segments), EXIF blocks written byte by byte, and readers of what the
// layer writes: the EXIF fields through a TIFF walk of our own, the ICC
// profile and the frame through libjpeg.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ImageTestFiles.h"

namespace imagetest {

struct JpegOptions {
  enum Colour { YCC, GREY, CMYK, YCCK } colour = YCC;
  // CMYK: with Adobe's marker (as Adobe writes them) the values are stored
  // inverted, 255 meaning no ink.
  bool adobeMarker = true;
  bool progressive = false;
  bool arithmetic = false;
  int restartRows = 0;
  int quality = 92;
  int lumaSampling = 2;  // YCC: 2 for 4:2:0 chroma, 1 for 4:4:4
  std::string exif;      // a TIFF block, written as the APP1 "Exif" segment
  std::string icc;       // an ICC profile, written as APP2 segments
};

// A JPEG of the picture; grey from the red channel, CMYK computed from the
// colour.
std::string MakeJpeg(int width, int height, const PixelFn& pixel, const JpegOptions& options = {});

struct ExifFields {
  bool bigEndian = false;
  int orientation = 0;  // 0: no orientation tag
  std::string make, model, dateTimeOriginal;
  std::uint32_t pixelWidth = 0, pixelHeight = 0;  // 0: no pixel size tags
  std::string makerNote;                          // an opaque maker note, when not empty
  std::string thumbnail;                          // JPEG bytes, described by a second directory
  bool thumbnailFirst = false;                    // the thumbnail lies before the EXIF directory
};
std::string MakeExif(const ExifFields& fields);

// The EXIF block of a JPEG read back: the fields of its first directory and
// of its EXIF directory by tag (texts without their final zero, numbers in
// decimal, other values as their bytes), and whether a second directory
// (the thumbnail's) is linked.
struct ExifRead {
  bool present = false;
  std::map<int, std::string> tags;
  bool secondDirectory = false;
  std::string block;
};
ExifRead ReadExif(const std::string& jpeg);

// The ICC profile of a JPEG, as libjpeg joins it ("" when there is none).
std::string ReadIccProfile(const std::string& jpeg);

// The luminance sampling factors of a JPEG's frame (2 for 4:2:0, 1 for
// 4:4:4).
int LumaSampling(const std::string& jpeg);

// A JPEG's DCT coefficients as libjpeg reads them, with what they mean:
// for each component its sampling factors, its quantisation table
// (natural order) and its blocks, row by row, 64 coefficients each.
struct JpegCoefficients {
  int width = 0, height = 0;
  struct Component {
    int h = 0, v = 0, blocksWide = 0, blocksHigh = 0;
    std::vector<unsigned> quantisation;
    std::vector<short> blocks;
  };
  std::vector<Component> components;
};
JpegCoefficients ReadCoefficients(const std::string& jpeg);
// "" when the two hold the same coefficients and tables, else the first
// difference.
std::string CoefficientDifference(const JpegCoefficients& a, const JpegCoefficients& b);

// A photograph-like picture: gradients, soft shapes, edges, a little noise.
Rgba Scene(int x, int y);

// A fake ICC profile of `size` bytes (at least 128) for the colour space
// "RGB ", "GRAY" or "CMYK".
std::string MakeIccProfile(std::size_t size, const char* colourSpace);

// A header segment as a file holds it: marker, length, payload.
std::string Segment(unsigned marker, const std::string& payload);

// The (marker, payload) of every APPn segment of a JPEG's header but the
// JFIF, EXIF and ICC ones, in file order.
std::vector<std::pair<unsigned, std::string>> OtherAppSegments(const std::string& jpeg);

// Sample XMP, extended XMP and Photoshop (IPTC caption) segment payloads.
std::string SampleXmp();
std::string SampleExtendedXmp();
std::string SampleIptc();

}  // namespace imagetest
