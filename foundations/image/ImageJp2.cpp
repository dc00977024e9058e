#include "ImageJp2.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "ImageFormat.h"

namespace cximage {

namespace {

const unsigned char kJp2Signature[] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10};

// The most components (and palette columns) a picture may have: grey,
// grey and alpha, colour, colour and alpha. OpenJPEG allocates every
// component at its full size from the header alone.
const unsigned kMaxComponents = 4;
const unsigned kMaxPrecision = 16;
// A lossy picture is written at this fidelity (peak signal to noise ratio,
// dB): fine detail kept, a file about a tenth of the raw pixels.
const float kLossyFidelity = 45.0f;

// What a code stream's main header says, checked before OpenJPEG sees it.
struct CodeStream {
  std::size_t offset = 0;
  std::size_t size = 0;
  std::uint32_t width = 0;  // on the grid of the finest component
  std::uint32_t height = 0;
  unsigned levels = 0;  // the fewest wavelet decompositions of any component
  bool reversible = false;
};

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// The code stream of `size` bytes at `at`: its size marker segment within
// the limits, its coding style, and its end marker (a truncated stream is
// refused).
bool ReadCodeStream(const Bytes& b, std::size_t at, std::size_t size, CodeStream& cs) {
  if (!b.Has(at, size) || size < 4 + 41 || b.Be16(at) != 0xFF4F || b.Be16(at + 2) != 0xFF51 ||
      b.Be16(at + size - 2) != 0xFFD9)
    return false;
  const Bytes s(b.At(at), size);
  const std::size_t siz = 4;
  const std::uint32_t lsiz = s.Be16(siz);
  const std::uint32_t x1 = s.Be32(siz + 4), y1 = s.Be32(siz + 8);
  const std::uint32_t x0 = s.Be32(siz + 12), y0 = s.Be32(siz + 16);
  const std::uint32_t tw = s.Be32(siz + 20), th = s.Be32(siz + 24);
  const std::uint32_t tx0 = s.Be32(siz + 28), ty0 = s.Be32(siz + 32);
  const unsigned count = s.Be16(siz + 36);
  if (count < 1 || count > kMaxComponents || lsiz != 38 + 3 * count || !s.Has(siz, lsiz) ||
      x1 <= x0 || y1 <= y0 || !tw || !th || tx0 > x0 || ty0 > y0 || std::uint64_t(tx0) + tw <= x0 ||
      std::uint64_t(ty0) + th <= y0 || CeilDiv(x1 - tx0, tw) * CeilDiv(y1 - ty0, th) > 65535)
    return false;
  unsigned dx = 255, dy = 255;
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t c = siz + 38 + 3 * i;
    if ((s.U8(c) & 0x7F) + 1u > kMaxPrecision || !s.U8(c + 1) || !s.U8(c + 2)) return false;
    dx = std::min(dx, s.U8(c + 1));
    dy = std::min(dy, s.U8(c + 2));
  }
  const std::uint64_t width = CeilDiv(x1, dx) - CeilDiv(x0, dx);
  const std::uint64_t height = CeilDiv(y1, dy) - CeilDiv(y0, dy);
  if (!WithinPixelLimit(width, height)) return false;
  // The main header's segments up to the first tile: the coding style.
  bool cod = false;
  unsigned levels = 33;
  for (std::size_t m = siz + lsiz;;) {
    if (!s.Has(m, 4) || s.U8(m) != 0xFF) return false;
    const unsigned marker = s.U8(m + 1);
    if (marker == 0x90) break;  // start of tile
    const std::uint32_t length = s.Be16(m + 2);
    if (length < 2 || !s.Has(m + 2, length)) return false;
    const std::size_t p = m + 4;
    if (marker == 0x52 && length >= 12) {  // coding style default
      cod = true;
      levels = std::min(levels, s.U8(p + 5));
      cs.reversible = s.U8(p + 9) == 1;
    } else if (marker == 0x53) {  // coding style of one component
      const std::size_t q = p + (count < 257 ? 1 : 2) + 1;
      if (s.Has(q, 1) && q < m + 2 + length) levels = std::min(levels, s.U8(q));
    }
    m += 2 + length;
  }
  if (!cod || levels > 32) return false;
  cs.offset = at;
  cs.size = size;
  cs.width = static_cast<std::uint32_t>(width);
  cs.height = static_cast<std::uint32_t>(height);
  cs.levels = levels;
  return true;
}

