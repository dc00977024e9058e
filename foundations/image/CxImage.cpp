#include "CxImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "ImageBytes.h"
#include "ImageCodecs.h"
#include "ImageEncode.h"
#include "ImageExif.h"
#include "ImageFormatCodecs.h"
#include "ImageJpeg.h"
#include "ImageProbe.h"
#include "PlatformFiles.h"

// What a load is asked for: the whole picture, a reduced one for a
// resampling to at least dwWidth x dwHeight, one resampled to exactly
// that size, or one for a thumbnail that fits in that box.
struct CxImage::LoadRequest {
  enum Kind { WHOLE, REDUCED, RESAMPLED, THUMBNAIL } kind;
  DWORD dwWidth;
  DWORD dwHeight;
};

CxImage::CxImage()
    : m_iTransparentIndex(-1),
      m_bLossless(true),
      m_iSourceQuality(0),
      m_wBpp(0),
      m_bJpegQuality(90) {}

CxImage::CxImage(const char* lpszFileName, DWORD dwImageType) : CxImage() {
  Load(lpszFileName, dwImageType, {LoadRequest::WHOLE, 0, 0}, nullptr);
}

CxImage::~CxImage() = default;

namespace {

// Files above this size are not read: no picture within the pixel limit
// needs more.
const std::size_t kMaxImageFileSize = 512u * 1024u * 1024u;

// Whether a probed format is the one asked for (0: any). A JPEG 2000 file
// and a bare code stream share their extensions.
bool IsFormatAsked(DWORD dwImageType, int iFormat) {
  if (dwImageType == CXIMAGE_FORMAT_UNKNOWN || iFormat == static_cast<int>(dwImageType))
    return true;
  const auto jpeg2000 = [](int f) { return f == CXIMAGE_FORMAT_JP2 || f == CXIMAGE_FORMAT_JPC; };
  return jpeg2000(iFormat) && jpeg2000(static_cast<int>(dwImageType));
}

// The file's bytes, when they hold a whole picture of the format asked for
// (0: any format the layer decodes).
bool ReadPicture(const char* lpszFileName, DWORD dwImageType, std::string& file,
                 cximage::ProbeResult& probe) {
  if (dwImageType > CXIMAGE_FORMAT_LAST) return false;
  if (platform::ReadWholeFile(lpszFileName, file, kMaxImageFileSize) !=
          platform::FileReadStatus::Ok ||
      file.empty())
    return false;
  return cximage::ProbeImage(reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                             probe, static_cast<int>(dwImageType)) &&
         IsFormatAsked(dwImageType, probe.iFormat);
}

// The formats decoded by our own code, in one pass over the file.
bool DecodesQuickly(int iFormat) {
  switch (iFormat) {
    case CXIMAGE_FORMAT_GIF:
    case CXIMAGE_FORMAT_TGA:
    case CXIMAGE_FORMAT_PCX:
    case CXIMAGE_FORMAT_WBMP:
    case CXIMAGE_FORMAT_PGX:
    case CXIMAGE_FORMAT_PNM:
    case CXIMAGE_FORMAT_RAS:
      return true;
    default:
      return false;
  }
}

// A JPEG's picture as a load reports it: upright.
CXIMAGESOURCEINFO SourceOf(const cximage::JpegHeader& header) {
  const bool swap = header.orientation >= 5;
  return {swap ? header.height : header.width, swap ? header.width : header.height,
          static_cast<WORD>(header.components == 1 ? 8 : 24)};
}

// The size a thumbnail shows a picture at in a box: proportions kept,
// never enlarged.
void FitInBox(DWORD& dwWidth, DWORD& dwHeight, DWORD dwMaxWidth, DWORD dwMaxHeight) {
  std::uint64_t w = dwWidth, h = dwHeight;
  if (w > dwMaxWidth) {
    h = dwMaxWidth * h / w;
    w = dwMaxWidth;
  }
  if (h > dwMaxHeight) {
    w = h ? dwMaxHeight * w / h : 0;
    h = dwMaxHeight;
  }
  dwWidth = static_cast<DWORD>(w);
  dwHeight = static_cast<DWORD>(h);
}

// The embedded thumbnail of a JPEG, decoded as stored, when it is at least
// minWidth x minHeight (as stored too) and has the picture's proportions
// (within 2%: a thumbnail with bands added to fit another shape is not
// taken).
bool DecodeExifThumbnail(const cximage::JpegHeader& picture, std::uint32_t minWidth,
                         std::uint32_t minHeight, cximage::Pixels& pixels) {
  std::size_t offset = 0, length = 0;
  if (!picture.exif || !cximage::ExifThumbnail(picture.exif, picture.exifSize, offset, length))
    return false;
  const unsigned char* lpThumbnail = picture.exif + offset;
  cximage::ProbeResult probe;
  cximage::JpegHeader header;
  if (!cximage::ProbeImage(lpThumbnail, length, probe) || probe.iFormat != CXIMAGE_FORMAT_JPG ||
      !cximage::ReadJpegHeader(lpThumbnail, length, header) || header.width < minWidth ||
      header.height < minHeight)
    return false;
  const std::uint64_t a = std::uint64_t(header.width) * picture.height;
  const std::uint64_t b = std::uint64_t(header.height) * picture.width;
  if ((a > b ? a - b : b - a) * 50 > b) return false;
  unsigned bpp = 0;
  return cximage::DecodeJpeg(
      lpThumbnail, length,
      cximage::JpegScaleDenominator(header.width, header.height, minWidth, minHeight), pixels, bpp);
}

// The DCT reduction of a JPEG loaded for a resampling to at least minWidth
// x minHeight (as stored): one that still leaves twice that size where the
// picture has it. The DCT's own reduction is softer and aliases more than
// the resampler's filter, so it only takes the ratio down to about 2 and
// the filter does the rest.
unsigned ReducedDenominator(const cximage::JpegHeader& header, std::uint32_t minWidth,
                            std::uint32_t minHeight) {
  const auto twice = [](std::uint32_t v) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(2ull * v, 0xFFFFFFFFu));
  };
  return cximage::JpegScaleDenominator(header.width, header.height, twice(minWidth),
                                       twice(minHeight));
}

