/*
 * Makes JPEG files with chosen colour model, coding and metadata through libjpeg, and takes JPEG
 * files apart again for checking. An EXIF block is built as a small TIFF whose directories are
 * appended one by one, with offsets patched in once their targets are known, and then goes into
 * MakeJpeg through its options. The readers each open their own Decompressor and copy out what
 * they need, since its memory goes with it. Coefficients are read without being turned into
 * pixels, so two files can be compared exactly. The remaining functions supply repeatable picture
 * content and sample metadata.
 */
#include "JpegTestFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "jpeglib.h"

namespace imagetest {

namespace {

// The CMYK inks of a colour (naive separation), inverted as Adobe stores
// them when asked.
void Separate(const Rgba& c, bool inverted, unsigned char* out) {
  // Black is what the brightest channel lacks, and the other inks are scaled to the rest. (200,
  // 100, 50) gives k = 55 and inks 0, 127 and 191; inverted, the four are 255, 128, 64 and 200.
  // Pure black is handled apart, as 255 - k would divide by zero.
  const int k = 255 - std::max(c.r, std::max(c.g, c.b));
  const int rgb[3] = {c.r, c.g, c.b};
  for (int i = 0; i < 3; ++i)
    out[i] = static_cast<unsigned char>(k == 255 ? 0 : (255 - rgb[i] - k) * 255 / (255 - k));
  out[3] = static_cast<unsigned char>(k);
  if (inverted)
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(255 - out[i]);
}

// libjpeg's decompressor over a file held in memory, with its APP1 and
// APP2 segments kept.
class Decompressor {
 public:
  // jpeg_mem_src keeps a pointer to the bytes, so the string must outlive this object. The markers
  // have to be requested before the header is read, or libjpeg skips those segments. With the
  // standard error manager a fatal error ends the process rather than returning here.
  explicit Decompressor(const std::string& jpeg) {
    m_info.err = jpeg_std_error(&m_error);
    jpeg_create_decompress(&m_info);
    jpeg_mem_src(&m_info, reinterpret_cast<const unsigned char*>(jpeg.data()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_save_markers(&m_info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&m_info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&m_info, TRUE);
  }
  ~Decompressor() { jpeg_destroy_decompress(&m_info); }
  // A copy would share libjpeg's memory and destroy it a second time, and its error pointer would
  // still lead into the first object.
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  jpeg_decompress_struct& Info() { return m_info; }

 private:
  jpeg_decompress_struct m_info;
  jpeg_error_mgr m_error;
};

// Numbers in a TIFF block's byte order.
struct Order {
  bool big;
  std::string U16(std::uint32_t v) const {
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    return big ? std::string{b[1], b[0]} : std::string(b, 2);
  }
  std::string U32(std::uint32_t v) const {
    // 258 is 00 00 01 02 in big-endian order and 02 01 00 00 in little-endian.
    return big ? U16(v >> 16) + U16(v & 0xFFFF) : U16(v & 0xFFFF) + U16(v >> 16);
  }
  // Checks no bounds; the callers compare the position with the block's size first.
  std::uint32_t Get(const std::string& s, std::size_t at, int bytes) const {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      const int k = big ? i : bytes - 1 - i;
      v = (v << 8) | static_cast<std::uint8_t>(s[at + k]);
    }
    return v;
  }
};

struct Entry {
  std::uint32_t tag, type, count;
  std::string value;  // the bytes of the values, in the block's order
};

// The count includes the closing zero, as TIFF text requires: "abc" has count 4 and still fits the
// value field.
Entry Ascii(std::uint32_t tag, const std::string& text) {
  return {tag, 2, static_cast<std::uint32_t>(text.size() + 1), text + '\0'};
}

// Writes a directory at the end of the block, its long values right after
// it. Returns where each entry's value field is, by tag, and (under tag 0)
// where the link to the next directory is.
std::map<std::uint32_t, std::size_t> Directory(std::string& block, const Order& o,
                                               const std::vector<Entry>& entries) {
  std::map<std::uint32_t, std::size_t> fields;
  const std::size_t start = block.size();
  // Long values begin after the entry count, the entries and the link. Three entries written at 8
  // put them at 8 + 2 + 36 + 4 = 50. Offsets count from the start of the block, so block must
  // already hold the TIFF header.
  std::size_t data = start + 2 + 12 * entries.size() + 4;
  std::string tail;
  block += o.U16(static_cast<std::uint32_t>(entries.size()));
  for (const Entry& e : entries) {
    block += o.U16(e.tag) + o.U16(e.type) + o.U32(e.count);
    fields[e.tag] = block.size();
    // Values of up to four bytes sit in the field itself, from its left end in both byte orders.
    if (e.value.size() <= 4) {
      block += e.value + std::string(4 - e.value.size(), '\0');
    } else {
      block += o.U32(static_cast<std::uint32_t>(data + tail.size()));
      tail += e.value;
    }
  }
  fields[0] = block.size();
  block += o.U32(0) + tail;
  return fields;
}

// Replaces four bytes by four, so nothing moves and positions returned earlier by Directory stay
// valid.
void Patch(std::string& block, const Order& o, std::size_t at, std::size_t value) {
  block.replace(at, 4, o.U32(static_cast<std::uint32_t>(value)));
}

// The fields of the directory at `at` into `tags`; the link to the next one.
std::uint32_t ReadDirectory(const std::string& block, const Order& o, std::uint32_t at,
                            std::map<int, std::string>& tags) {
  // A directory that doesn't fit the block reads as no directory, with 0 for the next link, the
  // same answer as the end of the chain.
  if (at + 2 > block.size()) return 0;
  const std::uint32_t count = o.Get(block, at, 2);
  if (at + 2 + 12 * count + 4 > block.size()) return 0;
  // Bytes per value, indexed by TIFF type 0 to 12; a type beyond the table is counted as one byte
  // a value.
  static const unsigned kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t e = at + 2 + 12 * i;
    const std::uint32_t tag = o.Get(block, e, 2), type = o.Get(block, e + 2, 2);
    const std::uint32_t n = o.Get(block, e + 4, 4);
    const std::size_t bytes = (type < 13 ? kSizes[type] : 1) * static_cast<std::size_t>(n);
    const std::size_t where = bytes <= 4 ? e + 8 : o.Get(block, e + 8, 4);
    // An entry pointing outside the block is left out of tags, and the others are still read.
    if (where + bytes > block.size()) continue;
    std::string value = block.substr(where, bytes);
    if (type == 2 && !value.empty() && value.back() == '\0') value.pop_back();
    // A single SHORT or LONG becomes decimal text, so 640 reads as "640" in either byte order.
    // Other values stay raw bytes.
    if ((type == 3 || type == 4) && n == 1)
      value = std::to_string(o.Get(block, where, type == 3 ? 2 : 4));
    tags[static_cast<int>(tag)] = value;
  }
  return o.Get(block, at + 2 + 12 * count, 4);
}

}  // namespace

std::string MakeJpeg(int width, int height, const PixelFn& pixel, const JpegOptions& options) {
  jpeg_compress_struct c;
  jpeg_error_mgr error;
  c.err = jpeg_std_error(&error);
  jpeg_create_compress(&c);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output and may move it as it grows; bytes and size are final only after
  // jpeg_finish_compress.
  jpeg_mem_dest(&c, &bytes, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  const bool cmyk = options.colour == JpegOptions::CMYK || options.colour == JpegOptions::YCCK;
  c.input_components = options.colour == JpegOptions::GREY ? 1 : (cmyk ? 4 : 3);
  c.in_color_space =
      options.colour == JpegOptions::GREY ? JCS_GRAYSCALE : (cmyk ? JCS_CMYK : JCS_RGB);
  // The defaults depend on the input colour space set above, and would overwrite the settings that
  // follow if called later.
  jpeg_set_defaults(&c);
  if (options.colour == JpegOptions::YCCK) jpeg_set_colorspace(&c, JCS_YCCK);
  // Must come after the colour space is chosen, since that choice decides anew whether the marker
  // is written.
  if (cmyk && !options.adobeMarker) c.write_Adobe_marker = FALSE;
  jpeg_set_quality(&c, options.quality, TRUE);
  // Only the luma factors change while chroma keeps 1 x 1, so 2 halves the chroma resolution both
  // ways and 1 keeps it full.
  if (options.colour == JpegOptions::YCC)
    c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = options.lumaSampling;
  c.arith_code = options.arithmetic ? TRUE : FALSE;
  c.restart_in_rows = options.restartRows;
  // The scan script is laid out from the components and colour space, so both must be settled by
  // now.
  if (options.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // Extra segments may be written only between the start of compression and the first row. The
  // EXIF block goes into a single segment, so with its six-byte prefix it can have at most 65533
  // bytes.
  if (!options.exif.empty()) {
    const std::string app1 = std::string("Exif\0\0", 6) + options.exif;
    jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.data()),
                      static_cast<unsigned>(app1.size()));
  }
  if (!options.icc.empty())
    jpeg_write_icc_profile(&c, reinterpret_cast<const JOCTET*>(options.icc.data()),
                           static_cast<unsigned>(options.icc.size()));
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgba p = pixel(x, y);
      unsigned char* d = &row[static_cast<std::size_t>(x) * c.input_components];
      if (cmyk) {
        // The inks are inverted exactly when the marker is written, so the marker tells a reader
        // how to take them.
        Separate(p, options.adobeMarker, d);
      } else if (options.colour == JpegOptions::GREY) {
        d[0] = p.r;
      } else {
        d[0] = p.r;
        d[1] = p.g;
        d[2] = p.b;
      }
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string jpeg(reinterpret_cast<const char*>(bytes), size);
  // The buffer came from malloc inside libjpeg and jpeg_destroy_compress doesn't release it, so it
  // is freed here once copied.
  std::free(bytes);
  return jpeg;
}

std::string MakeExif(const ExifFields& f) {
  const Order o{f.bigEndian};
  std::string block = (f.bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4)) + o.U32(8);
  std::vector<Entry> first;
  if (!f.make.empty()) first.push_back(Ascii(0x010F, f.make));
  if (!f.model.empty()) first.push_back(Ascii(0x0110, f.model));
  if (f.orientation)
    first.push_back({0x0112, 3, 1, o.U16(static_cast<std::uint32_t>(f.orientation))});
  // The pointer to the EXIF directory is 0 until writeExif patches it. Entries are added in
  // ascending tag order, as TIFF asks.
  first.push_back({0x8769, 4, 1, o.U32(0)});
  const auto fields = Directory(block, o, first);