// The boxes of a JP2 file from `at` to `end`: each wholly inside; the
// header box's image header and palette within the limits; the code
// stream box read as a code stream.
bool ReadBoxes(const Bytes& b, std::uint64_t at, std::uint64_t end, CodeStream& cs, bool& found) {
  while (at < end) {
    if (at + 8 > end) return false;
    std::uint64_t length = b.Be32(static_cast<std::size_t>(at));
    const std::size_t type = static_cast<std::size_t>(at) + 4;
    std::uint64_t header = 8;
    if (length == 1) {
      if (at + 16 > end) return false;
      length = (std::uint64_t(b.Be32(type + 4)) << 32) | b.Be32(type + 8);
      header = 16;
    } else if (length == 0) {
      length = end - at;
    }
    if (length < header || length > end - at) return false;
    const std::uint64_t body = at + header, bodyEnd = at + length;
    if (b.Equals(type, "jp2h", 4)) {
      if (!ReadBoxes(b, body, bodyEnd, cs, found)) return false;
    } else if (b.Equals(type, "ihdr", 4)) {
      if (length < header + 14 ||
          !WithinPixelLimit(b.Be32(static_cast<std::size_t>(body) + 4),
                            b.Be32(static_cast<std::size_t>(body))) ||
          b.Be16(static_cast<std::size_t>(body) + 8) > kMaxComponents)
        return false;
    } else if (b.Equals(type, "pclr", 4)) {
      if (length < header + 3 || b.U8(static_cast<std::size_t>(body) + 2) > kMaxComponents)
        return false;
    } else if (b.Equals(type, "jp2c", 4) && !found) {
      if (!ReadCodeStream(b, static_cast<std::size_t>(body),
                          static_cast<std::size_t>(length - header), cs))
        return false;
      found = true;
    }
    at = bodyEnd;
  }
  return true;
}

bool IsJp2(const Bytes& b) { return b.Equals(0, reinterpret_cast<const char*>(kJp2Signature), 12); }

bool ReadHeader(const Bytes& b, CodeStream& cs) {
  if (!IsJp2(b)) return ReadCodeStream(b, 0, b.Size(), cs);
  bool found = false;
  return ReadBoxes(b, 0, b.Size(), cs, found) && found;
}

bool ProbeJp2(const Bytes& b, ProbeResult& result) {
  CodeStream cs;
  if (!IsJp2(b) || !ReadHeader(b, cs)) return false;
  result.width = cs.width;
  result.height = cs.height;
  return true;
}

bool ProbeJpc(const Bytes& b, ProbeResult& result) {
  CodeStream cs;
  if (IsJp2(b) || !ReadHeader(b, cs)) return false;
  result.width = cs.width;
  result.height = cs.height;
  return true;
}

// OpenJPEG reports through these; nothing reaches the console.
void Quiet(const char*, void*) {}

void Silence(opj_codec_t* codec) {
  opj_set_info_handler(codec, Quiet, nullptr);
  opj_set_warning_handler(codec, Quiet, nullptr);
  opj_set_error_handler(codec, Quiet, nullptr);
}

// The file's bytes as OpenJPEG's input stream.
struct Reader {
  const unsigned char* data;
  std::size_t size;
  std::size_t at;
};

OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T count, void* user) {
  Reader& r = *static_cast<Reader*>(user);
  if (r.at >= r.size) return static_cast<OPJ_SIZE_T>(-1);
  const std::size_t n = std::min<std::size_t>(count, r.size - r.at);
  std::memcpy(buffer, r.data + r.at, n);
  r.at += n;
  return n;
}

OPJ_OFF_T Skip(OPJ_OFF_T count, void* user) {
  Reader& r = *static_cast<Reader*>(user);
  if (count < 0) return -1;
  const std::size_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), r.size - r.at);
  r.at += n;
  return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL Seek(OPJ_OFF_T offset, void* user) {
  Reader& r = *static_cast<Reader*>(user);
  if (offset < 0 || static_cast<std::uint64_t>(offset) > r.size) return OPJ_FALSE;
  r.at = static_cast<std::size_t>(offset);
  return OPJ_TRUE;
}

