// A JPEG turned a quarter without decoding it: its DCT coefficients moved
// by libjpeg-turbo's lossless transforms, its own orientation and the turn
// made one transform, its metadata carried over. And the quality a JPEG was
// encoded at, read from its quantisation tables, for the rotations that
// cannot be lossless.
#pragma once

#include <cstddef>
#include <vector>

namespace cximage {

// The eight ways a picture is turned and mirrored onto its grid, numbered
// as the library numbers them.
enum class JpegTransform {
  None = 0,
  FlipHorizontal = 1,  // left and right swapped
  FlipVertical = 2,    // top and bottom swapped
  Transpose = 3,       // across the top-left to bottom-right diagonal
  Transverse = 4,      // across the top-right to bottom-left diagonal
  Rotate90 = 5,        // a quarter turn clockwise
  Rotate180 = 6,
  Rotate270 = 7,  // a quarter turn anticlockwise
};

// The one transform that first stands a picture stored with that EXIF
// orientation (1 to 8; any other value counts as 1) upright, then turns it
// by quarterTurns quarter turns clockwise (negative: anticlockwise).
JpegTransform OrientedTurn(unsigned orientation, int quarterTurns);

// Whether the transform swaps the width and the height.
bool SwapsSides(JpegTransform transform);

enum class JpegTurnResult {
  Done,     // `file` holds the turned JPEG
  Partial,  // the picture's edge blocks cannot move whole: nothing done
  Failed,   // not a whole JPEG, one above the pixel limit, or memory ran out
};

// The JPEG upright (its EXIF orientation applied) and turned by
// quarterTurns quarter turns clockwise, its coefficients moved, never
// decoded: a sequential JPEG with optimised Huffman tables, the source's
// quantisation tables and sampling. It keeps the EXIF block (orientation
// 1, the new pixel size: ExifForCopy) with its thumbnail turned the same
// way (moved too, or, where its own edge blocks cannot move, encoded
// again at its quality; dropped where the block cannot take it back:
// ExifForCopyWithThumbnail), the ICC profile and the segments
// ReadJpegKeptSegments keeps; a file without EXIF keeps its JFIF header.
// Partial when an edge of the picture that the transform moves inside
// ends in a partial block (a side not a multiple of the block or chroma
// block size there).
JpegTurnResult TurnJpeg(const unsigned char* data, std::size_t size, int quarterTurns,
                        std::vector<unsigned char>& file);

// The quality (1 to 100) whose scaled standard luminance table comes
// nearest the file's first quantisation table, as libjpeg scales it; 0
// when the file has no readable table.
int EstimateJpegQuality(const unsigned char* data, std::size_t size);

}  // namespace cximage