  std::vector<Entry> exif;
  if (!f.dateTimeOriginal.empty()) exif.push_back(Ascii(0x9003, f.dateTimeOriginal));
  if (!f.makerNote.empty())
    exif.push_back({0x927C, 7, static_cast<std::uint32_t>(f.makerNote.size()), f.makerNote});
  // Width is written as a SHORT and height as a LONG, so readers meet both types the standard
  // allows for these fields.
  if (f.pixelWidth) exif.push_back({0xA002, 3, 1, o.U16(f.pixelWidth)});
  if (f.pixelHeight) exif.push_back({0xA003, 4, 1, o.U32(f.pixelHeight)});

  const auto writeExif = [&] {
    // The directory will start at the present end of the block, so the pointer is patched before
    // anything is appended.
    Patch(block, o, fields.at(0x8769), block.size());
    Directory(block, o, exif);
  };
  const auto writeThumbnail = [&] {
    if (f.thumbnail.empty()) return;
    Patch(block, o, fields.at(0), block.size());
    const auto second =
        Directory(block, o,
                  {{0x0103, 3, 1, o.U16(6)},
                   {0x0201, 4, 1, o.U32(0)},
                   {0x0202, 4, 1, o.U32(static_cast<std::uint32_t>(f.thumbnail.size()))}});
    // The thumbnail follows its own directory directly, so its offset is known only once that
    // directory is written.
    Patch(block, o, second.at(0x0201), block.size());
    block += f.thumbnail;
  };
  // Both parts are reached through patched offsets, so their order changes the layout and not the
  // meaning.
  if (f.thumbnailFirst) {
    writeThumbnail();
    writeExif();
  } else {
    writeExif();
    writeThumbnail();
  }
  return block;
}