// A codec, its stream and the picture it reads or writes, released
// together.
struct Codec {
  opj_codec_t* codec = nullptr;
  opj_stream_t* stream = nullptr;
  opj_image_t* image = nullptr;
  Codec() = default;
  Codec(const Codec&) = delete;
  Codec& operator=(const Codec&) = delete;
  ~Codec() {
    if (image) opj_image_destroy(image);
    if (stream) opj_stream_destroy(stream);
    if (codec) opj_destroy_codec(codec);
  }
};

// Decodes with 2^reduce fewer pixels a side.
bool RunDecoder(const unsigned char* data, std::size_t size, unsigned reduce, Codec& d) {
  Reader reader = {data, size, 0};
  d.codec = opj_create_decompress(IsJp2(Bytes(data, size)) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  d.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  if (!d.codec || !d.stream) return false;
  Silence(d.codec);
  opj_stream_set_read_function(d.stream, Read);
  opj_stream_set_skip_function(d.stream, Skip);
  opj_stream_set_seek_function(d.stream, Seek);
  opj_stream_set_user_data(d.stream, &reader, nullptr);
  opj_stream_set_user_data_length(d.stream, size);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(d.codec, &parameters) || !opj_read_header(d.stream, d.codec, &d.image) ||
      !d.image || d.image->numcomps < 1 || d.image->numcomps > kMaxComponents)
    return false;
  if (reduce && !opj_set_decoded_resolution_factor(d.codec, reduce)) return false;
  return opj_decode(d.codec, d.stream, d.image) && opj_end_decompress(d.codec, d.stream);
}

// A component's samples as 8-bit values.
struct Channel {
  const opj_image_comp_t* comp;
  int offset;
  int shift;
  std::uint32_t scale;  // for precisions under 8: 255 / (2^prec - 1), in 1/256
  unsigned char At(std::uint32_t x, std::uint32_t y) const {
    int v = comp->data[std::size_t(std::min(y, comp->h - 1)) * comp->w + std::min(x, comp->w - 1)] +
            offset;
    v = shift >= 0 ? v >> shift
                   : static_cast<int>((static_cast<std::uint32_t>(std::max(v, 0)) * scale) >> 8);
    return static_cast<unsigned char>(std::clamp(v, 0, 255));
  }
};

unsigned char Clamp(double v) {
  return static_cast<unsigned char>(std::clamp(v + 0.5, 0.0, 255.0));
}

// The decoded picture in Pixels' order: grey, colour (sYCC turned to RGB,
// CMYK to RGB), with alpha where the picture has it.
bool ToPixels(const opj_image_t& image, Pixels& pixels, bool& grey) {
  const unsigned n = image.numcomps;
  unsigned finest = 0;
  for (unsigned i = 0; i < n; ++i) {
    const opj_image_comp_t& c = image.comps[i];
    if (!c.data || !c.w || !c.h || !c.dx || !c.dy || c.prec < 1 || c.prec > kMaxPrecision)
      return false;
    if (c.dx * c.dy < image.comps[finest].dx * image.comps[finest].dy) finest = i;
  }
  const opj_image_comp_t& base = image.comps[finest];
  Channel channels[kMaxComponents];
  for (unsigned i = 0; i < n; ++i) {
    const opj_image_comp_t& c = image.comps[i];
    const int prec = static_cast<int>(c.prec);
    channels[i] = {&c, c.sgnd ? 1 << (prec - 1) : 0, prec >= 8 ? prec - 8 : -1,
                   prec >= 8 ? 256u : 255u * 256u / ((1u << prec) - 1u)};
  }
  const bool cmyk = image.color_space == OPJ_CLRSPC_CMYK && n == 4;
  grey = n <= 2;
  const bool alpha = !cmyk && (n == 2 || n == 4);
  bool ycc = image.color_space == OPJ_CLRSPC_SYCC;
  if (n >= 3 && image.color_space != OPJ_CLRSPC_SRGB && image.comps[1].dx > base.dx) ycc = true;
  if (!pixels.Allocate(base.w, base.h, alpha ? 4 : 3)) return false;
  for (std::uint32_t y = 0; y < base.h; ++y) {
    unsigned char* row = pixels.Row(y);
    for (std::uint32_t x = 0; x < base.w; ++x, row += pixels.Channels()) {
      // The position on each component's own grid.
      unsigned char v[kMaxComponents];
      for (unsigned i = 0; i < n; ++i)
        v[i] = channels[i].At(x * base.dx / image.comps[i].dx, y * base.dy / image.comps[i].dy);
      if (grey) {
        row[0] = row[1] = row[2] = v[0];
      } else if (cmyk) {
        const unsigned k = 255u - v[3];
        row[0] = static_cast<unsigned char>((255u - v[2]) * k / 255u);
        row[1] = static_cast<unsigned char>((255u - v[1]) * k / 255u);
        row[2] = static_cast<unsigned char>((255u - v[0]) * k / 255u);
      } else if (ycc) {
        const double cb = v[1] - 128.0, cr = v[2] - 128.0;
        row[0] = Clamp(v[0] + 1.772 * cb);
        row[1] = Clamp(v[0] - 0.344136 * cb - 0.714136 * cr);
        row[2] = Clamp(v[0] + 1.402 * cr);
      } else {
        row[0] = v[2];
        row[1] = v[1];
        row[2] = v[0];
      }
      if (alpha) row[3] = v[n - 1];
    }
  }
  return true;
}