// An ICC profile that describes red, green and blue values, the only ones
// the JPEG files written here hold.
bool IsRgbProfile(const std::vector<unsigned char>& profile) {
  return profile.size() >= 128 && std::memcmp(profile.data() + 16, "RGB ", 4) == 0;
}

}  // namespace

bool CxImage::ReadInfo(const char* lpszFileName, DWORD dwImageType, CXIMAGESOURCEINFO& info) {
  info = CXIMAGESOURCEINFO();
  std::string file;
  cximage::ProbeResult probe;
  if (!ReadPicture(lpszFileName, dwImageType, file, probe)) return false;
  const unsigned char* lpBytes = reinterpret_cast<const unsigned char*>(file.data());
  if (probe.iFormat == CXIMAGE_FORMAT_JPG) {
    cximage::JpegHeader header;
    if (!cximage::ReadJpegHeader(lpBytes, file.size(), header)) return false;
    // Without its end marker, only decoding tells a whole file from a cut
    // one (at the smallest scale: the data are read all the same).
    cximage::Pixels pixels;
    unsigned bpp = 0;
    if (!cximage::JpegHasEndMarker(lpBytes, file.size()) &&
        !cximage::DecodeJpeg(lpBytes, file.size(), 8, pixels, bpp))
      return false;
    info = SourceOf(header);
    return true;
  }
  // The codecs' probes give the upright size. The small formats tell their
  // depth as they decode, in a moment; the libraries' formats (WebP, JPEG
  // 2000, HEIF, AVIF, metafiles) can take seconds: true colour for them.
  const cximage::FormatCodec* codec = cximage::FindFormatCodec(probe.iFormat);
  if (codec && codec->decode) {
    info = {probe.width, probe.height, 24};
    if (!DecodesQuickly(probe.iFormat)) return true;
    cximage::DecodedPicture picture;
    try {
      if (!codec->decode(lpBytes, file.size(), picture)) return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
    info.wBpp = static_cast<WORD>(picture.bpp);
    return true;
  }
  std::uint32_t width = 0, height = 0;
  unsigned bpp = 0;
  if (!cximage::ReadImageInfo(lpBytes, file.size(), probe, width, height, bpp)) return false;
  info = {width, height, static_cast<WORD>(bpp)};
  return true;
}

namespace {

// Eighths of a byte a pixel that the system's decoder holds of a picture
// besides our pixels: its own copy of the stored pixels and, where it
// converts them to 32 bits through another copy, that one. Measured under
// Wine 8 on 120-million-pixel pictures, beside our 4 bytes a pixel: 2 bytes
// for an 8-bit palette PNG, 16 for a 16-bit RGBA PNG, 0.3 for a 1-bit PNG;
// 3 for a run-length bitmap, which the decoder holds at 32 bits.
std::uint64_t SystemDecoderEighths(const cximage::Bytes& b, int iFormat) {
  switch (iFormat) {
    case CXIMAGE_FORMAT_PNG: {
      const unsigned kChannels[] = {1, 0, 3, 1, 2, 0, 4};
      const unsigned type = b.U8(25);
      const std::uint64_t bits = b.U8(24) * std::uint64_t(type < 7 ? kChannels[type] : 4);
      return 2 * bits;
    }
    case CXIMAGE_FORMAT_BMP: {
      const bool core = b.Le32(14) == 12;
      const unsigned compression = core ? 0 : b.Le32(30);
      return compression == 1 || compression == 2 ? 32 : b.Le16(core ? 24 : 28);
    }
    case CXIMAGE_FORMAT_GIF:
      return 16;
    case CXIMAGE_FORMAT_JP2:
    case CXIMAGE_FORMAT_JPC:
      // OpenJPEG holds every component as 32-bit integers: up to 4.
      return 128;
    case CXIMAGE_FORMAT_HEIF:
    case CXIMAGE_FORMAT_AVIF:
      // The libraries' planes (up to 16 bits a sample, full chroma) and
      // their interleaved picture of up to 16 bits a channel.
      return 112;
    default:  // TIFF, icons: 32-bit samples and their conversion
      return 64;
  }
}

// The samples of all components of a JPEG's frame, at full size, and
// whether its scans are progressive (the decoder then keeps every
// coefficient, two bytes a sample, whatever the scale).
bool JpegFrame(const unsigned char* lpBytes, std::size_t size, std::uint64_t& samples,
               bool& progressive) {
  const cximage::Bytes b(lpBytes, size);
  samples = 0;
  progressive = false;
  std::size_t end = 0;
  const auto visit = [&](unsigned marker, std::size_t at, std::size_t length) {
    if (!cximage::IsJpegStartOfFrame(marker) || length < 6) return true;
    progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
    const std::uint64_t height = b.Be16(at + 1), width = b.Be16(at + 3);
    const unsigned count = b.U8(at + 5);
    unsigned hmax = 1, vmax = 1;
    for (unsigned i = 0; i < count && 6 + 3 * i + 2 < length; ++i) {
      hmax = std::max(hmax, b.U8(at + 7 + 3 * i) >> 4);
      vmax = std::max(vmax, b.U8(at + 7 + 3 * i) & 15u);
    }
    for (unsigned i = 0; i < count && 6 + 3 * i + 2 < length; ++i)
      samples += width * height * (b.U8(at + 7 + 3 * i) >> 4) * (b.U8(at + 7 + 3 * i) & 15u) /
                 (hmax * vmax);
    return true;
  };
  return cximage::WalkJpegHeader(b, visit, end);
}

// What PeakMemory reads of a file: its first bytes, where the formats put
// their sizes (all but TIFF and icons; a JPEG's frame header comes after
// its metadata segments, which seldom reach far), so that weighing a large
// file does not read it whole; else the whole file, probed as a load
// probes it.
const std::size_t kHeadSize = 256u * 1024u;

bool ProbeHead(const cximage::Bytes& b, cximage::ProbeResult& r) {
  r = cximage::ProbeResult();
  if (b.Equals(0, "\x89PNG\r\n\x1a\n", 8) && b.Equals(12, "IHDR", 4) && b.Has(0, 26)) {
    r = {CXIMAGE_FORMAT_PNG, b.Be32(16), b.Be32(20)};
  } else if (b.Equals(0, "BM", 2) && b.Has(0, 34)) {
    const bool core = b.Le32(14) == 12;
    const std::int32_t height =
        core ? static_cast<std::int32_t>(b.Le16(20)) : static_cast<std::int32_t>(b.Le32(22));
    r = {CXIMAGE_FORMAT_BMP, core ? b.Le16(18) : b.Le32(18),
         static_cast<std::uint32_t>(height < 0 ? -static_cast<std::int64_t>(height) : height)};
  } else if ((b.Equals(0, "GIF87a", 6) || b.Equals(0, "GIF89a", 6)) && b.Has(0, 10)) {
    r = {CXIMAGE_FORMAT_GIF, b.Le16(6), b.Le16(8)};
  } else if (b.Has(0, 2) && b.U8(0) == 0xFF && b.U8(1) == 0xD8) {
    cximage::JpegHeader header;
    if (!cximage::ReadJpegHeader(b.At(0), b.Size(), header)) return false;
    r = {CXIMAGE_FORMAT_JPG, header.width, header.height};
  } else {
    return false;
  }
  return cximage::WithinPixelLimit(r.width, r.height);
}

bool ReadHead(const char* lpszFileName, DWORD dwImageType, std::string& head,
              std::uint64_t& fileSize, cximage::ProbeResult& probe) {
  platform::FileReader reader;
  if (dwImageType > CXIMAGE_FORMAT_LAST || !lpszFileName ||
      reader.Open(lpszFileName) != platform::FileReadStatus::Ok)
    return false;
  fileSize = reader.Size();
  head.assign(static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kHeadSize)), '\0');
  std::size_t got = 0;
  for (long long n; got < head.size() && (n = reader.Read(&head[got], head.size() - got)) > 0;)
    got += static_cast<std::size_t>(n);
  head.resize(got);
  reader.Close();
  if (!ProbeHead(cximage::Bytes(reinterpret_cast<const unsigned char*>(head.data()), head.size()),
                 probe) &&
      !ReadPicture(lpszFileName, dwImageType, head, probe))
    return false;
  fileSize = std::max<std::uint64_t>(fileSize, head.size());
  return IsFormatAsked(dwImageType, probe.iFormat);
}

}  // namespace