ExifRead ReadExif(const std::string& jpeg) {
  ExifRead read;
  Decompressor d(jpeg);
  // Only the first EXIF segment is taken. The literal's own closing zero is the sixth byte
  // compared, and block starts after those six, so TIFF offsets index it directly.
  for (jpeg_saved_marker_ptr m = d.Info().marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 &&
        std::memcmp(m->data, "Exif\0", 6) == 0) {
      read.block.assign(reinterpret_cast<const char*>(m->data) + 6, m->data_length - 6);
      break;
    }
  if (read.block.size() < 8) return read;
  read.present = true;
  const Order o{read.block[0] == 'M'};
  const std::uint32_t next = ReadDirectory(read.block, o, o.Get(read.block, 4, 4), read.tags);
  read.secondDirectory = next != 0;
  const auto exif = read.tags.find(0x8769);
  // std::stoul relies on ReadDirectory having turned the pointer into decimal text. Both
  // directories fill the same map, so a tag found in both keeps the value of the EXIF one.
  if (exif != read.tags.end()) ReadDirectory(read.block, o, std::stoul(exif->second), read.tags);
  return read;
}

std::string ReadIccProfile(const std::string& jpeg) {
  Decompressor d(jpeg);
  JOCTET* profile = nullptr;
  unsigned size = 0;
  std::string icc;
  // The profile is put together from the APP2 segments the Decompressor kept. Without one, profile
  // stays null, free does nothing and the result is empty.
  if (jpeg_read_icc_profile(&d.Info(), &profile, &size))
    icc.assign(reinterpret_cast<const char*>(profile), size);
  std::free(profile);
  return icc;
}

