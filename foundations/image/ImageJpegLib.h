/* The calls into libjpeg-turbo, behind plain C functions.
 *
 * libjpeg reports errors by calling a function that must not return; ours
 * jumps back (longjmp) into the function of this unit that made the call.
 * These functions are C, so no frame with a destructor ever lies between
 * the jump and its target; the callbacks they take are called and return
 * before any further library call, never while a jump can happen.
 * Nothing here prints or exits: every failure is a 0 result. */
#ifndef IMAGE_JPEG_LIB_H
#define IMAGE_JPEG_LIB_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the frame header says, given to the allocator before any pixel
 * memory exists. */
typedef struct JpegLibFrame {
  unsigned sourceWidth, sourceHeight; /* the whole picture */
  unsigned width, height;             /* at the scale asked for */
  int components;                     /* 1 grey, 3 colour, 4 CMYK */
} JpegLibFrame;

/* Where the decoded rows go, in order from the top. `start` is told the
 * frame before any pixel memory exists and returns 0 to stop. Then, until
 * every row is out, `room` writes into rows[0..n-1] where the next n rows
 * go (1 <= n <= most) and returns n, or 0 to stop; each row has room for
 * width blue, green, red triples; `done` is told that the first `count`
 * of them are written and returns 0 to stop. The callbacks never see a
 * row twice. */
typedef struct JpegLibOutput {
  int (*start)(void* context, const JpegLibFrame* frame);
  unsigned (*room)(void* context, unsigned char** rows, unsigned most);
  int (*done)(void* context, unsigned count);
  void* context;
} JpegLibOutput;

/* Decodes a whole JPEG at 1/denominator of its size (1, 2, 4 or 8) into
 * blue, green, red rows. Grey pictures come out grey in the three
 * channels, CMYK ones (Adobe's inverted form when the file carries
 * Adobe's marker) converted to colour. Corrupt data (a premature end, a
 * bad code, too many scans) fails the decoding; data that end where their
 * end-of-image marker should follow are whole. 1 on success. */
int JpegLibDecode(const unsigned char* data, size_t size, unsigned denominator,
                  const JpegLibOutput* output);

/* Gives row y (0 to height-1, in order) as width blue, green, red triples;
 * the row stays valid until the next call. */
typedef const unsigned char* (*JpegLibRow)(void* context, unsigned y);

/* A header segment written as it is: an APPn marker and its payload (at
 * most 65533 bytes). */
typedef struct JpegLibSegment {
  unsigned marker;
  const unsigned char* data;
  size_t size;
} JpegLibSegment;

typedef struct JpegLibPicture {
  unsigned width, height;
  int quality; /* 1 to 100; 4:2:0 chroma below 90, 4:4:4 from 90 */
  JpegLibRow row;
  void* context;
  const unsigned char* exif; /* a TIFF block written as the APP1 "Exif" segment, or null */
  size_t exifSize;
  const unsigned char* icc; /* an ICC profile written as APP2 segments, or null */
  size_t iccSize;
  const JpegLibSegment* segments; /* written after those, in order */
  size_t segmentCount;
} JpegLibPicture;

/* Encodes a baseline JPEG with optimised Huffman tables. On success (1),
 * *bytes holds *size bytes allocated here; free them with JpegLibFree. */
int JpegLibEncode(const JpegLibPicture* picture, unsigned char** bytes, size_t* size);
void JpegLibFree(unsigned char* bytes);

/* The markers a transformed file is written with, as JpegLibPicture has
 * them: EXIF, ICC profile, then the other segments in order. */
typedef struct JpegLibMarkers {
  const unsigned char* exif;
  size_t exifSize;
  const unsigned char* icc;
  size_t iccSize;
  const JpegLibSegment* segments;
  size_t segmentCount;
} JpegLibMarkers;

/* The lossless transforms, numbered as libjpeg's transupp numbers them:
 * none, mirrored left to right, top to bottom, transposed (across the
 * top-left to bottom-right diagonal), transversed (across the other one),
 * a quarter turn clockwise, a half turn, a quarter turn anticlockwise. */
enum {
  JPEGLIB_TRANSFORM_NONE = 0,
  JPEGLIB_TRANSFORM_FLIP_H = 1,
  JPEGLIB_TRANSFORM_FLIP_V = 2,
  JPEGLIB_TRANSFORM_TRANSPOSE = 3,
  JPEGLIB_TRANSFORM_TRANSVERSE = 4,
  JPEGLIB_TRANSFORM_ROT_90 = 5,
  JPEGLIB_TRANSFORM_ROT_180 = 6,
  JPEGLIB_TRANSFORM_ROT_270 = 7
};

/* Whether the transform moves every block of a picture of that frame
 * whole: false when an edge it moves to the inside holds a partial MCU. */
#define JPEGLIB_TRANSFORM_PARTIAL (-1)

/* Transforms a JPEG's DCT coefficients (never decoding them) into a new
 * sequential JPEG with optimised Huffman tables and the markers given
 * (none of the source's is copied; JFIF only when the source has it and no
 * EXIF is given). 1 on success, with *bytes as JpegLibEncode gives them;
 * JPEGLIB_TRANSFORM_PARTIAL when the picture's edge blocks cannot be moved
 * whole, nothing done; 0 for damaged data and when memory runs out. */
int JpegLibTransform(const unsigned char* data, size_t size, int transform,
                     const JpegLibMarkers* markers, unsigned char** bytes, size_t* outSize);

#ifdef __cplusplus
}
#endif

#endif