// The reduction (a power of two, at most the stream's decompositions) that
// still covers the box.
unsigned Reduction(const CodeStream& cs, std::uint32_t maxWidth, std::uint32_t maxHeight) {
  unsigned r = 0;
  while (r < cs.levels && r < 16 && CeilDiv(cs.width, 2ull << r) >= maxWidth &&
         CeilDiv(cs.height, 2ull << r) >= maxHeight)
    ++r;
  return r;
}

bool DecodeAt(const unsigned char* data, std::size_t size, unsigned reduce,
              DecodedPicture& picture) {
  CodeStream cs;
  if (!ReadHeader(Bytes(data, size), cs)) return false;
  Codec d;
  bool grey = false;
  if (!RunDecoder(data, size, reduce, d) || !ToPixels(*d.image, picture.pixels, grey)) return false;
  picture.bpp = picture.pixels.Channels() == 4 ? 32 : (grey ? 8 : 24);
  picture.lossless = cs.reversible;
  // A CIELab picture's parameters come in the same buffer, with no length.
  if (d.image->icc_profile_buf && d.image->icc_profile_len >= 128 &&
      std::memcmp(d.image->icc_profile_buf + 16, "RGB ", 4) == 0)
    picture.metadata.icc.assign(d.image->icc_profile_buf,
                                d.image->icc_profile_buf + d.image->icc_profile_len);
  return true;
}

bool Decode(const unsigned char* data, std::size_t size, DecodedPicture& picture) {
  return DecodeAt(data, size, 0, picture);
}

bool DecodeReduced(const unsigned char* data, std::size_t size, std::uint32_t maxWidth,
                   std::uint32_t maxHeight, DecodedPicture& picture) {
  CodeStream cs;
  if (!ReadHeader(Bytes(data, size), cs)) return false;
  const unsigned reduce = Reduction(cs, maxWidth, maxHeight);
  // A tile may have fewer decompositions than the main header says.
  return (reduce && DecodeAt(data, size, reduce, picture)) || DecodeAt(data, size, 0, picture);
}

// OpenJPEG's output stream into a vector.
struct Writer {
  std::vector<unsigned char>* file;
  std::size_t at;
};

OPJ_SIZE_T Write(void* buffer, OPJ_SIZE_T count, void* user) {
  Writer& w = *static_cast<Writer*>(user);
  try {
    if (w.file->size() < w.at + count) w.file->resize(w.at + count);
  } catch (const std::bad_alloc&) {
    return static_cast<OPJ_SIZE_T>(-1);
  }
  std::memcpy(w.file->data() + w.at, buffer, count);
  w.at += count;
  return count;
}