int LumaSampling(const std::string& jpeg) {
  Decompressor d(jpeg);
  return d.Info().comp_info[0].h_samp_factor;
}

JpegCoefficients ReadCoefficients(const std::string& jpeg) {
  Decompressor d(jpeg);
  jpeg_decompress_struct& info = d.Info();
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
  JpegCoefficients read;
  read.width = static_cast<int>(info.image_width);
  read.height = static_cast<int>(info.image_height);
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    JpegCoefficients::Component out;
    out.h = component.h_samp_factor;
    out.v = component.v_samp_factor;
    out.blocksWide = static_cast<int>(component.width_in_blocks);
    out.blocksHigh = static_cast<int>(component.height_in_blocks);
    if (component.quant_table)
      out.quantisation.assign(component.quant_table->quantval,
                              component.quant_table->quantval + DCTSIZE2);
    // libjpeg gives access to the block rows one at a time. Each block adds 64 values, so
    // coefficient k of block (x, y) ends at (y * blocksWide + x) * 64 + k.
    for (JDIMENSION y = 0; y < component.height_in_blocks; ++y) {
      JBLOCKARRAY row = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info),
                                                        arrays[c], y, 1, FALSE);
      for (JDIMENSION x = 0; x < component.width_in_blocks; ++x)
        out.blocks.insert(out.blocks.end(), row[0][x], row[0][x] + DCTSIZE2);
    }
    read.components.push_back(out);
  }
  jpeg_finish_decompress(&info);
  return read;
}

std::string CoefficientDifference(const JpegCoefficients& a, const JpegCoefficients& b) {
  if (a.width != b.width || a.height != b.height)
    return "size " + std::to_string(a.width) + "x" + std::to_string(a.height) + " against " +
           std::to_string(b.width) + "x" + std::to_string(b.height);
  if (a.components.size() != b.components.size()) return "component count";
  for (std::size_t c = 0; c < a.components.size(); ++c) {
    const JpegCoefficients::Component &x = a.components[c], &y = b.components[c];
    const std::string name = "component " + std::to_string(c) + ": ";
    if (x.h != y.h || x.v != y.v) return name + "sampling";
    if (x.blocksWide != y.blocksWide || x.blocksHigh != y.blocksHigh) return name + "blocks";
    if (x.quantisation != y.quantisation) return name + "quantisation table";
    // Equal block counts were established above, so one index serves both. Index 130 is reported
    // as block 2, coefficient 2.
    for (std::size_t i = 0; i < x.blocks.size(); ++i)
      if (x.blocks[i] != y.blocks[i])
        return name + "block " + std::to_string(i / DCTSIZE2) + " coefficient " +
               std::to_string(i % DCTSIZE2) + ": " + std::to_string(x.blocks[i]) + " against " +
               std::to_string(y.blocks[i]);
  }
  return "";
}

