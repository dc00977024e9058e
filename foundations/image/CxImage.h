// CxImage: one picture in memory, loaded from a file, resized, turned,
// saved and drawn. The image layer the plug-in's imaging code uses.
//
// Loading starts with our own check of the file's structure and size:
// pictures above 120 million pixels or 65535 pixels on a side are refused
// before any allocation. JPEG then goes through libjpeg-turbo (which can
// also decode at a reduced size); GIF, TGA, PCX, WBMP, PNM, Sun raster and
// PGX through the layer's own codecs (ImageFormatCodecs.h); the other
// formats through the system's decoders (Windows Imaging Component). A
// JPEG comes out upright: the pixels are turned as its EXIF orientation
// says, and its EXIF block and ICC profile are kept for the JPEG files
// written from it. Resampling, rotation and depth changes are our own
// code; JPEG, BMP and the codecs' formats are written by our own encoders,
// PNG and TIFF by the system's. No operation throws; failures leave an
// invalid image or return false.
//
// An image is used by one thread at a time; separate images may be used on
// any number of threads at once, with or without COM initialised there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ImageFormat.h"
#include "ImageJpeg.h"
#include "ImagePixels.h"
#include "Platform.h"

namespace cximage {
struct FormatCodec;
}

namespace platform {
class FileReplacement;
}

// The colour type of the rotation's replacement colour (windows.h defines
// it on Windows; the colour is never used by right-angle rotations).
struct tagRGBQUAD;

// What a load reports about the file's own picture: its whole size,
// upright as a plain load gives it, and its depth (as GetBpp gives it).
struct CXIMAGESOURCEINFO {
  DWORD dwWidth;
  DWORD dwHeight;
  WORD wBpp;
};

// One conversion of a picture, as CxImage::PeakMemory weighs it: loaded,
// then resampled or turned, then saved.
struct CXIMAGEWORK {
  DWORD dwWidth;       // resampled to dwWidth x dwHeight (a side of 0 in
  DWORD dwHeight;      // proportion) as LoadResampled does it;
                       // 0 x 0: a whole load and no resampling
  bool bRotate;        // turned a quarter instead
  DWORD dwSaveFormat;  // then saved in this format (CXIMAGE_FORMAT_...)
  BYTE bJpegQuality;   // at this quality for a JPEG
};

class CxImage {
 public:
  enum InterpolationMethod {
    IM_NEAREST_NEIGHBOUR = 1,
    IM_BILINEAR = 2,
    IM_BICUBIC = 5,
  };
  enum OverflowMethod {
    OM_COLOR = 1,
    OM_BACKGROUND = 2,
    OM_REPEAT = 5,
  };

  // The largest picture other than a JPEG that LoadThumbnail decodes.
  static const std::uint64_t kMaxThumbnailSourcePixels = 50000000u;

  // An invalid (empty) image.
  CxImage();
  // Loads the first picture of a file. dwImageType 0 recognises the format
  // from the content; a format number (CXIMAGE_FORMAT_...) accepts only a
  // file of that format. Any failure leaves an invalid image.
  CxImage(const char* lpszFileName, DWORD dwImageType);
  ~CxImage();
  CxImage(const CxImage&) = delete;
  CxImage& operator=(const CxImage&) = delete;

  // Reads the size and depth of a file's picture (as a plain load would
  // give them) from its header, without decoding its pixels. dwImageType
  // as for loading. False when the file is not a whole picture of that
  // format.
  static bool ReadInfo(const char* lpszFileName, DWORD dwImageType, CXIMAGESOURCEINFO& info);

  // The most memory, in bytes, that the conversion takes at once in this
  // layer and the system's decoders under it: the file read, the decoding,
  // the resampling or turn, and the save, worked out from the file's header
  // (its first bytes are read, nothing is decoded). 0 when the header is no
  // picture's of that format (dwImageType as for loading) or one above the
  // pixel limit.
  static std::uint64_t PeakMemory(const char* lpszFileName, DWORD dwImageType,
                                  const CXIMAGEWORK& work);

