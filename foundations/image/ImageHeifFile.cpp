/*
 * Reads the box structure of a HEIF file, without decoding its pictures, to settle whether it is
 * of the wanted kind and how large the picture will be. ProbeHeifFile finds the file type and meta
 * boxes, ReadMeta collects the items, references, properties and associations into a Meta, and the
 * remaining checks look things up there. BoxReader and Fields do the bounds checks and stay bad
 * after a failure, so their callers can read several values and test Bad() once. A Box holds
 * positions in the file, not a copy of its bytes. Two helpers at the end serve the decoding side:
 * one finds the TIFF data in an EXIF item, the other copies RGB rows into Pixels.
 */
#include "ImageHeifFile.h"

#include <algorithm>

#include "ImageExif.h"

namespace cximage {

namespace {

// One box: its type and where its content lies.
struct Box {
  std::uint32_t type = 0;
  std::uint64_t begin = 0;  // the content, after the header
  std::uint64_t end = 0;
};

// The boxes one after another inside [at, end): each must lie inside.
class BoxReader {
 public:
  BoxReader(const Bytes& b, std::uint64_t at, std::uint64_t end) : m_b(b), m_at(at), m_end(end) {}
  // False at the end, or when a box runs past it (then Bad() is true).
  bool Next(Box& box) {
    if (m_bad || m_at >= m_end) return false;
    if (m_end - m_at < 8) return Fail();
    const std::size_t at = static_cast<std::size_t>(m_at);
    std::uint64_t size = m_b.Be32(at);
    std::uint64_t header = 8;
    // A size of 1 means that the real size follows as 64 bits, making the header 16 bytes; a size
    // of 0 means that the box reaches to the end of its surroundings.
    if (size == 1) {
      if (m_end - m_at < 16) return Fail();
      size = (static_cast<std::uint64_t>(m_b.Be32(at + 8)) << 32) | m_b.Be32(at + 12);
      header = 16;
    } else if (size == 0) {
      size = m_end - m_at;
    }
    // A box smaller than its header would not move the reader forward, so this test also
    // guarantees that loops over boxes end. The size is compared with what remains, not added to
    // m_at, so a huge 64-bit value can't wrap.
    if (size < header || size > m_end - m_at) return Fail();
    box.type = m_b.Be32(at + 4);
    box.begin = m_at + header;
    box.end = m_at + size;
    m_at = box.end;
    return true;
  }
  bool Bad() const { return m_bad; }