Rgba Scene(int x, int y) {
  const double fx = x / 400.0, fy = y / 300.0;
  const double sky = fy < 0.45 + 0.08 * std::sin(fx * 7) ? 1.0 : 0.0;
  const double hills = std::sin(fx * 9 + std::sin(fy * 5) * 2) * 0.5 + 0.5;
  const double dx = std::fmod(fx, 1.0) - 0.5, dy = std::fmod(fy, 1.0) - 0.6;
  const bool sun = dx * dx + dy * dy < 0.02;
  // The noise is the top three bits of a hash of the position, less 4, so -4 to 3. It depends on x
  // and y alone, which makes the picture the same on every run.
  const int n =
      static_cast<int>(
          (static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u) >> 29) -
      4;
  double r = sky ? 90 + 80 * fy : 60 + 60 * hills;
  double g = sky ? 140 + 60 * fy : 110 + 50 * hills;
  double b = sky ? 230 - 40 * fy : 40 + 30 * hills;
  if (sun) r = 220, g = 80, b = 50;
  // The same noise goes to all three channels, so it changes brightness more than hue; the clamp
  // keeps the sum within a byte.
  const auto clamp = [n](double v) {
    return static_cast<std::uint8_t>(std::min(255.0, std::max(0.0, v + n)));
  };
  return {clamp(r), clamp(g), clamp(b), 255};
}

std::string MakeIccProfile(std::size_t size, const char* colourSpace) {
  std::string icc(size, '\0');
  for (std::size_t i = 128; i < size; ++i) icc[i] = static_cast<char>(i * 7 + 3);
  const Order o{true};
  icc.replace(0, 4, o.U32(static_cast<std::uint32_t>(size)));
  icc.replace(12, 4, "mntr");
  // The replaced fields are four bytes each, so colourSpace needs exactly four characters (pad
  // with blanks), or the later ones would shift. size must cover the 128-byte header.
  icc.replace(16, 4, colourSpace);
  icc.replace(20, 4, "XYZ ");
  icc.replace(36, 4, "acsp");
  return icc;
}

// A header segment as a file holds it: marker, length, payload.
std::string Segment(unsigned marker, const std::string& payload) {
  // The length counts its own two bytes but not the marker: a payload of 5 bytes is stored with
  // length 7. A payload can have at most 65533.
  const std::size_t length = payload.size() + 2;
  return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                     static_cast<char>(length & 0xFF)} +
         payload;
}

// The (marker, payload) of every APPn segment of a JPEG's header but the
// EXIF and ICC ones, in file order.
std::vector<std::pair<unsigned, std::string>> OtherAppSegments(const std::string& jpeg) {
  std::vector<std::pair<unsigned, std::string>> segments;
  std::size_t pos = 2;
  while (pos + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[pos]) == 0xFF) {
    const unsigned marker = static_cast<unsigned char>(jpeg[pos + 1]);
    const std::size_t length = (static_cast<unsigned char>(jpeg[pos + 2]) << 8) |
                               static_cast<unsigned char>(jpeg[pos + 3]);
    // The scan's data follows no segment structure, so the walk ends there; a length below 2 can't
    // even cover itself.
    if (marker == 0xDA || length < 2) break;
    const std::string payload = jpeg.substr(pos + 4, length - 2);
    // The JFIF segment is left out as well. The explicit lengths bring the zero bytes into the
    // comparison.
    if (marker >= 0xE0 && marker <= 0xEF && payload.compare(0, 5, std::string("Exif\0", 5)) != 0 &&
        payload.compare(0, 12, std::string("ICC_PROFILE\0", 12)) != 0 &&
        payload.compare(0, 4, "JFIF") != 0)
      segments.push_back({marker, payload});
    pos += 2 + length;
  }
  return segments;
}

std::string SampleXmp() {
  return std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
         "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF/></x:xmpmeta>";
}

std::string SampleExtendedXmp() {
  // The name, the GUID of the whole, its size and this chunk's offset,
  // then a chunk near the largest a segment holds.
  return std::string("http://ns.adobe.com/xmp/extension/\0", 35) + std::string(32, 'A') +
         std::string("\0\0\x01\0\0\0\0\0", 8) + std::string(60000, 'x');
}

// The resource size 0x0C covers the 5-byte record header and the 7 letters, whose own count is the
// 0x07, so a new caption must change both. The text stays a separate literal, as "Ca" would
// otherwise be read as part of the hex escape.
std::string SampleIptc() {
  // One IPTC caption in the Photoshop block's resource 0x0404.
  return std::string("Photoshop 3.0\0", 14) + "8BIM" + std::string("\x04\x04\0\0\0\0\0\x0C", 8) +
         std::string("\x1C\x02\x78\0\x07", 5) + "Caption";
}

}  // namespace imagetest
