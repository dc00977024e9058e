/*
 * Reads JPEG header segments, judges whether a file's scans are complete, and decodes or encodes
 * pictures through callbacks handed to a libjpeg layer. The header readers pass a lambda to
 * WalkJpegHeader and pick out the segments they want by marker and leading name. Both decoders run
 * DecodableJpeg first, then give JpegLibDecode a context on the stack with three callbacks: one
 * takes the frame size, one lends row buffers, one counts the rows filled. A failed decoding
 * leaves the pixels cleared. Encoding runs the other way, with NextRow supplying each row. Nothing
 * is kept between calls.
 */
#include "ImageJpeg.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "ImageBytes.h"
#include "ImageExif.h"
#include "ImageJpegLib.h"

namespace cximage {

namespace {

const char kExifId[] = "Exif\0";      // with the string's own zero: 6 bytes
const char kIccId[] = "ICC_PROFILE";  // 12 bytes with its zero

// The names that open the segments kept as they are, each with its zero.
struct KEPTNAME {
  unsigned marker;
  const char* lpszName;
  std::size_t size;
};
// The sizes count the closing zero, so "Photoshop 3.0" is 13 characters and 14 bytes. Comparing
// that zero too keeps a longer name with the same beginning from matching.
const KEPTNAME kKeptNames[] = {
    {0xE1, "http://ns.adobe.com/xap/1.0/", 29},
    {0xE1, "http://ns.adobe.com/xmp/extension/", 35},
    {0xED, "Photoshop 3.0", 14},
};

// The largest payload of one segment: its length field counts itself.
const std::size_t kMaxSegmentPayload = 65533;

// What one component of a frame has received from the scans read so far:
// a scan at all (sequential), and the coefficients brought down to their
// last bit, one bit each (progressive).
struct COMPONENTSCANS {
  unsigned id = 0;
  bool scanned = false;
  // Bit k stands for coefficient k of the block, 0 to 63; a component is complete when all 64 bits
  // are set.
  std::uint64_t finished = 0;
};

// The frame header at `at` (`length` bytes): its components' ids. False
// when malformed.
bool ReadFrameComponents(const Bytes& b, std::size_t at, std::size_t length,
                         std::vector<COMPONENTSCANS>& components) {
  // Six bytes come before the component list: precision (1), height (2), width (2) and the
  // component count (1).
  if (length < 6) return false;
  const unsigned count = b.U8(at + 5);
  // Each component takes three bytes, so a frame of three needs a payload of at least 6 + 9 = 15.
  // Testing this first keeps the id reads below inside the segment.
  if (count < 1 || count > 4 || length < 6 + 3 * static_cast<std::size_t>(count)) return false;
  components.assign(count, COMPONENTSCANS());
  for (unsigned i = 0; i < count; ++i) components[i].id = b.U8(at + 6 + 3 * i);
  return true;
}

// Records what the scan header at `at` brings to the frame's components.
// False when malformed or naming a component the frame does not have.
bool ReadScan(const Bytes& b, std::size_t at, std::size_t length,
              std::vector<COMPONENTSCANS>& components) {
  if (length < 1) return false;
  const std::size_t count = b.U8(at);
  if (count < 1 || count > 4 || length < 1 + 2 * count + 3) return false;
  // The coefficient range follows the count byte and two bytes per component: with three
  // components, first is at offset 7, last at 8 and the bit positions at 9, which makes the
  // minimum length 10.
  const unsigned first = b.U8(at + 1 + 2 * count), last = b.U8(at + 2 + 2 * count);
  // The low four bits give the bit position this scan brings its coefficients down to; 0 means
  // their last bit has arrived.
  const unsigned low = b.U8(at + 3 + 2 * count) & 15u;
  // The limit of 63 also keeps the shift below within the 64 bits of the mask.
  if (first > last || last > 63) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned id = b.U8(at + 1 + 2 * i);
    COMPONENTSCANS* lpComponent = nullptr;
    for (COMPONENTSCANS& component : components)
      if (component.id == id) lpComponent = &component;
    if (!lpComponent) return false;
    lpComponent->scanned = true;
    // A scan of coefficients 1 to 5 ending at bit 0 sets mask bits 1 to 5 (0x3E). One that stops
    // at bit 1 sets nothing, and a later refining scan has to finish them.
    if (low == 0)
      for (unsigned k = first; k <= last; ++k) lpComponent->finished |= std::uint64_t(1) << k;
  }
  return true;
}

// The offset of the marker that ends the entropy-coded data starting at
// `pos` (its first FF, fill bytes included), or the size when the data
// run to the end.
std::size_t EndOfEntropyData(const Bytes& b, std::size_t pos) {
  while (pos < b.Size()) {
    const void* p = std::memchr(b.At(pos), 0xFF, b.Size() - pos);
    if (!p) return b.Size();
    pos = static_cast<std::size_t>(static_cast<const unsigned char*>(p) - b.At(0));
    // An FF as the very last byte has no second byte to make it a marker, so it counts as data
    // running to the end.
    if (pos + 1 >= b.Size()) return b.Size();
    const unsigned next = b.U8(pos + 1);
    // A stuffed zero and the restart markers belong to the data.
    if (next != 0x00 && (next < 0xD0 || next > 0xD7)) return pos;
    pos += 2;
  }
  return b.Size();
}

// The whole picture as libjpeg decodes it: allocated once the frame
// header is read, rows written in place.
struct WholeOutput {
  Pixels* pixels;
  std::uint32_t next;
};

// The limit is tested on the source's size, not the reduced one, and before Allocate runs. Three
// channels are allocated even for a grey source; its depth is reported separately through bpp.
int StartWhole(void* context, const JpegLibFrame* frame) {
  WholeOutput& out = *static_cast<WholeOutput*>(context);
  return WithinPixelLimit(frame->sourceWidth, frame->sourceHeight) &&
         out.pixels->Allocate(frame->width, frame->height, 3);
}

// Lends the next unfilled rows without advancing: with 10 rows, next at 8 and most 4, it gives
// rows 8 and 9 and returns 2. The position moves in WholeDone, by the count reported there.
unsigned WholeRoom(void* context, unsigned char** rows, unsigned most) {
  WholeOutput& out = *static_cast<WholeOutput*>(context);
  const std::uint32_t n = std::min<std::uint32_t>(most, out.pixels->Height() - out.next);
  for (std::uint32_t k = 0; k < n; ++k) rows[k] = out.pixels->Row(out.next + k);
  return n;
}

int WholeDone(void* context, unsigned count) {
  static_cast<WholeOutput*>(context)->next += count;
  return 1;
}

// The rows as libjpeg decodes them, straight into the resampler: the
// picture is never held whole. Called from C: nothing may throw out.
struct ResampledOutput {
  Resampler resampler;
  // The size to resample to; the decoded size arrives later, in StartResampled.
  std::uint32_t width, height;
};

int StartResampled(void* context, const JpegLibFrame* frame) {
  ResampledOutput& out = *static_cast<ResampledOutput*>(context);
  try {
    return WithinPixelLimit(frame->sourceWidth, frame->sourceHeight) &&
           out.resampler.Start(frame->width, frame->height, 3, false, out.width, out.height);
  } catch (const std::bad_alloc&) {
    // An exception must not unwind through the C frames that called this, so running out of memory
    // is reported as a refusal.
    return 0;
  }
}

// The rows lent are the resampler's own buffers, no more than it has room for; ResampledDone then
// commits those that were filled.
unsigned ResampledRoom(void* context, unsigned char** rows, unsigned most) {
  Resampler& resampler = static_cast<ResampledOutput*>(context)->resampler;
  const std::uint32_t n = std::min<std::uint32_t>(most, resampler.Room());
  for (std::uint32_t k = 0; k < n; ++k) rows[k] = resampler.RowBuffer(k);
  return n;
}

int ResampledDone(void* context, unsigned count) {
  static_cast<ResampledOutput*>(context)->resampler.Commit(count);
  return 1;
}

// What every decoding checks before libjpeg sees the data.
bool DecodableJpeg(const unsigned char* data, std::size_t size, JpegHeader& header) {
  // The tests run in order of need: the scan-by-scan check is reached only when no end marker is
  // found. The header filled here also gives the callers the component count for bpp.
  return ReadJpegHeader(data, size, header) && WithinPixelLimit(header.width, header.height) &&
         (JpegHasEndMarker(data, size) || JpegScansComplete(data, size));
}

// The rows libjpeg encodes: the picture's own for 3 channels, blended over
// white into one row for 4.
struct RowSource {
  const Pixels* pixels;
  unsigned char* blended;
};

// A null blended buffer means three channels. Otherwise the same buffer is overwritten for each
// row, so a returned pointer holds its row only until the next call.
const unsigned char* NextRow(void* context, unsigned y) {
  const RowSource& source = *static_cast<const RowSource*>(context);
  const unsigned char* s = source.pixels->Row(y);
  if (!source.blended) return s;
  for (std::uint32_t x = 0; x < source.pixels->Width(); ++x) {
    const unsigned a = s[x * 4 + 3];
    for (unsigned c = 0; c < 3; ++c) source.blended[x * 3 + c] = OverWhite(s[x * 4 + c], a);
  }
  return source.blended;
}

}  // namespace