 private:
  bool Fail() {
    m_bad = true;
    return false;
  }
  const Bytes& m_b;
  std::uint64_t m_at, m_end;
  bool m_bad = false;
};

// Sequential big-endian reads inside a box's content; any read past its end
// marks the reader bad and gives 0.
class Fields {
 public:
  Fields(const Bytes& b, const Box& box) : m_b(b), m_at(box.begin), m_end(box.end) {}
  std::uint64_t Read(unsigned bytes) {
    // If m_at were beyond m_end the subtraction would wrap to a large number, which is why the
    // second test is there. Reading 0 bytes succeeds and gives 0, as CheckLocations needs for
    // fields with no width.
    if (bytes > m_end - m_at || m_end < m_at) {
      m_bad = true;
      // Moving to the end makes the following reads fail as well, instead of picking up values
      // from the wrong place.
      m_at = m_end;
      return 0;
    }
    std::uint64_t value = 0;
    for (unsigned i = 0; i < bytes; ++i)
      value = (value << 8) | m_b.U8(static_cast<std::size_t>(m_at + i));
    m_at += bytes;
    return value;
  }
  std::uint32_t U8() { return static_cast<std::uint32_t>(Read(1)); }
  std::uint32_t U16() { return static_cast<std::uint32_t>(Read(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Read(4)); }
  std::uint64_t At() const { return m_at; }
  bool Bad() const { return m_bad; }

 private:
  const Bytes& m_b;
  std::uint64_t m_at, m_end;
  bool m_bad = false;
};

struct Item {
  std::uint32_t id = 0;
  std::uint32_t type = 0;
};

struct Reference {
  std::uint32_t type = 0;
  std::uint32_t from = 0;
  std::vector<std::uint32_t> to;
};

struct Property {
  Box box;
};

struct Association {
  std::uint32_t item = 0;
  std::vector<std::uint32_t> properties;  // 1-based indices into ipco
};

// What the item boxes of the file's meta box say.
struct Meta {
  std::uint32_t primary = 0;
  // A separate flag, because an identifier of 0 can't be told from one that was never read.
  bool hasPrimary = false;
  std::vector<Item> items;
  std::vector<Reference> references;
  std::vector<Property> properties;
  std::vector<Association> associations;
  Box iloc, idat;
  bool hasIdat = false;
};

// The most items, references and properties a file may declare: far above
// any real picture's (a grid of 256 tiles has a few hundred).
const std::size_t kMaxEntries = 65536;

bool ReadItemInfo(const Bytes& b, const Box& iinf, Meta& meta) {
  Fields f(b, iinf);
  const unsigned version = f.U8();
  f.Read(3);
  // Version 0 has a 16-bit count, later versions a 32-bit one. The entries start right after it,
  // at f.At().
  const std::uint32_t count = version == 0 ? f.U16() : f.U32();
  if (f.Bad() || count > kMaxEntries) return false;
  BoxReader boxes(b, f.At(), iinf.end);
  Box infe;
  while (boxes.Next(infe)) {
    if (infe.type != FourCc("infe")) continue;
    Fields e(b, infe);
    const unsigned v = e.U8();
    e.Read(3);
    if (v < 2) continue;  // no item type: not a picture
    Item item;
    // Version 2 entries have 16-bit identifiers, later ones 32-bit.
    item.id = v == 2 ? e.U16() : e.U32();
    e.U16();  // protection index
    item.type = e.U32();
    if (e.Bad()) return false;
    meta.items.push_back(item);
  }
  // Fewer entries than declared are accepted, more are not, which also keeps an accepted list
  // within kMaxEntries.
  return !boxes.Bad() && meta.items.size() <= count;
}

bool ReadReferences(const Bytes& b, const Box& iref, Meta& meta) {
  Fields f(b, iref);
  const unsigned version = f.U8();
  f.Read(3);
  if (f.Bad()) return false;
  BoxReader boxes(b, f.At(), iref.end);
  Box box;
  while (boxes.Next(box)) {
    Fields r(b, box);
    Reference ref;
    ref.type = box.type;
    // The version of the surrounding box sets the identifier width for all the references inside
    // it.
    ref.from = version == 0 ? r.U16() : r.U32();
    const std::uint32_t count = r.U16();
    if (r.Bad() || count > kMaxEntries) return false;
    ref.to.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) ref.to.push_back(version == 0 ? r.U16() : r.U32());
    // Reads past the end have put zeros in the list, so the reference is thrown away with the
    // whole file.
    if (r.Bad() || meta.references.size() >= kMaxEntries) return false;
    meta.references.push_back(std::move(ref));
  }
  return !boxes.Bad();
}

bool ReadProperties(const Bytes& b, const Box& iprp, Meta& meta) {
  BoxReader boxes(b, iprp.begin, iprp.end);
  Box box;
  while (boxes.Next(box)) {
    if (box.type == FourCc("ipco")) {
      BoxReader props(b, box.begin, box.end);
      Box prop;
      while (props.Next(prop)) {
        if (meta.properties.size() >= kMaxEntries) return false;
        // Keep every property, known or not: associations refer to them by position, and leaving
        // one out would shift all the later indices.
        meta.properties.push_back({prop});
      }
      if (props.Bad()) return false;
    } else if (box.type == FourCc("ipma")) {
      Fields f(b, box);
      const unsigned version = f.U8();
      const std::uint32_t flags = static_cast<std::uint32_t>(f.Read(3));
      const std::uint32_t count = f.U32();
      if (f.Bad() || count > kMaxEntries) return false;
      for (std::uint32_t i = 0; i < count; ++i) {
        Association a;
        a.item = version < 1 ? f.U16() : f.U32();
        const unsigned n = f.U8();
        // The lowest flag bit selects 16-bit entries. The top bit of an entry is a mark and not
        // part of the index, so it is masked off: 0x83 means property 3.
        for (unsigned k = 0; k < n; ++k)
          a.properties.push_back((flags & 1) ? (f.U16() & 0x7fffu) : (f.U8() & 0x7fu));
        if (f.Bad()) return false;
        meta.associations.push_back(std::move(a));
      }
    }
  }
  return !boxes.Bad();
}

// Every item's data the file locates must lie inside the file (or inside the
// meta box's idat). With `want`, also where that item's data lies when it
// is one extent (found false otherwise).
struct Extent {
  // An item identifier, or 0 to check the locations without looking for an item.
  std::uint32_t want = 0;
  bool found = false;
  std::uint64_t at = 0, length = 0;
};

bool CheckLocations(const Bytes& b, const Box& iloc, const Box* idat, Extent& extent) {
  Fields f(b, iloc);
  const unsigned version = f.U8();
  f.Read(3);
  const unsigned sizes = f.U16();
  // Four field widths in bytes, packed in four bits each: 0x4440 means 4-byte offsets, lengths and
  // bases, and no extent index. Before version 1 the last four bits are not a width and are
  // ignored.
  const unsigned offsetSize = sizes >> 12, lengthSize = (sizes >> 8) & 15,
                 baseSize = (sizes >> 4) & 15, indexSize = version >= 1 ? sizes & 15 : 0;
  for (unsigned s : {offsetSize, lengthSize, baseSize, indexSize})
    if (s != 0 && s != 4 && s != 8) return false;
  const std::uint32_t count = version < 2 ? f.U16() : f.U32();
  if (f.Bad() || version > 2 || count > kMaxEntries) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t id = version < 2 ? f.U16() : f.U32();
    unsigned method = 0;
    // Offsets count from the start of the file for method 0, from the idat content for method 1,
    // and inside another item for method 2.
    if (version >= 1) method = f.U16() & 15;
    f.U16();  // data reference
    const std::uint64_t base = f.Read(baseSize);
    const std::uint32_t extents = f.U16();
    if (f.Bad()) return false;
    for (std::uint32_t e = 0; e < extents; ++e) {
      f.Read(indexSize);
      const std::uint64_t offset = f.Read(offsetSize);
      const std::uint64_t length = f.Read(lengthSize);
      if (f.Bad()) return false;
      if (method == 2) continue;  // in another item, itself checked
      std::uint64_t begin = 0, end = b.Size();
      if (method == 1) {
        if (!idat) return false;
        begin = idat->begin;
        end = idat->end;
      }
      // Each value is compared with the room left after the one before it, so the sums can't
      // overflow. With 100 bytes of room, base 60 and offset 50, the second test sees 50 > 40 and
      // refuses.
      if (base > end - begin || offset > end - begin - base) return false;
      const std::uint64_t at = begin + base + offset;
      if (length > end - at) return false;
      // An item split into several extents is not in one piece in the file, so it counts as not
      // found.
      if (extent.want && id == extent.want && extents == 1) {
        extent.found = true;
        extent.at = at;
        // A length of 0 stands for everything up to the end of the file or of the idat box.
        extent.length = length ? length : end - at;
      }
    }
  }
  return !f.Bad();
}

bool ReadMeta(const Bytes& b, const Box& metaBox, Meta& meta) {
  // A full box: version and flags first.
  if (metaBox.end - metaBox.begin < 4) return false;
  BoxReader boxes(b, metaBox.begin + 4, metaBox.end);
  Box box, iloc, idat;
  bool hasIloc = false, hasIdat = false;
  while (boxes.Next(box)) {
    if (box.type == FourCc("pitm")) {
      Fields f(b, box);
      const unsigned version = f.U8();
      f.Read(3);
      meta.primary = version == 0 ? f.U16() : f.U32();
      if (f.Bad()) return false;
      meta.hasPrimary = true;
    } else if (box.type == FourCc("iinf")) {
      if (!ReadItemInfo(b, box, meta)) return false;
    } else if (box.type == FourCc("iref")) {
      if (!ReadReferences(b, box, meta)) return false;
    } else if (box.type == FourCc("iprp")) {
      if (!ReadProperties(b, box, meta)) return false;
    } else if (box.type == FourCc("iloc")) {
      // Only remembered here: the locations may refer to an idat box that comes later, so they are
      // checked once all the boxes have been seen.
      iloc = box;
      hasIloc = true;
    } else if (box.type == FourCc("idat")) {
      idat = box;
      hasIdat = true;
    }
  }
  if (boxes.Bad() || !hasIloc) return false;
  meta.iloc = iloc;
  meta.idat = idat;
  meta.hasIdat = hasIdat;
  // Asks for no item, so that the call below just checks that all the locations lie inside.
  Extent none;
  return CheckLocations(b, iloc, hasIdat ? &idat : nullptr, none);
}

// The first entry wins if an identifier appears twice. The pointer goes into meta.items and holds
// only while that list is unchanged.
const Item* FindItem(const Meta& meta, std::uint32_t id) {
  for (const Item& item : meta.items)
    if (item.id == id) return &item;
  return nullptr;
}

// The item's property of that type, or null.
const Box* FindProperty(const Meta& meta, std::uint32_t item, std::uint32_t type) {
  for (const Association& a : meta.associations) {
    if (a.item != item) continue;
    for (std::uint32_t index : a.properties) {
      // Index 0 means no property, and indices beyond the list are passed over. The lookup happens
      // here and not while reading, so it doesn't matter which of ipco and ipma comes first.
      if (index == 0 || index > meta.properties.size()) continue;
      const Box& box = meta.properties[index - 1].box;
      if (box.type == type) return &box;
    }
  }
  return nullptr;
}

bool ItemSize(const Bytes& b, const Meta& meta, std::uint32_t item, std::uint32_t& width,
              std::uint32_t& height) {
  const Box* ispe = FindProperty(meta, item, FourCc("ispe"));
  if (!ispe) return false;
  Fields f(b, *ispe);
  f.U32();  // version and flags
  // The size is checked against the limit before it is returned as good; on false the two outputs
  // may already have been changed.
  width = f.U32();
  height = f.U32();
  return !f.Bad() && WithinPixelLimit(width, height);
}

// Every size property in the file within the limit.
bool SizesWithinLimit(const Bytes& b, const Meta& meta) {
  for (const Property& p : meta.properties) {
    if (p.box.type != FourCc("ispe")) continue;
    Fields f(b, p.box);
    f.U32();
    const std::uint32_t width = f.U32(), height = f.U32();
    if (f.Bad() || !WithinPixelLimit(width, height)) return false;
  }
  return true;
}

// Every grid's own output size within the limit: the library makes a grid
// at the size its data gives, whatever its size property says, for the
// primary picture and for a thumbnail alike.
bool GridsWithinLimit(const Bytes& b, const Meta& meta) {
  for (const Item& item : meta.items) {
    if (item.type != FourCc("grid")) continue;
    Extent extent;
    extent.want = item.id;
    // A grid's data must be in one piece, since its fields are read straight from the file: four
    // bytes with version, flags, rows and columns, then two 16-bit sides, 8 bytes in all.
    if (!CheckLocations(b, meta.iloc, meta.hasIdat ? &meta.idat : nullptr, extent) ||
        !extent.found || extent.length < 8)
      return false;
    const std::size_t at = static_cast<std::size_t>(extent.at);
    // The lowest flag bit makes the sides 32 bits each, so that the data needs 12 bytes instead of
    // 8.
    const bool wide = (b.U8(at + 1) & 1) != 0;
    if (wide && extent.length < 12) return false;
    const std::uint32_t width = wide ? b.Be32(at + 4) : b.Be16(at + 4);
    const std::uint32_t height = wide ? b.Be32(at + 8) : b.Be16(at + 6);
    if (!WithinPixelLimit(width, height)) return false;
  }
  return true;
}

// A grid's tiles: all of the coding, each with its size, adding up to no
// more than the limit allows.
bool CheckGrid(const Bytes& b, const Meta& meta, std::uint32_t grid, std::uint32_t itemType) {
  const Reference* tiles = nullptr;
  for (const Reference& r : meta.references)
    if (r.type == FourCc("dimg") && r.from == grid) tiles = &r;
  if (!tiles || tiles->to.empty()) return false;
  std::uint64_t pixels = 0;
  for (std::uint32_t id : tiles->to) {
    const Item* tile = FindItem(meta, id);
    std::uint32_t w = 0, h = 0;
    if (!tile || tile->type != itemType || !ItemSize(b, meta, id, w, h)) return false;
    // The sum is tested after each tile, so it stops growing long before 64 bits. A 4000x3000
    // picture in 512x512 tiles needs 8 x 6 = 48 of them, 12,582,912 pixels against its own
    // 12,000,000.
    pixels += static_cast<std::uint64_t>(w) * h;
    // Tiles may overhang the picture's edges, never by whole tiles.
    if (pixels > 2 * kMaxPixels) return false;
  }
  return true;
}

// The picture's size once its clean aperture is applied.
void ApplyCleanAperture(const Bytes& b, const Box& clap, std::uint32_t& width,
                        std::uint32_t& height) {
  Fields f(b, clap);
  // Width and height are given as fractions, and the division drops the remainder: 4001 / 2
  // becomes 2000. A zero divisor, or a result that is empty or larger than the picture, leaves the
  // size as it was.
  const std::uint32_t wn = f.U32(), wd = f.U32(), hn = f.U32(), hd = f.U32();
  if (f.Bad() || wd == 0 || hd == 0) return;
  const std::uint32_t w = wn / wd, h = hn / hd;
  if (w >= 1 && w <= width && h >= 1 && h <= height) {
    width = w;
    height = h;
  }
}

// The EXIF orientation of the primary picture's EXIF item (1 when it has
// none).
unsigned ExifItemOrientation(const Bytes& b, const Meta& meta) {
  for (const Reference& r : meta.references) {
    // This reference runs from the describing item to the pictures it describes, so the primary
    // picture is looked for among its targets and the EXIF item is its source.
    if (r.type != FourCc("cdsc") || std::find(r.to.begin(), r.to.end(), meta.primary) == r.to.end())
      continue;
    const Item* item = FindItem(meta, r.from);
    if (!item || item->type != FourCc("Exif")) continue;
    Extent extent;
    extent.want = item->id;
    if (!CheckLocations(b, meta.iloc, meta.hasIdat ? &meta.idat : nullptr, extent) || !extent.found)
      return 1;
    const std::vector<unsigned char> tiff = ExifTiffOfItem(
        b.At(static_cast<std::size_t>(extent.at)), static_cast<std::size_t>(extent.length));
    return tiff.empty() ? 1 : ExifOrientation(tiff.data(), tiff.size());
  }
  return 1;
}

bool HasBrand(const Bytes& b, const Box& ftyp, const std::uint32_t* brands, std::size_t count) {
  for (std::uint64_t at = ftyp.begin; at + 4 <= ftyp.end; at += 4) {
    // Four bytes of version number sit between the main brand and the compatible ones; compared as
    // a brand, they could match by chance.
    if (at == ftyp.begin + 4) continue;  // the minor version
    const std::uint32_t brand = b.Be32(static_cast<std::size_t>(at));
    if (std::find(brands, brands + count, brand) != brands + count) return true;
  }
  return false;
}

}  // namespace