// Weighed against the peaks measured under Wine 8 on pictures of 120
// million pixels (weighed / measured): a run-length bitmap of 957 KB to a
// bitmap 920 / 804 MB, an 8-bit palette PNG of 738 KB to a bitmap 920 /
// 689 MB, a 16-bit RGBA PNG to a bitmap 2299 / 2297 MB; a JPEG to a JPEG
// at quality 90 1150 / 1032 MB, turned (saved as a bitmap) 807 / 688 MB,
// resampled to 1024 x 768 as LoadResampled streams it 33 / 22 MB (the
// file 24 MB; progressive, weighed before the streaming: 354 / 350 MB).
std::uint64_t CxImage::PeakMemory(const char* lpszFileName, DWORD dwImageType,
                                  const CXIMAGEWORK& work) {
  std::string file;
  std::uint64_t fileSize = 0;
  cximage::ProbeResult probe;
  if (!ReadHead(lpszFileName, dwImageType, file, fileSize, probe)) return 0;
  const unsigned char* lpBytes = reinterpret_cast<const unsigned char*>(file.data());
  const bool bResample = !work.bRotate && (work.dwWidth || work.dwHeight);
  const std::uint64_t whole = std::uint64_t(probe.width) * probe.height;
  std::uint32_t width = probe.width, height = probe.height;  // upright
  bool bSwap = false;
  cximage::JpegHeader header;
  if (probe.iFormat == CXIMAGE_FORMAT_JPG) {
    if (!cximage::ReadJpegHeader(lpBytes, file.size(), header)) return 0;
    bSwap = header.orientation >= 5;
    if (bSwap) std::swap(width, height);
  }
  // The resampled size, upright.
  std::uint64_t w = work.dwWidth, h = work.dwHeight;
  if (bResample) {
    if (!w && height) w = std::uint64_t(width) * h / height;
    if (!h && width) h = std::uint64_t(height) * w / width;
  }
  // The pixels as loaded (pixels), their channels, and the decoding's peak.
  std::uint64_t pixels = whole, channels = 4, decode = 0;
  std::uint64_t saved = pixels, transform = channels * pixels;
  if (probe.iFormat == CXIMAGE_FORMAT_JPG) {
    std::uint64_t samples = 0;
    bool progressive = false;
    if (!JpegFrame(lpBytes, file.size(), samples, progressive)) return 0;
    const unsigned denominator =
        bResample ? ReducedDenominator(header, static_cast<std::uint32_t>(bSwap ? h : w),
                                       static_cast<std::uint32_t>(bSwap ? w : h))
                  : 1;
    const std::uint64_t decodedWidth = (header.width + denominator - 1) / denominator;
    const std::uint64_t decodedHeight = (header.height + denominator - 1) / denominator;
    pixels = decodedWidth * decodedHeight;
    channels = 3;
    // The coefficients of progressive scans are held whatever the output.
    const std::uint64_t coefficients = progressive ? 2 * samples : 0;
    const std::uint64_t turned = header.orientation != 1 ? 2 : 1;
    if (bResample && w && h) {
      // Rows go from the decoder into the resampler (LoadResampled): held
      // are the rows under the vertical filter (6 target rows' worth of
      // source, and a band written ahead), the resampled picture and,
      // for a turned file, its upright copy.
      const std::uint64_t storedHeight = bSwap ? w : h;
      const std::uint64_t rows = 6 * ((decodedHeight + storedHeight - 1) / storedHeight) + 10;
      saved = w * h;
      decode = coefficients + 3 * decodedWidth * rows + 3 * saved * turned;
      transform = 3 * saved;
    } else {
      // The picture, its upright copy.
      decode = coefficients + 3 * pixels * turned;
      saved = pixels;
      transform = 3 * pixels;
    }
  } else {
    decode = 4 * whole +
             SystemDecoderEighths(cximage::Bytes(lpBytes, file.size()), probe.iFormat) * whole / 8;
  }
  // The turn or resampling of a whole picture: the picture and its new
  // copy; a resampling's filter holds a few rows besides.
  if (work.bRotate) {
    transform = 2 * channels * pixels;
  } else if (bResample && probe.iFormat != CXIMAGE_FORMAT_JPG) {
    saved = w * h;
    const std::uint64_t kFilterRows = 8;
    transform = channels * (pixels + saved) +
                kFilterRows * 4 * channels * std::max<std::uint64_t>(width, height);
  }
  // The save: the pixels, the encoder's work and the file it makes. The
  // JPEG encoder keeps every coefficient (optimised tables): two bytes a
  // sample, chroma halved both ways below quality 90.
  std::uint64_t encoder = 0;
  switch (work.dwSaveFormat) {
    case CXIMAGE_FORMAT_BMP:
      encoder = 4 * saved;
      break;
    case CXIMAGE_FORMAT_JPG:
      encoder = (work.bJpegQuality >= 90 ? 6 : 3) * saved + saved;
      break;
    default:  // the system's encoders: a converted copy, then the file
      encoder = channels * saved + saved;
      break;
  }
  const std::uint64_t save = channels * saved + encoder;
  // The codecs' own working buffers, small beside a large picture.
  const std::uint64_t kWorkspace = 4u << 20;
  return fileSize + kWorkspace + std::max(decode, std::max(transform, save));
}