// The exif pointer in the result points into `data`, which must outlive any use of it. The first
// frame header and the first EXIF block win; later ones are ignored.
bool ReadJpegHeader(const unsigned char* data, std::size_t size, JpegHeader& header) {
  header = JpegHeader();
  if (!data) return false;
  const Bytes b(data, size);
  bool frame = false;
  std::size_t end = 0;
  const auto visit = [&](unsigned marker, std::size_t at, std::size_t length) {
    if (IsJpegStartOfFrame(marker) && !frame && length >= 6) {
      // Height is stored before width, after the one-byte precision.
      header.height = b.Be16(at + 1);
      header.width = b.Be16(at + 3);
      header.components = b.U8(at + 5);
      frame = true;
    } else if (marker == 0xE1 && !header.exif && length >= 6 && b.Equals(at, kExifId, 6)) {
      header.exif = data + at + 6;
      header.exifSize = length - 6;
      header.orientation = ExifOrientation(header.exif, header.exifSize);
    }
    return true;
  };
  return WalkJpegHeader(b, visit, end) && frame;
}

std::vector<unsigned char> ReadJpegIccProfile(const unsigned char* data, std::size_t size) {
  struct Chunk {
    std::size_t at = 0, length = 0;
  };
  std::vector<Chunk> chunks;
  bool broken = false;
  const Bytes b(data, size);
  const auto visit = [&](unsigned marker, std::size_t at, std::size_t length) {
    // A chunk opens with the 12-byte name, its sequence number from 1, and the total count, 14
    // bytes in all before the profile data.
    if (marker != 0xE2 || length < 14 || !b.Equals(at, kIccId, 12)) return true;
    const unsigned sequence = b.U8(at + 12), count = b.U8(at + 13);
    // The first chunk fixes how many there are. A count of 0 leaves the list empty, and the test
    // below rejects it before any slot is indexed.
    if (chunks.empty()) chunks.resize(count);
    if (count == 0 || sequence < 1 || sequence > count || count != chunks.size() ||
        chunks[sequence - 1].length) {
      broken = true;
      return false;
    }
    // Slots are filled by sequence number, so chunks stored as 2, 1 are still joined as 1, 2. A
    // length of 0 marks a slot as unfilled.
    chunks[sequence - 1] = {at + 14, length - 14};
    return true;
  };
  std::size_t end = 0;
  std::vector<unsigned char> profile;
  if (!data || !WalkJpegHeader(b, visit, end) || broken || chunks.empty()) return profile;
  // Checked for every slot before anything is appended, so an incomplete profile comes back empty,
  // not partly joined.
  for (const Chunk& chunk : chunks)
    if (!chunk.length) return profile;
  for (const Chunk& chunk : chunks)
    profile.insert(profile.end(), data + chunk.at, data + chunk.at + chunk.length);
  return profile;
}

