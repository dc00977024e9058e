// JPEG through libjpeg-turbo: what the header segments say, decoding at a
// reduced DCT scale, and encoding with the metadata a picture carries over
// from its source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ImagePixels.h"

namespace cximage {

// What a JPEG's header segments say, read without decoding.
struct JpegHeader {
  std::uint32_t width = 0;  // as stored, before the orientation is applied
  std::uint32_t height = 0;
  unsigned components = 0;              // 1 grey, 3 colour, 4 CMYK
  unsigned orientation = 1;             // from the EXIF block (ExifOrientation)
  const unsigned char* exif = nullptr;  // the EXIF block inside the file, or null
  std::size_t exifSize = 0;
};

// False when the header is not a JPEG's (see WalkJpegHeader) or has no
// frame.
bool ReadJpegHeader(const unsigned char* data, std::size_t size, JpegHeader& header);

// The ICC profile carried in the APP2 "ICC_PROFILE" chunks, joined in
// order; empty when there is none or a chunk is missing or repeated.
std::vector<unsigned char> ReadJpegIccProfile(const unsigned char* data, std::size_t size);

// Whether the end-of-image marker follows the first scan's header
// somewhere (entropy-coded data never hold FF D9).
bool JpegHasEndMarker(const unsigned char* data, std::size_t size);

// For a JPEG that ends without that marker: whether it holds every scan a
// whole picture needs, each segment whole, up to data that may be the
// last scan's: with Huffman coding, every component in a scan (a
// sequential frame) or every coefficient of every component brought down
// to its last bit (a progressive one). Whether that last scan's data are
// all there, only decoding tells (DecodeJpeg). False for arithmetic coding,
// whose data may end anywhere, and for anything malformed.
bool JpegScansComplete(const unsigned char* data, std::size_t size);

// The largest of the DCT reductions 8, 4 and 2 (else 1) at which a stored
// picture of width x height still comes out at least minWidth x minHeight;
// a minimum of 0 asks nothing of that side.
unsigned JpegScaleDenominator(std::uint32_t width, std::uint32_t height, std::uint32_t minWidth,
                              std::uint32_t minHeight);

// Decodes the picture at 1/denominator of its size (1, 2, 4 or 8; each side
// rounded up), as stored: the orientation is not applied. Refuses sizes
// above the pixel limit before allocating anything, and damaged data. A
// file that lacks only its end-of-image marker decodes as the whole file;
// one that ends inside its scans is damaged.
// `bpp` receives the source's depth: 8 for grey, 24 otherwise.
bool DecodeJpeg(const unsigned char* data, std::size_t size, unsigned denominator, Pixels& pixels,
                unsigned& bpp);

// The same decoding resampled to width x height (as stored) while it runs:
// each band of rows the decoder gives goes into the resampler at once, so
// the picture at the decoded size is never held whole. Gives what
// DecodeJpeg then Resample give.
bool DecodeJpegResampled(const unsigned char* data, std::size_t size, unsigned denominator,
                         std::uint32_t width, std::uint32_t height, Pixels& pixels, unsigned& bpp);

// A header segment carried over as it is: its marker (0xE0 to 0xEF) and
// its payload, the bytes after its length field (at most 65533).
struct JpegSegment {
  unsigned marker;
  std::vector<unsigned char> payload;
};

// The segments of a JPEG's header that the JPEG files written from it
// keep byte for byte, in file order: XMP (APP1 "http://ns.adobe.com/xap/
// 1.0/" and the chunks of extended XMP, APP1 "http://ns.adobe.com/xmp/
// extension/") and the Photoshop block with its IPTC data (APP13
// "Photoshop 3.0"). A segment too short for its name is left out.
std::vector<JpegSegment> ReadJpegKeptSegments(const unsigned char* data, std::size_t size);

// What a JPEG carries over to the JPEG files written from it: its EXIF
// block (written through ExifForCopy), its ICC profile, and the segments
// ReadJpegKeptSegments keeps.
struct JpegMetadata {
  std::vector<unsigned char> exif;
  std::vector<unsigned char> icc;
  std::vector<JpegSegment> segments;
};

// A JPEG of the given quality (1 to 100; lower values are raised to 1,
// higher ones lowered to 100): 4:2:0 chroma below 90, 4:4:4 from 90,
// optimised Huffman tables; alpha blended over white. With metadata, the
// EXIF block as ExifForCopy gives it for the picture's size, the ICC
// profile, and the kept segments as they are (any that is not an APPn
// segment within a segment's size is left out).
bool EncodeJpeg(const Pixels& pixels, int quality, std::vector<unsigned char>& file);
bool EncodeJpeg(const Pixels& pixels, int quality, const JpegMetadata& metadata,
                std::vector<unsigned char>& file);

}  // namespace cximage
