#include "ImageJpegLib.h"

#include <limits.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "jpeglib.h"
/* After jpeglib.h, whose configuration decides which messages exist. */
#include "jerror.h"
#include "transupp.h"

/* A progressive file may hold any number of scans, each one a pass over
 * the whole picture; real encoders write about ten. */
#define MAX_SCANS 500

typedef struct ErrorManager {
  struct jpeg_error_mgr pub;
  jmp_buf jump;
} ErrorManager;

static void JumpBack(j_common_ptr cinfo) { longjmp(((ErrorManager*)cinfo->err)->jump, 1); }

/* Warnings about the picture's data (it ends early, a code is wrong) mean
 * pixels are missing or made up: the file is damaged. Other warnings
 * (an unknown JFIF revision, bytes before a marker) leave the picture
 * whole. Nothing is ever printed. */
static void OnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  switch (cinfo->err->msg_code) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_TOO_MUCH_DATA:
      JumpBack(cinfo);
      break;
    default:
      cinfo->err->num_warnings++;
      break;
  }
}

static void PrintNothing(j_common_ptr cinfo) { (void)cinfo; }

static void InitErrors(ErrorManager* error, struct jpeg_error_mgr** slot) {
  *slot = jpeg_std_error(&error->pub);
  error->pub.error_exit = JumpBack;
  error->pub.emit_message = OnMessage;
  error->pub.output_message = PrintNothing;
}

static void CountScans(j_common_ptr cinfo) {
  if (cinfo->is_decompressor && ((j_decompress_ptr)cinfo)->input_scan_number > MAX_SCANS)
    JumpBack(cinfo);
}