bool JpegHasEndMarker(const unsigned char* data, std::size_t size) {
  if (!data) return false;
  const Bytes b(data, size);
  std::size_t pos = 0;
  // Starting beyond the header segments keeps the end marker of a thumbnail embedded in the EXIF
  // block from being taken for the picture's own.
  if (!WalkJpegHeader(
          b, [](unsigned, std::size_t, std::size_t) { return true; }, pos))
    return false;
  while (b.Has(pos, 2)) {
    // The last byte is left out of the search, so an FF that is found always has a byte after it
    // to test.
    const void* p = std::memchr(b.At(pos), 0xFF, b.Size() - pos - 1);
    if (!p) return false;
    pos = static_cast<std::size_t>(static_cast<const unsigned char*>(p) - b.At(0));
    if (b.U8(pos + 1) == 0xD9) return true;
    // One byte, not two, because the byte after an FF may itself open the marker: in FF FF D9 the
    // second FF is the one that matches.
    ++pos;
  }
  return false;
}

bool JpegScansComplete(const unsigned char* data, std::size_t size) {
  if (!data) return false;
  const Bytes b(data, size);
  if (!b.Has(0, 2) || b.U8(0) != 0xFF || b.U8(1) != 0xD8) return false;
  unsigned frame = 0;
  std::vector<COMPONENTSCANS> components;
  std::size_t pos = 2;
  // Segment by segment, each scan's data skipped, to where the bytes end:
  // between segments or in fill bytes, or inside a scan's data.
  while (pos < size) {
    if (b.U8(pos) != 0xFF) return false;
    while (b.Has(pos + 1, 1) && b.U8(pos + 1) == 0xFF) ++pos;
    // Bytes ending in a marker's FF or in fill bytes are no error in themselves; the tests after
    // the loop decide whether enough came before.
    if (!b.Has(pos + 1, 1)) break;
    const unsigned marker = b.U8(pos + 1);
    pos += 2;
    // These markers stand alone, with no length field to read.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD8 || marker == 0xD9 || marker == 0x00 || !b.Has(pos, 2)) return false;
    const std::uint32_t length = b.Be16(pos);
    // The length includes its own two bytes, so a value below 2 would make the payload size wrap
    // around. A length of 17 gives a payload of 15, just enough for a three-component frame.
    if (length < 2 || !b.Has(pos, length)) return false;
    const std::size_t at = pos + 2, payload = length - 2;
    pos += length;
    if (IsJpegStartOfFrame(marker)) {
      // A second frame header is refused; reading it would also wipe what the earlier scans
      // recorded.
      if (frame || !ReadFrameComponents(b, at, payload, components)) return false;
      frame = marker;
    } else if (marker == 0xDA) {
      if (!frame || !ReadScan(b, at, payload, components)) return false;
      // Leaves pos on the next marker, or at the size, which ends the loop.
      pos = EndOfEntropyData(b, pos);
    }
  }
  // Huffman coding only: baseline, extended sequential, progressive.
  if (frame != 0xC0 && frame != 0xC1 && frame != 0xC2) return false;
  // A progressive component needs all 64 mask bits; a sequential one needs just to have appeared
  // in a scan.
  for (const COMPONENTSCANS& component : components)
    if (frame == 0xC2 ? component.finished != ~std::uint64_t(0) : !component.scanned) return false;
  return true;
}