  // Loads the picture for a resampling to dwWidth x dwHeight: a JPEG is
  // decoded at the largest of the reductions 1/8, 1/4 and 1/2 (else whole)
  // whose upright result is still at least twice that size (so that the
  // resampler's filter, sharper than the DCT's reduction, does the last
  // factor of 2), a side of 0 asking nothing of that side; other formats
  // load whole. pSource, when given,
  // receives the whole picture's size and depth. Replaces the picture; on
  // failure the image is invalid.
  bool LoadReduced(const char* lpszFileName, DWORD dwImageType, DWORD dwWidth, DWORD dwHeight,
                   CXIMAGESOURCEINFO* pSource = nullptr);

  // Loads the picture resampled to exactly dwWidth x dwHeight (upright, both
  // at least 1), as LoadReduced then Resample2 to that size give it. A
  // JPEG's rows go from the decoder straight into the resampler, in the
  // file's own orientation (the small result is turned after), so the
  // decoded picture is never held whole; other formats load whole first.
  // pSource as for LoadReduced. Replaces the picture; on failure the image
  // is invalid.
  bool LoadResampled(const char* lpszFileName, DWORD dwImageType, DWORD dwWidth, DWORD dwHeight,
                     CXIMAGESOURCEINFO* pSource = nullptr);

  // Loads the picture for a thumbnail that fits in dwMaxWidth x
  // dwMaxHeight: at least the size of the whole picture fitted into that
  // box (proportions kept, never enlarged). A JPEG's embedded EXIF
  // thumbnail is taken when it is that large (upright) and has the
  // picture's proportions; otherwise the JPEG is decoded at the largest
  // DCT reduction whose upright result is still that size. Any other format
  // above kMaxThumbnailSourcePixels is refused from its header, before
  // anything is decoded: it would be decoded whole. pSource as there.
  bool LoadThumbnail(const char* lpszFileName, DWORD dwImageType, DWORD dwMaxWidth,
                     DWORD dwMaxHeight, CXIMAGESOURCEINFO* pSource = nullptr);

  bool IsValid() const;
  DWORD GetWidth() const;
  DWORD GetHeight() const;
  // The source's bits per pixel: 1 to 8 for palette and grey pictures (a
  // GIF's is that of its colour table), 24 for true colour, 32 with an
  // alpha channel; changed by IncreaseBpp.
  WORD GetBpp() const;

  // Resamples to exactly newx x newy pixels: integer block averaging then a
  // separable bicubic filter, edge pixels repeated beyond the borders,
  // whatever method is named. The result goes to iDst when it is given,
  // otherwise replaces this picture. A size below 1 or above the pixel
  // limit is refused (false) and nothing changes.
  bool Resample2(long newx, long newy, InterpolationMethod inMethod = IM_BICUBIC,
                 OverflowMethod ofMethod = OM_REPEAT, CxImage* iDst = nullptr,
                 bool bDisableAveraging = false);
  // Whether Resample2 takes this size: both sides at least 1, within the
  // pixel limit.
  static bool AcceptsSize(long newx, long newy);

  // Turns the picture by a multiple of 90 degrees, clockwise for positive
  // angles, moving pixels exactly (width and height swap for 90 and 270).
  // Other angles, and bKeepOriginalSize for a turn that changes the size,
  // are refused (false). The result goes to iDst when it is given.
  bool Rotate2(float angle, CxImage* iDst = nullptr, InterpolationMethod inMethod = IM_BILINEAR,
               OverflowMethod ofMethod = OM_BACKGROUND, tagRGBQUAD* pReplacementColor = nullptr,
               bool bOptimizeRightAngles = true, bool bKeepOriginalSize = false);

  // Raises the depth to nBit (1, 4, 8, 24 or 32); a depth at or below the
  // current one changes nothing. 24 blends any transparency over white; 32
  // adds an opaque alpha channel.
  bool IncreaseBpp(DWORD nBit);