OPJ_OFF_T WriteSkip(OPJ_OFF_T count, void* user) {
  Writer& w = *static_cast<Writer*>(user);
  if (count < 0) return -1;
  // The encoder skips over a box's length, written once its size is known.
  try {
    if (w.file->size() < w.at + static_cast<std::size_t>(count))
      w.file->resize(w.at + static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  w.at += static_cast<std::size_t>(count);
  return count;
}

OPJ_BOOL WriteSeek(OPJ_OFF_T offset, void* user) {
  Writer& w = *static_cast<Writer*>(user);
  if (offset < 0 || static_cast<std::uint64_t>(offset) > w.file->size()) return OPJ_FALSE;
  w.at = static_cast<std::size_t>(offset);
  return OPJ_TRUE;
}

bool IsGrey(const EncodeInput& input) {
  if (input.bpp > 8 || input.pixels.Channels() != 3) return false;
  for (const PaletteColour& c : input.palette)
    if (c.r != c.g || c.g != c.b) return false;
  return true;
}

bool EncodeAs(OPJ_CODEC_FORMAT format, const EncodeInput& input, std::vector<unsigned char>& file) {
  const Pixels& pixels = input.pixels;
  const bool grey = IsGrey(input);
  const unsigned n = grey ? 1 : pixels.Channels();
  opj_image_cmptparm_t parms[kMaxComponents];
  std::memset(parms, 0, sizeof parms);
  for (unsigned i = 0; i < n; ++i) {
    parms[i].dx = parms[i].dy = 1;
    parms[i].w = pixels.Width();
    parms[i].h = pixels.Height();
    parms[i].prec = 8;
  }
  Codec e;
  e.image = opj_image_create(n, parms, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
  if (!e.image) return false;
  e.image->x1 = pixels.Width();
  e.image->y1 = pixels.Height();
  if (n == 4) e.image->comps[3].alpha = 1;
  // B, G, R, A into R, G, B, A.
  const unsigned kOrder[] = {2, 1, 0, 3};
  for (std::uint32_t y = 0; y < pixels.Height(); ++y) {
    const unsigned char* row = pixels.Row(y);
    const std::size_t line = std::size_t(y) * pixels.Width();
    for (std::uint32_t x = 0; x < pixels.Width(); ++x, row += pixels.Channels())
      for (unsigned i = 0; i < n; ++i) e.image->comps[i].data[line + x] = row[grey ? 0 : kOrder[i]];
  }
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  if (input.lossless) {
    // One layer allocated by rate, the rate 0: every bit kept.
    parameters.cp_disto_alloc = 1;
    parameters.tcp_rates[0] = 0;
  } else {
    parameters.irreversible = 1;
    parameters.cp_fixed_quality = 1;
    parameters.tcp_distoratio[0] = kLossyFidelity;
  }
  parameters.tcp_mct = n >= 3 ? 1 : 0;
  // As many resolutions as the smaller side allows, six at most.
  int resolutions = 1;
  while (resolutions < 6 && (std::min(pixels.Width(), pixels.Height()) >> resolutions) >= 1)
    ++resolutions;
  parameters.numresolution = resolutions;
  e.codec = opj_create_compress(format);
  e.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
  if (!e.codec || !e.stream) return false;
  Silence(e.codec);
  file.clear();
  Writer writer = {&file, 0};
  opj_stream_set_write_function(e.stream, Write);
  opj_stream_set_skip_function(e.stream, WriteSkip);
  opj_stream_set_seek_function(e.stream, WriteSeek);
  opj_stream_set_user_data(e.stream, &writer, nullptr);
  return opj_setup_encoder(e.codec, &parameters, e.image) &&
         opj_start_compress(e.codec, e.image, e.stream) && opj_encode(e.codec, e.stream) &&
         opj_end_compress(e.codec, e.stream) && !file.empty();
}

bool EncodeJp2(const EncodeInput& input, std::vector<unsigned char>& file) {
  return EncodeAs(OPJ_CODEC_JP2, input, file);
}

bool EncodeJpc(const EncodeInput& input, std::vector<unsigned char>& file) {
  return EncodeAs(OPJ_CODEC_J2K, input, file);
}

}  // namespace

const FormatCodec kJp2Codec = {CXIMAGE_FORMAT_JP2, false,    ProbeJp2, Decode,
                               DecodeReduced,      EncodeJp2};
const FormatCodec kJpcCodec = {CXIMAGE_FORMAT_JPC, false,    ProbeJpc, Decode,
                               DecodeReduced,      EncodeJpc};

}  // namespace cximage