std::vector<JpegSegment> ReadJpegKeptSegments(const unsigned char* data, std::size_t size) {
  std::vector<JpegSegment> segments;
  if (!data) return segments;
  const Bytes b(data, size);
  const auto visit = [&](unsigned marker, std::size_t at, std::size_t length) {
    for (const KEPTNAME& name : kKeptNames) {
      if (marker != name.marker || length < name.size || length > kMaxSegmentPayload ||
          !b.Equals(at, name.lpszName, name.size))
        continue;
      // The whole payload is copied, name included, so EncodeJpeg can write it back without
      // rebuilding anything.
      segments.push_back({marker, std::vector<unsigned char>(data + at, data + at + length)});
      break;
    }
    return true;
  };
  std::size_t end = 0;
  // A header that fails the walk yields no segments, even those already gathered.
  if (!WalkJpegHeader(b, visit, end)) segments.clear();
  return segments;
}

unsigned JpegScaleDenominator(std::uint32_t width, std::uint32_t height, std::uint32_t minWidth,
                              std::uint32_t minHeight) {
  // For 4000 x 3000 with a minimum of 600 x 400, 8 gives a width of 500, too small, and 4 gives
  // 1000 x 750, so 4 is returned. Rounding up matches the size the decoder produces.
  for (unsigned denominator = 8; denominator > 1; denominator /= 2)
    if ((width + denominator - 1) / denominator >= minWidth &&
        (height + denominator - 1) / denominator >= minHeight)
      return denominator;
  return 1;
}