bool CxImage::LoadReduced(const char* lpszFileName, DWORD dwImageType, DWORD dwWidth,
                          DWORD dwHeight, CXIMAGESOURCEINFO* pSource) {
  return Load(lpszFileName, dwImageType, {LoadRequest::REDUCED, dwWidth, dwHeight}, pSource);
}

bool CxImage::LoadResampled(const char* lpszFileName, DWORD dwImageType, DWORD dwWidth,
                            DWORD dwHeight, CXIMAGESOURCEINFO* pSource) {
  if (!AcceptsSize(dwWidth, dwHeight)) {
    Destroy();
    if (pSource) *pSource = CXIMAGESOURCEINFO();
    return false;
  }
  return Load(lpszFileName, dwImageType, {LoadRequest::RESAMPLED, dwWidth, dwHeight}, pSource);
}

bool CxImage::LoadThumbnail(const char* lpszFileName, DWORD dwImageType, DWORD dwMaxWidth,
                            DWORD dwMaxHeight, CXIMAGESOURCEINFO* pSource) {
  return Load(lpszFileName, dwImageType, {LoadRequest::THUMBNAIL, dwMaxWidth, dwMaxHeight},
              pSource);
}

bool CxImage::Load(const char* lpszFileName, DWORD dwImageType, const LoadRequest& request,
                   CXIMAGESOURCEINFO* pSource) {
  Destroy();
  if (pSource) *pSource = CXIMAGESOURCEINFO();
  std::string file;
  cximage::ProbeResult probe;
  if (!ReadPicture(lpszFileName, dwImageType, file, probe)) return false;
  const cximage::FormatCodec* codec = cximage::FindFormatCodec(probe.iFormat);
  if (codec && !codec->decode) codec = nullptr;  // the system decodes it
  if (request.kind == LoadRequest::THUMBNAIL && probe.iFormat != CXIMAGE_FORMAT_JPG &&
      !(codec && codec->decodeReduced) &&
      static_cast<std::uint64_t>(probe.width) * probe.height > kMaxThumbnailSourcePixels)
    return false;
  const unsigned char* lpBytes = reinterpret_cast<const unsigned char*>(file.data());
  CXIMAGESOURCEINFO source = {};
  bool ok = false;
  // The metadata kept are vectors: memory running out must not reach the
  // host process as an exception.
  try {
    if (probe.iFormat == CXIMAGE_FORMAT_JPG) {
      ok = LoadJpeg(lpBytes, file.size(), request, source);
    } else if (codec) {
      ok = LoadWithCodec(*codec, lpBytes, file.size(), request);
      if (ok) source = {probe.width, probe.height, m_wBpp};
    } else {
      unsigned bpp = 0;
      ok = cximage::DecodeImage(lpBytes, file.size(), probe, m_pixels, bpp, m_palette);
      m_wBpp = static_cast<WORD>(bpp);
      source = {m_pixels.Width(), m_pixels.Height(), m_wBpp};
      if (ok && request.kind == LoadRequest::RESAMPLED)
        ok = cximage::Resample(m_pixels, request.dwWidth, request.dwHeight, m_pixels);
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) {
    Destroy();
    return false;
  }
  if (pSource) *pSource = source;
  return true;
}

bool CxImage::LoadWithCodec(const cximage::FormatCodec& codec, const unsigned char* lpBytes,
                            std::size_t size, const LoadRequest& request) {
  cximage::DecodedPicture picture;
  const bool ok =
      request.kind == LoadRequest::THUMBNAIL && codec.decodeReduced
          ? codec.decodeReduced(lpBytes, size, request.dwWidth, request.dwHeight, picture)
          : codec.decode(lpBytes, size, picture);
  if (!ok || !picture.pixels.Width() || !picture.pixels.Height()) return false;
  m_pixels = std::move(picture.pixels);
  m_palette.swap(picture.palette);
  m_metadata = std::move(picture.metadata);
  m_wBpp = static_cast<WORD>(picture.bpp);
  m_iTransparentIndex = picture.transparentIndex;
  m_bLossless = picture.lossless;
  m_iSourceQuality = picture.quality;
  return request.kind != LoadRequest::RESAMPLED ||
         cximage::Resample(m_pixels, request.dwWidth, request.dwHeight, m_pixels);
}

bool CxImage::LoadJpeg(const unsigned char* lpBytes, std::size_t size, const LoadRequest& request,
                       CXIMAGESOURCEINFO& source) {
  cximage::JpegHeader header;
  if (!cximage::ReadJpegHeader(lpBytes, size, header)) return false;
  source = SourceOf(header);
  // The smallest picture asked for, upright, then as stored.
  DWORD dwWidth = request.dwWidth, dwHeight = request.dwHeight;
  if (request.kind == LoadRequest::THUMBNAIL) {
    dwWidth = source.dwWidth;
    dwHeight = source.dwHeight;
    FitInBox(dwWidth, dwHeight, request.dwWidth, request.dwHeight);
  }
  const bool swap = header.orientation >= 5;
  const std::uint32_t minWidth = swap ? dwHeight : dwWidth;
  const std::uint32_t minHeight = swap ? dwWidth : dwHeight;

  cximage::Pixels pixels;
  unsigned bpp = 0;
  const bool thumbnail = request.kind == LoadRequest::THUMBNAIL &&
                         DecodeExifThumbnail(header, minWidth, minHeight, pixels);
  unsigned denominator = 1;
  if (request.kind == LoadRequest::REDUCED || request.kind == LoadRequest::RESAMPLED)
    denominator = ReducedDenominator(header, minWidth, minHeight);
  else if (request.kind == LoadRequest::THUMBNAIL)
    denominator = cximage::JpegScaleDenominator(header.width, header.height, minWidth, minHeight);
  if (request.kind == LoadRequest::RESAMPLED) {
    // Resampled as stored, to the size that stands upright once turned.
    if (!cximage::DecodeJpegResampled(lpBytes, size, denominator, minWidth, minHeight, pixels, bpp))
      return false;
  } else if (!thumbnail && !cximage::DecodeJpeg(lpBytes, size, denominator, pixels, bpp)) {
    return false;
  }
  if (header.orientation != 1 && !cximage::Orient(pixels, header.orientation, pixels)) return false;
  m_pixels = std::move(pixels);
  m_wBpp = source.wBpp;
  if (header.exif) m_metadata.exif.assign(header.exif, header.exif + header.exifSize);
  m_metadata.segments = cximage::ReadJpegKeptSegments(lpBytes, size);
  if (header.components == 3) {
    m_metadata.icc = cximage::ReadJpegIccProfile(lpBytes, size);
    if (!IsRgbProfile(m_metadata.icc)) m_metadata.icc.clear();
  }
  return true;
}

bool CxImage::IsValid() const { return !m_pixels.Empty(); }
DWORD CxImage::GetWidth() const { return m_pixels.Width(); }
DWORD CxImage::GetHeight() const { return m_pixels.Height(); }
WORD CxImage::GetBpp() const { return IsValid() ? m_wBpp : 0; }

bool CxImage::Assign(cximage::Pixels&& pixels, CxImage* iDst) {
  CxImage* target = iDst ? iDst : this;
  if (target != this) {
    try {
      target->m_metadata = m_metadata;
      target->m_palette = m_palette;
    } catch (const std::bad_alloc&) {
      return false;
    }
    target->m_iTransparentIndex = m_iTransparentIndex;
    target->m_bLossless = m_bLossless;
    target->m_iSourceQuality = m_iSourceQuality;
    target->m_wBpp = m_wBpp;
    target->m_bJpegQuality = m_bJpegQuality;
  }
  target->m_pixels = std::move(pixels);
  return true;
}

bool CxImage::AcceptsSize(long newx, long newy) {
  return newx >= 1 && newy >= 1 &&
         cximage::WithinPixelLimit(static_cast<unsigned long>(newx),
                                   static_cast<unsigned long>(newy));
}

bool CxImage::Resample2(long newx, long newy, InterpolationMethod, OverflowMethod, CxImage* iDst,
                        bool) {
  if (!IsValid() || !AcceptsSize(newx, newy)) return false;
  cximage::Pixels result;
  // The filter tables are vectors: memory running out must not reach the
  // host process as an exception.
  try {
    if (!cximage::Resample(m_pixels, static_cast<std::uint32_t>(newx),
                           static_cast<std::uint32_t>(newy), result))
      return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return Assign(std::move(result), iDst);
}

bool CxImage::Rotate2(float angle, CxImage* iDst, InterpolationMethod, OverflowMethod, tagRGBQUAD*,
                      bool, bool bKeepOriginalSize) {
  if (!IsValid() || !std::isfinite(angle)) return false;
  const float turns = angle / 90.0f;
  if (turns != std::floor(turns)) return false;
  const long quarter = ((static_cast<long>(std::fmod(turns, 4.0f)) % 4) + 4) % 4;
  const bool bSquare = m_pixels.Width() == m_pixels.Height();
  if (bKeepOriginalSize && (quarter == 1 || quarter == 3) && !bSquare) return false;
  cximage::Pixels result;
  switch (quarter) {
    case 0:
      if (!iDst || iDst == this) return true;
      if (!result.Allocate(m_pixels.Width(), m_pixels.Height(), m_pixels.Channels())) return false;
      std::memcpy(result.Data(), m_pixels.Data(), m_pixels.Size());
      break;
    case 1:
    case 3:
      if (!cximage::RotateRightAngle(m_pixels, quarter == 1, result)) return false;
      break;
    default:
      if (!cximage::RotateRightAngle(m_pixels, true, result) ||
          !cximage::RotateRightAngle(result, true, result))
        return false;
      break;
  }
  return Assign(std::move(result), iDst);
}

bool CxImage::IncreaseBpp(DWORD nBit) {
  if (!IsValid()) return false;
  if (nBit != 1 && nBit != 4 && nBit != 8 && nBit != 24 && nBit != 32) return false;
  if (nBit <= m_wBpp) return true;
  if (nBit == 24) m_pixels.DropAlphaOverWhite();
  if (nBit == 32 && !cximage::AddOpaqueAlpha(m_pixels)) return false;
  m_wBpp = static_cast<WORD>(nBit);
  return true;
}

void CxImage::SetJpegQuality(BYTE quality) {
  m_bJpegQuality = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
}

bool CxImage::EncodeFile(const char* lpszFileName, DWORD dwImageType,
                         std::vector<unsigned char>& file) const {
  if (!IsValid() || !lpszFileName || !*lpszFileName) return false;
  // The encoders grow a vector: memory running out must not reach the host
  // process as an exception.
  try {
    if (!Encode(dwImageType, file)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return !file.empty();
}

bool CxImage::Save(const char* lpszFileName, DWORD dwImageType) {
  std::vector<unsigned char> file;
  return EncodeFile(lpszFileName, dwImageType, file) &&
         platform::WriteFileAtomically(lpszFileName, reinterpret_cast<const char*>(file.data()),
                                       file.size());
}

bool CxImage::SaveBeside(const char* lpszFileName, DWORD dwImageType,
                         platform::FileReplacement& file) {
  file.Discard();
  std::vector<unsigned char> bytes;
  return EncodeFile(lpszFileName, dwImageType, bytes) && file.Begin(lpszFileName) &&
         file.Write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool CxImage::Encode(DWORD dwImageType, std::vector<unsigned char>& file) const {
  const cximage::FormatCodec* codec = cximage::FindFormatCodec(static_cast<int>(dwImageType));
  if (codec && codec->encode)
    return codec->encode(
        {m_pixels, m_wBpp, m_palette, m_iTransparentIndex, m_bLossless, m_iSourceQuality}, file);
  switch (dwImageType) {
    case CXIMAGE_FORMAT_BMP:
      return cximage::EncodeBmp(
          m_pixels, m_wBpp <= 8 ? m_wBpp : (m_wBpp == 32 && m_pixels.Channels() == 4 ? 32 : 24),
          m_palette, file);
    case CXIMAGE_FORMAT_JPG:
      return cximage::EncodeJpeg(m_pixels, m_bJpegQuality, m_metadata, file);
    case CXIMAGE_FORMAT_PNG:
    case CXIMAGE_FORMAT_GIF:
    case CXIMAGE_FORMAT_TIF:
      return cximage::EncodeWithSystem(m_pixels, static_cast<int>(dwImageType), file);
    default:
      return false;
  }
}

bool CxImage::Destroy() {
  m_pixels.Clear();
  m_metadata = cximage::JpegMetadata();
  m_palette.clear();
  m_iTransparentIndex = -1;
  m_bLossless = true;
  m_iSourceQuality = 0;
  m_wBpp = 0;
  return true;
}

bool CxImage::Crop(long left, long top, long width, long height) {
  if (!IsValid() || left < 0 || top < 0 || width < 1 || height < 1 ||
      left > static_cast<long>(cximage::kMaxSide) || top > static_cast<long>(cximage::kMaxSide) ||
      width > static_cast<long>(cximage::kMaxSide) || height > static_cast<long>(cximage::kMaxSide))
    return false;
  return cximage::Crop(m_pixels, static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top),
                       static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                       m_pixels);
}

void CxImage::DropMetadata() {
  std::vector<unsigned char> icc;
  icc.swap(m_metadata.icc);
  m_metadata = cximage::JpegMetadata();
  m_metadata.icc.swap(icc);
}