  // Quality (0 to 100, 0 counting as 1) of the next JPEG save; 90 at first.
  void SetJpegQuality(BYTE quality);

  // Keeps the rectangle of width x height pixels whose top left corner is
  // at (left, top). False, with nothing changed, when it is empty or not
  // wholly inside the picture.
  bool Crop(long left, long top, long width, long height);

  // Forgets what a JPEG source carries over to the JPEG files written from
  // it (EXIF block, XMP, IPTC and Photoshop blocks), all but its colour
  // profile, which the colours need.
  void DropMetadata();

  // Writes the picture as CXIMAGE_FORMAT_BMP at the picture's own depth
  // (GetBpp): 1, 4 (for 2 and 4) or 8 bits with a palette (the source's, a
  // grey ramp for a grey source, or the picture's own colours; after a
  // resampling each pixel takes its nearest colour of it), 24, or 32 with
  // alpha; _JPG (24 bits, alpha blended over white; 4:2:0
  // chroma below quality 90, 4:4:4 from 90; with the EXIF block and ICC
  // profile of a JPEG source: orientation 1, no thumbnail, the new size),
  // _PNG, _TIF, or a codec's format (GIF with the source's colour table
  // and transparent entry). The file is written beside the target and moved
  // over it, so a failure leaves no partial file; false when it cannot be
  // written (read-only target, folder, missing folder) or the format is not
  // available.
  bool Save(const char* lpszFileName, DWORD dwImageType);

  // Writes the picture as Save does into a new file beside lpszFileName
  // that does not take its place yet: `file` holds it, for the caller to
  // put in place (Commit over the file there, CommitNew where nothing is)
  // once it has done what must come first, or to drop. False, with nothing
  // left behind, when it cannot be encoded or the new file not written
  // (a folder or a read-only file at the path, one that cannot be deleted).
  bool SaveBeside(const char* lpszFileName, DWORD dwImageType, platform::FileReplacement& file);

#ifdef _WIN32
  // A new device-dependent bitmap of the picture, compatible with hdc (the
  // screen when null), alpha blended over white; the caller deletes it with
  // DeleteObject. Null on failure.
  HBITMAP MakeBitmap(HDC hdc = nullptr);

  // Draws the picture scaled to fill the rectangle.
  bool Stretch(HDC hdc, const RECT& rect, DWORD dwRop = SRCCOPY);
#endif

  // Frees the pixels; the image becomes invalid.
  bool Destroy();

 private:
  struct LoadRequest;
  bool Load(const char* lpszFileName, DWORD dwImageType, const LoadRequest& request,
            CXIMAGESOURCEINFO* pSource);
  bool LoadJpeg(const unsigned char* lpBytes, std::size_t size, const LoadRequest& request,
                CXIMAGESOURCEINFO& source);
  bool LoadWithCodec(const cximage::FormatCodec& codec, const unsigned char* lpBytes,
                     std::size_t size, const LoadRequest& request);
  // The file's bytes in that format; false when it is not available.
  bool Encode(DWORD dwImageType, std::vector<unsigned char>& file) const;
  // The same for a file to be written at that path; false also for no
  // picture or no path, and when memory runs out.
  bool EncodeFile(const char* lpszFileName, DWORD dwImageType,
                  std::vector<unsigned char>& file) const;
  // Takes the pixels as this image's (or iDst's, when given and not this).
  // False when memory runs out copying the metadata or the palette.
  bool Assign(cximage::Pixels&& pixels, CxImage* iDst);

  cximage::Pixels m_pixels;
  cximage::JpegMetadata m_metadata;
  // A palette source's colours (none for grey and true-colour ones).
  cximage::Palette m_palette;
  // What a codec's load tells its encoder (see cximage::DecodedPicture).
  int m_iTransparentIndex;
  bool m_bLossless;
  int m_iSourceQuality;
  WORD m_wBpp;
  BYTE m_bJpegQuality;
};