/* CMYK as light values (255: no ink) when `inverted`, as ink otherwise. */
static void CmykToBgr(const JSAMPLE* in, unsigned char* out, JDIMENSION width, int inverted) {
  JDIMENSION x;
  for (x = 0; x < width; ++x) {
    unsigned c = in[4 * x], m = in[4 * x + 1], y = in[4 * x + 2], k = in[4 * x + 3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    out[3 * x + 0] = (unsigned char)((y * k + 127) / 255);
    out[3 * x + 1] = (unsigned char)((m * k + 127) / 255);
    out[3 * x + 2] = (unsigned char)((c * k + 127) / 255);
  }
}

/* The file's bytes in one buffer. When they run out the decoder is given
 * the end-of-image marker, once without a word: a file that lacks only
 * that marker reads as the whole file it is, while one cut inside its
 * scans still runs out of data before the marker (JWRN_HIT_MARKER). Asked
 * for more after that, as libjpeg's own memory source, it warns that the
 * file ended (JWRN_JPEG_EOF). */
typedef struct Source {
  struct jpeg_source_mgr pub;
  int ended;
} Source;

static const JOCTET kEndOfImage[2] = {0xFF, (JOCTET)JPEG_EOI};

static void InitSource(j_decompress_ptr cinfo) { (void)cinfo; }

static boolean FillSource(j_decompress_ptr cinfo) {
  Source* source = (Source*)cinfo->src;
  if (source->ended) WARNMS(cinfo, JWRN_JPEG_EOF);
  source->ended = 1;
  source->pub.next_input_byte = kEndOfImage;
  source->pub.bytes_in_buffer = sizeof kEndOfImage;
  return TRUE;
}

static void SkipSource(j_decompress_ptr cinfo, long count) {
  Source* source = (Source*)cinfo->src;
  if (count <= 0) return;
  while ((size_t)count > source->pub.bytes_in_buffer) {
    count -= (long)source->pub.bytes_in_buffer;
    FillSource(cinfo);
  }
  source->pub.next_input_byte += count;
  source->pub.bytes_in_buffer -= (size_t)count;
}

static void TermSource(j_decompress_ptr cinfo) { (void)cinfo; }

/* Reads the file's bytes, its scans counted. */
static void StartSource(j_decompress_ptr cinfo, struct jpeg_progress_mgr* progress, Source* source,
                        const unsigned char* data, size_t size) {
  progress->progress_monitor = CountScans;
  cinfo->progress = progress;
  source->pub.init_source = InitSource;
  source->pub.fill_input_buffer = FillSource;
  source->pub.skip_input_data = SkipSource;
  source->pub.resync_to_restart = jpeg_resync_to_restart;
  source->pub.term_source = TermSource;
  source->pub.next_input_byte = data;
  source->pub.bytes_in_buffer = size;
  cinfo->src = &source->pub;
}

typedef struct DecodeState {
  struct jpeg_decompress_struct cinfo;
  ErrorManager error;
  struct jpeg_progress_mgr progress;
  Source source;
} DecodeState;

/* Rows asked of the library at once (it gives at most one row group, two
 * rows for most colour files, per call). */
#define BAND_ROWS 16

/* The decoding itself; library errors jump back to JpegLibDecode. */
static int Decode(DecodeState* s, const unsigned char* data, size_t size, unsigned denominator,
                  const JpegLibOutput* output) {
  struct jpeg_decompress_struct* cinfo = &s->cinfo;
  JpegLibFrame frame;
  JSAMPROW rows[BAND_ROWS];
  JSAMPARRAY cmyk = NULL;
  int convertCmyk;
  jpeg_create_decompress(cinfo);
  StartSource(cinfo, &s->progress, &s->source, data, size);
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return 0;
  switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
      cinfo->out_color_space = JCS_EXT_BGR;
      convertCmyk = 0;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo->out_color_space = JCS_CMYK;
      convertCmyk = 1;
      break;
    default:
      return 0;
  }
  cinfo->scale_num = 1;
  cinfo->scale_denom = denominator;
  jpeg_calc_output_dimensions(cinfo);
  frame.sourceWidth = cinfo->image_width;
  frame.sourceHeight = cinfo->image_height;
  frame.width = cinfo->output_width;
  frame.height = cinfo->output_height;
  frame.components = cinfo->num_components;
  /* Before the library allocates anything for the picture itself. */
  if (!output->start(output->context, &frame)) return 0;
  jpeg_start_decompress(cinfo);
  if (convertCmyk)
    cmyk = (*cinfo->mem->alloc_sarray)((j_common_ptr)cinfo, JPOOL_IMAGE, cinfo->output_width * 4,
                                       BAND_ROWS);
  while (cinfo->output_scanline < cinfo->output_height) {
    const unsigned left = cinfo->output_height - cinfo->output_scanline;
    unsigned n = output->room(output->context, rows, left < BAND_ROWS ? left : BAND_ROWS), got, i;
    if (n == 0 || n > BAND_ROWS) return 0;
    got = jpeg_read_scanlines(cinfo, convertCmyk ? cmyk : rows, n);
    if (got == 0) return 0;
    if (convertCmyk)
      for (i = 0; i < got; ++i)
        CmykToBgr(cmyk[i], rows[i], cinfo->output_width, cinfo->saw_Adobe_marker);
    if (!output->done(output->context, got)) return 0;
  }
  jpeg_finish_decompress(cinfo);
  return 1;
}

int JpegLibDecode(const unsigned char* data, size_t size, unsigned denominator,
                  const JpegLibOutput* output) {
  DecodeState s;
  int ok;
  if (!data || size == 0 || size > (size_t)ULONG_MAX || !output || !output->start ||
      !output->room || !output->done)
    return 0;
  if (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8) return 0;
  memset(&s, 0, sizeof s);
  InitErrors(&s.error, &s.cinfo.err);
  if (setjmp(s.error.jump)) {
    jpeg_destroy_decompress(&s.cinfo);
    return 0;
  }
  ok = Decode(&s, data, size, denominator, output);
  jpeg_destroy_decompress(&s.cinfo);
  return ok;
}

/* The compressed bytes, in a buffer that doubles when full. */
typedef struct Destination {
  struct jpeg_destination_mgr pub;
  unsigned char* buffer;
  size_t capacity;
} Destination;

static void StartDestination(j_compress_ptr cinfo) {
  Destination* d = (Destination*)cinfo->dest;
  d->capacity = 65536;
  d->buffer = (unsigned char*)malloc(d->capacity);
  if (!d->buffer) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = d->capacity;
}

static boolean GrowDestination(j_compress_ptr cinfo) {
  Destination* d = (Destination*)cinfo->dest;
  unsigned char* grown = (unsigned char*)realloc(d->buffer, d->capacity * 2);
  if (!grown) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  d->buffer = grown;
  d->pub.next_output_byte = grown + d->capacity;
  d->pub.free_in_buffer = d->capacity;
  d->capacity *= 2;
  return TRUE;
}

