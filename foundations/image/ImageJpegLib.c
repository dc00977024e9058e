#include "ImageJpegLib.h"

#include <limits.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "jpeglib.h"
/* After jpeglib.h, whose configuration decides which messages exist. */
#include "jerror.h"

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
  s->progress.progress_monitor = CountScans;
  cinfo->progress = &s->progress;
  s->source.pub.init_source = InitSource;
  s->source.pub.fill_input_buffer = FillSource;
  s->source.pub.skip_input_data = SkipSource;
  s->source.pub.resync_to_restart = jpeg_resync_to_restart;
  s->source.pub.term_source = TermSource;
  s->source.pub.next_input_byte = data;
  s->source.pub.bytes_in_buffer = size;
  cinfo->src = &s->source.pub;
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

/* The encoding itself; library errors jump back to JpegLibEncode. */
static int Encode(EncodeState* s, const JpegLibPicture* picture) {
  struct jpeg_compress_struct* cinfo = &s->cinfo;
  int quality, factor;
  size_t i;
  unsigned y;
  jpeg_create_compress(cinfo);
  s->destination.pub.init_destination = StartDestination;
  s->destination.pub.empty_output_buffer = GrowDestination;
  s->destination.pub.term_destination = EndDestination;
  cinfo->dest = &s->destination.pub;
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
  if (picture->exif) {
    jpeg_write_m_header(cinfo, JPEG_APP0 + 1, (unsigned)(sizeof kExifId + picture->exifSize));
    for (i = 0; i < sizeof kExifId; ++i) jpeg_write_m_byte(cinfo, kExifId[i]);
    for (i = 0; i < picture->exifSize; ++i) jpeg_write_m_byte(cinfo, picture->exif[i]);
  }
  if (picture->icc && picture->iccSize > 0)
    jpeg_write_icc_profile(cinfo, picture->icc, (unsigned)picture->iccSize);
  for (i = 0; i < picture->segmentCount; ++i) {
    const JpegLibSegment* segment = &picture->segments[i];
    jpeg_write_marker(cinfo, (int)segment->marker, segment->data, (unsigned)segment->size);
  }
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
  size_t i;
  if (!bytes || !size) return 0;
  *bytes = NULL;
  *size = 0;
  if (!picture || !picture->row || picture->width == 0 || picture->height == 0 ||
      picture->width > JPEG_MAX_DIMENSION || picture->height > JPEG_MAX_DIMENSION)
    return 0;
  /* One APP1 segment holds at most 65533 bytes. */
  if (picture->exif && picture->exifSize > 65533 - sizeof kExifId) return 0;
  if (picture->icc && picture->iccSize > UINT_MAX) return 0;
  for (i = 0; i < picture->segmentCount; ++i)
    if (!picture->segments || picture->segments[i].marker < JPEG_APP0 ||
        picture->segments[i].marker > JPEG_APP0 + 15 || !picture->segments[i].data ||
        picture->segments[i].size > 65533)
      return 0;
  memset(&s, 0, sizeof s);
  InitErrors(&s.error, &s.cinfo.err);
  if (setjmp(s.error.jump) || !Encode(&s, picture)) {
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