bool DecodeJpeg(const unsigned char* data, std::size_t size, unsigned denominator, Pixels& pixels,
                unsigned& bpp) {
  pixels.Clear();
  bpp = 0;
  JpegHeader header;
  WholeOutput out = {&pixels, 0};
  const JpegLibOutput output = {&StartWhole, &WholeRoom, &WholeDone, &out};
  if (!DecodableJpeg(data, size, header) || !JpegLibDecode(data, size, denominator, &output)) {
    // Drops the allocated picture and any rows written before the failure.
    pixels.Clear();
    return false;
  }
  bpp = header.components == 1 ? 8 : 24;
  return true;
}

bool DecodeJpegResampled(const unsigned char* data, std::size_t size, unsigned denominator,
                         std::uint32_t width, std::uint32_t height, Pixels& pixels, unsigned& bpp) {
  pixels.Clear();
  bpp = 0;
  JpegHeader header;
  ResampledOutput out;
  out.width = width;
  out.height = height;
  const JpegLibOutput output = {&StartResampled, &ResampledRoom, &ResampledDone, &out};
  // Finish runs only after the decoding has succeeded, and it is what delivers the resampled
  // picture into `pixels`.
  if (!DecodableJpeg(data, size, header) || !JpegLibDecode(data, size, denominator, &output) ||
      !out.resampler.Finish(pixels)) {
    pixels.Clear();
    return false;
  }
  bpp = header.components == 1 ? 8 : 24;
  return true;
}

bool EncodeJpeg(const Pixels& pixels, int quality, std::vector<unsigned char>& file) {
  return EncodeJpeg(pixels, quality, JpegMetadata(), file);
}

bool EncodeJpeg(const Pixels& pixels, int quality, const JpegMetadata& metadata,
                std::vector<unsigned char>& file) {
  file.clear();
  if (pixels.Empty()) return false;
  std::unique_ptr<unsigned char[]> blended;
  if (pixels.Channels() == 4) {
    // One row of three-channel pixels is enough, since NextRow reuses it. The allocation does not
    // throw; a shortage makes the encoding return false.
    blended.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(pixels.Width()) * 3]);
    if (!blended) return false;
  }
  RowSource source = {&pixels, blended.get()};
  std::vector<unsigned char> exif;
  // An EXIF block that ExifForCopy cannot carry over is dropped, and the picture is still written
  // without it.
  if (!metadata.exif.empty() && !ExifForCopy(metadata.exif.data(), metadata.exif.size(),
                                             pixels.Width(), pixels.Height(), exif))
    exif.clear();

  // Zeroed first, so the EXIF and ICC fields stay null with size 0 when there is nothing to write.
  JpegLibPicture picture = {};
  picture.width = pixels.Width();
  picture.height = pixels.Height();
  picture.quality = quality;
  picture.row = &NextRow;
  picture.context = &source;
  if (!exif.empty()) {
    picture.exif = exif.data();
    picture.exifSize = exif.size();
  }
  if (!metadata.icc.empty()) {
    picture.icc = metadata.icc.data();
    picture.iccSize = metadata.icc.size();
  }
  // These entries point into the metadata's payloads without copying them, so both the metadata
  // and this list must last until JpegLibEncode returns.
  std::vector<JpegLibSegment> segments;
  for (const JpegSegment& segment : metadata.segments)
    if (segment.marker >= 0xE0 && segment.marker <= 0xEF && !segment.payload.empty() &&
        segment.payload.size() <= kMaxSegmentPayload)
      segments.push_back({segment.marker, segment.payload.data(), segment.payload.size()});
  picture.segments = segments.data();
  picture.segmentCount = segments.size();
  unsigned char* bytes = nullptr;
  std::size_t size = 0;
  if (!JpegLibEncode(&picture, &bytes, &size)) return false;
  // The encoded bytes must be released through JpegLibFree. Taking ownership before the copy frees
  // them even if assign throws.
  const std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(bytes, &JpegLibFree);
  file.assign(bytes, bytes + size);
  return !file.empty();
}

}  // namespace cximage