static void EndDestination(j_compress_ptr cinfo) { (void)cinfo; }

typedef struct EncodeState {
  struct jpeg_compress_struct cinfo;
  ErrorManager error;
  Destination destination;
} EncodeState;

static const JOCTET kExifId[6] = {'E', 'x', 'i', 'f', 0, 0};

static void SetDestination(j_compress_ptr cinfo, Destination* destination) {
  destination->pub.init_destination = StartDestination;
  destination->pub.empty_output_buffer = GrowDestination;
  destination->pub.term_destination = EndDestination;
  cinfo->dest = &destination->pub;
}

/* Whether every marker fits in its segments. */
static int ValidMarkers(const JpegLibMarkers* markers) {
  size_t i;
  /* One APP1 segment holds at most 65533 bytes. */
  if (markers->exif && markers->exifSize > 65533 - sizeof kExifId) return 0;
  if (markers->icc && markers->iccSize > UINT_MAX) return 0;
  for (i = 0; i < markers->segmentCount; ++i)
    if (!markers->segments || markers->segments[i].marker < JPEG_APP0 ||
        markers->segments[i].marker > JPEG_APP0 + 15 || !markers->segments[i].data ||
        markers->segments[i].size > 65533)
      return 0;
  return 1;
}

/* Right after the frame's start: EXIF first, as EXIF wants. */
static void WriteMarkers(j_compress_ptr cinfo, const JpegLibMarkers* markers) {
  size_t i;
  if (markers->exif) {
    jpeg_write_m_header(cinfo, JPEG_APP0 + 1, (unsigned)(sizeof kExifId + markers->exifSize));
    for (i = 0; i < sizeof kExifId; ++i) jpeg_write_m_byte(cinfo, kExifId[i]);
    for (i = 0; i < markers->exifSize; ++i) jpeg_write_m_byte(cinfo, markers->exif[i]);
  }
  if (markers->icc && markers->iccSize > 0)
    jpeg_write_icc_profile(cinfo, markers->icc, (unsigned)markers->iccSize);
  for (i = 0; i < markers->segmentCount; ++i) {
    const JpegLibSegment* segment = &markers->segments[i];
    jpeg_write_marker(cinfo, (int)segment->marker, segment->data, (unsigned)segment->size);
  }
}