bool ProbeHeifFile(const Bytes& b, const HeifFileKind& kind, HeifLayout& layout) {
  BoxReader top(b, 0, b.Size());
  Box box, ftyp, meta;
  bool first = true, hasMeta = false;
  while (top.Next(box)) {
    if (first) {
      // The file type box must come first and hold at least the main brand and the version after
      // it.
      if (box.type != FourCc("ftyp") || box.end - box.begin < 8) return false;
      ftyp = box;
      first = false;
    } else if (box.type == FourCc("meta") && !hasMeta) {
      // The first meta box counts. The loop still goes on to the end, because a box further on
      // that runs past the file makes it bad.
      meta = box;
      hasMeta = true;
    }
  }
  if (top.Bad() || first || !hasMeta) return false;
  const std::uint32_t generic[] = {FourCc("mif1"), FourCc("msf1")};
  const bool named = HasBrand(b, ftyp, kind.brands, kind.brandCount);
  // The generic brands say nothing about the coding, so a file that has just those is accepted
  // here and judged by its item type below.
  if (!named && !HasBrand(b, ftyp, generic, 2)) return false;

  Meta m;
  // The order matters: ReadMeta fills `m`, and the checks after it work on what it collected.
  if (!ReadMeta(b, meta, m) || !m.hasPrimary || !SizesWithinLimit(b, m) || !GridsWithinLimit(b, m))
    return false;
  const Item* primary = FindItem(m, m.primary);
  if (!primary) return false;
  // A grid has no coded data of its own type, so its tiles are held to the wanted coding in its
  // place.
  if (primary->type == FourCc("grid")) {
    if (!CheckGrid(b, m, primary->id, kind.itemType)) return false;
  } else if (primary->type != kind.itemType) {
    return false;
  }
  layout = HeifLayout();
  if (!ItemSize(b, m, primary->id, layout.width, layout.height)) return false;
  // The clean aperture is measured on the picture before it is turned, so it must be applied
  // before the sides are swapped.
  if (const Box* clap = FindProperty(m, primary->id, FourCc("clap")))
    ApplyCleanAperture(b, *clap, layout.width, layout.height);
  if (const Box* irot = FindProperty(m, primary->id, FourCc("irot"))) {
    Fields f(b, *irot);
    // The angle is in quarter turns: 1 and 3 swap the sides, 0 and 2 keep them.
    if (f.U8() & 1) std::swap(layout.width, layout.height);
    layout.transformed = true;
  }
  // Mirroring leaves the size alone, but it counts as a transformation and so switches the EXIF
  // orientation off.
  if (FindProperty(m, primary->id, FourCc("imir"))) layout.transformed = true;
  // Without them, the EXIF orientation turns the picture, as for a JPEG.
  if (!layout.transformed && ExifItemOrientation(b, m) >= 5) std::swap(layout.width, layout.height);
  return true;
}

