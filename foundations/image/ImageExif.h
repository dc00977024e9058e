// The EXIF block of a JPEG (the TIFF structure of its APP1 "Exif" segment):
// its orientation, its embedded thumbnail, and the copy of it written with
// a picture made from the source. Every read is bounded; a damaged block
// gives the defaults (orientation 1, no thumbnail) or no copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cximage {

// How the stored picture must be turned and mirrored to stand upright (1 to
// 8, as EXIF numbers them: 6 a quarter turn clockwise, 8 anticlockwise, 3 a
// half turn, 2, 4, 5 and 7 with a mirror); 1 when the block has no valid
// value.
unsigned ExifOrientation(const unsigned char* block, std::size_t size);

// Where the embedded JPEG thumbnail lies inside the block; false when there
// is none, or it does not lie inside the block.
bool ExifThumbnail(const unsigned char* block, std::size_t size, std::size_t& offset,
                   std::size_t& length);

// The block for a picture of width x height made from the source's upright
// pixels: orientation 1, the thumbnail and its directory dropped, the pixel
// size fields (ImageWidth, ImageLength, PixelXDimension, PixelYDimension)
// set to the new size where the block has them. Every other byte stays
// where it was, so that maker notes keep their offsets. False when the
// block is not a TIFF structure with a readable first directory.
bool ExifForCopy(const unsigned char* block, std::size_t size, std::uint32_t width,
                 std::uint32_t height, std::vector<unsigned char>& copy);

// The block as ExifForCopy gives it, but with its thumbnail kept and
// replaced by `thumbnail` (a JPEG): its length set to the new one, the
// thumbnail's directory linked as before. Only where the thumbnail's bytes
// come after everything else the block holds (the usual layout); false
// otherwise, when the block has no thumbnail, or when ExifForCopy fails.
bool ExifForCopyWithThumbnail(const unsigned char* block, std::size_t size, std::uint32_t width,
                              std::uint32_t height, const std::vector<unsigned char>& thumbnail,
                              std::vector<unsigned char>& copy);

}  // namespace cximage