/* The encoding itself; library errors jump back to JpegLibEncode. */
static int Encode(EncodeState* s, const JpegLibPicture* picture, const JpegLibMarkers* markers) {
  struct jpeg_compress_struct* cinfo = &s->cinfo;
  int quality, factor;
  unsigned y;
  jpeg_create_compress(cinfo);
  SetDestination(cinfo, &s->destination);
  cinfo->image_width = picture->width;
  cinfo->image_height = picture->height;
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(cinfo);
  quality = picture->quality < 1 ? 1 : (picture->quality > 100 ? 100 : picture->quality);
  jpeg_set_quality(cinfo, quality, TRUE);
  cinfo->optimize_coding = TRUE;
  factor = quality < 90 ? 2 : 1;
  cinfo->comp_info[0].h_samp_factor = factor;
  cinfo->comp_info[0].v_samp_factor = factor;
  /* EXIF wants its segment right after the start of the file. */
  if (picture->exif) cinfo->write_JFIF_header = FALSE;
  jpeg_start_compress(cinfo, TRUE);
  WriteMarkers(cinfo, markers);
  for (y = 0; y < picture->height; ++y) {
    JSAMPROW row = (JSAMPROW)picture->row(picture->context, y);
    if (!row) return 0;
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return 1;
}

int JpegLibEncode(const JpegLibPicture* picture, unsigned char** bytes, size_t* size) {
  EncodeState s;
  JpegLibMarkers markers;
  if (!bytes || !size) return 0;
  *bytes = NULL;
  *size = 0;
  if (!picture || !picture->row || picture->width == 0 || picture->height == 0 ||
      picture->width > JPEG_MAX_DIMENSION || picture->height > JPEG_MAX_DIMENSION)
    return 0;
  markers.exif = picture->exif;
  markers.exifSize = picture->exifSize;
  markers.icc = picture->icc;
  markers.iccSize = picture->iccSize;
  markers.segments = picture->segments;
  markers.segmentCount = picture->segmentCount;
  if (!ValidMarkers(&markers)) return 0;
  memset(&s, 0, sizeof s);
  InitErrors(&s.error, &s.cinfo.err);
  if (setjmp(s.error.jump) || !Encode(&s, picture, &markers)) {
    jpeg_destroy_compress(&s.cinfo);
    free(s.destination.buffer);
    return 0;
  }
  *bytes = s.destination.buffer;
  *size = s.destination.capacity - s.destination.pub.free_in_buffer;
  jpeg_destroy_compress(&s.cinfo);
  return 1;
}

void JpegLibFree(unsigned char* bytes) { free(bytes); }

typedef struct TransformState {
  struct jpeg_decompress_struct source;
  struct jpeg_compress_struct target;
  ErrorManager error; /* both sides': either one's error jumps back */
  struct jpeg_progress_mgr progress;
  Source input;
  Destination destination;
  int targetMade;
} TransformState;

/* The transform itself; library errors of either side jump back to
 * JpegLibTransform. */
static int Transform(TransformState* s, const unsigned char* data, size_t size, int transform,
                     const JpegLibMarkers* markers) {
  jpeg_transform_info info;
  jvirt_barray_ptr *coefficients, *targetCoefficients;
  jpeg_create_decompress(&s->source);
  StartSource(&s->source, &s->progress, &s->input, data, size);
  if (jpeg_read_header(&s->source, TRUE) != JPEG_HEADER_OK) return 0;
  memset(&info, 0, sizeof info);
  info.transform = (JXFORM_CODE)transform;
  info.perfect = TRUE;
  /* Refused when a partial block would have to move inside. */
  if (!jtransform_request_workspace(&s->source, &info)) return JPEGLIB_TRANSFORM_PARTIAL;
  coefficients = jpeg_read_coefficients(&s->source);
  jpeg_create_compress(&s->target);
  s->targetMade = 1;
  jpeg_copy_critical_parameters(&s->source, &s->target);
  targetCoefficients = jtransform_adjust_parameters(&s->source, &s->target, coefficients, &info);
  s->target.optimize_coding = TRUE;
  if (markers->exif) s->target.write_JFIF_header = FALSE;
  /* CMYK without Adobe's marker holds ink values, with it light values:
   * the marker says which, so it stays as the source has it. */
  if (s->source.jpeg_color_space == JCS_CMYK && !s->source.saw_Adobe_marker)
    s->target.write_Adobe_marker = FALSE;
  SetDestination(&s->target, &s->destination);
  jpeg_write_coefficients(&s->target, targetCoefficients);
  WriteMarkers(&s->target, markers);
  jtransform_execute_transform(&s->source, &s->target, coefficients, &info);
  jpeg_finish_compress(&s->target);
  jpeg_finish_decompress(&s->source);
  return 1;
}

int JpegLibTransform(const unsigned char* data, size_t size, int transform,
                     const JpegLibMarkers* markers, unsigned char** bytes, size_t* outSize) {
  TransformState* s;
  int result;
  if (!bytes || !outSize) return 0;
  *bytes = NULL;
  *outSize = 0;
  if (!data || size == 0 || size > (size_t)ULONG_MAX || !markers || !ValidMarkers(markers) ||
      transform < JPEGLIB_TRANSFORM_NONE || transform > JPEGLIB_TRANSFORM_ROT_270)
    return 0;
  /* Two library objects: kept off the stack. */
  s = (TransformState*)calloc(1, sizeof *s);
  if (!s) return 0;
  InitErrors(&s->error, &s->source.err);
  s->target.err = &s->error.pub;
  result = setjmp(s->error.jump) ? 0 : Transform(s, data, size, transform, markers);
  if (s->targetMade) jpeg_destroy_compress(&s->target);
  jpeg_destroy_decompress(&s->source);
  if (result == 1) {
    *bytes = s->destination.buffer;
    *outSize = s->destination.capacity - s->destination.pub.free_in_buffer;
  } else {
    free(s->destination.buffer);
  }
  free(s);
  return result;
}