std::vector<unsigned char> ExifTiffOfItem(const unsigned char* data, std::size_t size) {
  const Bytes b(data, size);
  bool big = false;
  // Some items start directly with the TIFF header; these are returned whole.
  if (TiffBytes::Open(b, big)) return std::vector<unsigned char>(data, data + size);
  if (!b.Has(0, 4)) return {};
  // Otherwise the first four bytes say how far the TIFF header lies beyond them: a value of 6,
  // leaving room for "Exif" and two zero bytes, gives 4 + 6 = 10. The sum is made in 64 bits so
  // that a large value can't wrap round to a small one.
  const std::uint64_t at = 4ull + b.Be32(0);
  if (at > size) return {};
  const Bytes tiff(data + at, size - static_cast<std::size_t>(at));
  if (!TiffBytes::Open(tiff, big)) return {};
  return std::vector<unsigned char>(data + at, data + size);
}

bool PixelsFromRgb(const unsigned char* data, std::size_t stride, std::uint32_t width,
                   std::uint32_t height, bool alpha, Pixels& pixels) {
  const unsigned channels = alpha ? 4 : 3;
  if (!pixels.Allocate(width, height, channels)) return false;
  for (std::uint32_t y = 0; y < height; ++y) {
    // Rows are found by the stride, so padding after the samples is skipped. The buffer must hold
    // `height` such rows; nothing here can check it.
    const unsigned char* in = data + stride * y;
    unsigned char* out = pixels.Row(y);
    for (std::uint32_t x = 0; x < width; ++x, in += channels, out += channels) {
      // Red and blue change places, as Pixels keeps blue first.
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      if (alpha) out[3] = in[3];
    }
  }
  return true;
}

}  // namespace cximage
