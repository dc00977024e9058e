#include "ImageExif.h"

#include <algorithm>
#include <utility>

#include "ImageBytes.h"

namespace cximage {

namespace {

const std::uint32_t kImageWidth = 0x0100;
const std::uint32_t kImageLength = 0x0101;
const std::uint32_t kOrientation = 0x0112;
const std::uint32_t kThumbnailOffset = 0x0201;
const std::uint32_t kThumbnailLength = 0x0202;
const std::uint32_t kExifDirectory = 0x8769;
const std::uint32_t kGpsDirectory = 0x8825;
const std::uint32_t kInteroperabilityDirectory = 0xA005;
const std::uint32_t kPixelXDimension = 0xA002;
const std::uint32_t kPixelYDimension = 0xA003;

const std::uint32_t kShort = 3;
const std::uint32_t kLong = 4;
const std::uint32_t kDirectory = 13;

// Bytes per value of each TIFF type (0 for types TIFF does not define).
std::uint64_t TypeSize(std::uint32_t type) {
  static const unsigned kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
  return type < sizeof kSizes / sizeof kSizes[0] ? kSizes[type] : 0;
}

// The directories of a block, found from its header.
class ExifReader {
 public:
  ExifReader(const unsigned char* block, std::size_t size) : m_bytes(block, size), m_tiff(m_bytes) {
    bool big = false;
    if (!TiffBytes::Open(m_bytes, big)) return;
    m_tiff = TiffBytes(m_bytes, big);
    m_valid = true;
    if (m_tiff.HasDirectory(m_tiff.FirstDirectory())) m_first = m_tiff.FirstDirectory();
  }
  bool Valid() const { return m_valid; }
  const TiffBytes& Tiff() const { return m_tiff; }
  // The first directory, or 0 when it cannot be read.
  std::size_t First() const { return m_first; }

  std::uint32_t Count(std::size_t directory) const { return m_tiff.U16(directory); }
  std::size_t Entry(std::size_t directory, std::uint32_t i) const { return directory + 2 + 12 * i; }
  // Where the offset of the directory after this one is written.
  std::size_t NextLink(std::size_t directory) const { return Entry(directory, Count(directory)); }

  // The entry of a tag in a directory, or 0.
  std::size_t Find(std::size_t directory, std::uint32_t tag) const {
    if (!directory) return 0;
    for (std::uint32_t i = 0; i < Count(directory); ++i)
      if (m_tiff.U16(Entry(directory, i)) == tag) return Entry(directory, i);
    return 0;
  }
  // The single SHORT or LONG value of an entry.
  bool Number(std::size_t entry, std::uint32_t& value) const {
    if (!entry || m_tiff.U32(entry + 4) != 1) return false;
    const std::uint32_t type = m_tiff.U16(entry + 2);
    if (type == kShort) value = m_tiff.U16(entry + 8);
    if (type == kLong || type == kDirectory) value = m_tiff.U32(entry + 8);
    return type == kShort || type == kLong || type == kDirectory;
  }
  // The directory a pointer tag of `directory` names, or 0.
  std::size_t SubDirectory(std::size_t directory, std::uint32_t tag) const {
    std::uint32_t at = 0;
    return Number(Find(directory, tag), at) && at && m_tiff.HasDirectory(at) ? at : 0;
  }
  // The directory after the first (the thumbnail's), or 0.
  std::size_t Second() const {
    if (!m_first) return 0;
    const std::uint32_t at = m_tiff.U32(NextLink(m_first));
    return at && at != m_first && m_tiff.HasDirectory(at) ? at : 0;
  }

  // Where a directory and the values of its entries that do not fit in
  // the entries lie.
  void Ranges(std::size_t directory,
              std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) const {
    if (!directory) return;
    ranges.push_back({directory, 2 + 12ull * Count(directory) + 4});
    for (std::uint32_t i = 0; i < Count(directory); ++i) {
      const std::size_t entry = Entry(directory, i);
      const std::uint64_t bytes = TypeSize(m_tiff.U16(entry + 2)) * m_tiff.U32(entry + 4);
      if (bytes > 4) ranges.push_back({m_tiff.U32(entry + 8), bytes});
    }
  }

 private:
  Bytes m_bytes;
  TiffBytes m_tiff;
  bool m_valid = false;
  std::size_t m_first = 0;
};

// Writes a number in the block's byte order.
void Put(std::vector<unsigned char>& block, std::size_t at, std::uint32_t value, unsigned bytes,
         bool big) {
  for (unsigned i = 0; i < bytes; ++i) {
    const unsigned shift = 8 * (big ? bytes - 1 - i : i);
    block[at + i] = static_cast<unsigned char>(value >> shift);
  }
}

// Sets the single SHORT or LONG value of a tag, where the directory has it.
void SetNumber(const ExifReader& reader, std::vector<unsigned char>& block, std::size_t directory,
               std::uint32_t tag, std::uint32_t value) {
  const std::size_t entry = reader.Find(directory, tag);
  std::uint32_t old = 0;
  if (!reader.Number(entry, old)) return;
  const bool isShort = reader.Tiff().U16(entry + 2) == kShort;
  if (isShort && value > 0xFFFFu) return;
  Put(block, entry + 8, value, isShort ? 2 : 4, reader.Tiff().Big());
}

// The fields a copy for a picture of width x height changes: orientation
// 1, the pixel size where the block has it.
void SetCopyFields(const ExifReader& reader, std::vector<unsigned char>& copy, std::uint32_t width,
                   std::uint32_t height) {
  const std::size_t first = reader.First();
  const std::size_t exif = reader.SubDirectory(first, kExifDirectory);
  SetNumber(reader, copy, first, kOrientation, 1);
  SetNumber(reader, copy, first, kImageWidth, width);
  SetNumber(reader, copy, first, kImageLength, height);
  SetNumber(reader, copy, exif, kPixelXDimension, width);
  SetNumber(reader, copy, exif, kPixelYDimension, height);
}

// Where the directories but the thumbnail's and their values lie.
void KeptRanges(const ExifReader& reader,
                std::vector<std::pair<std::uint64_t, std::uint64_t>>& kept) {
  const std::size_t first = reader.First();
  const std::size_t exif = reader.SubDirectory(first, kExifDirectory);
  reader.Ranges(first, kept);
  reader.Ranges(exif, kept);
  reader.Ranges(reader.SubDirectory(first, kGpsDirectory), kept);
  reader.Ranges(reader.SubDirectory(exif, kInteroperabilityDirectory), kept);
}

}  // namespace

unsigned ExifOrientation(const unsigned char* block, std::size_t size) {
  const ExifReader reader(block, size);
  std::uint32_t value = 1;
  if (!reader.Valid() || !reader.Number(reader.Find(reader.First(), kOrientation), value)) return 1;
  return value >= 1 && value <= 8 ? value : 1;
}

bool ExifThumbnail(const unsigned char* block, std::size_t size, std::size_t& offset,
                   std::size_t& length) {
  const ExifReader reader(block, size);
  const std::size_t second = reader.Valid() ? reader.Second() : 0;
  std::uint32_t at = 0, bytes = 0;
  if (!reader.Number(reader.Find(second, kThumbnailOffset), at) ||
      !reader.Number(reader.Find(second, kThumbnailLength), bytes))
    return false;
  const Bytes b(block, size);
  if (bytes < 4 || !b.Has(at, bytes) || b.U8(at) != 0xFF || b.U8(at + 1) != 0xD8) return false;
  offset = at;
  length = bytes;
  return true;
}

bool ExifForCopy(const unsigned char* block, std::size_t size, std::uint32_t width,
                 std::uint32_t height, std::vector<unsigned char>& copy) {
  copy.clear();
  const ExifReader reader(block, size);
  const std::size_t first = reader.Valid() ? reader.First() : 0;
  if (!first) return false;
  copy.assign(block, block + size);
  SetCopyFields(reader, copy, width, height);

  const std::size_t second = reader.Second();
  if (!second) return true;
  Put(copy, reader.NextLink(first), 0, 4, reader.Tiff().Big());
  // What stays referenced: the header and the other directories with their
  // values. The thumbnail's directory and data go when nothing of that
  // lies after them (the usual layout), otherwise the thumbnail's bytes
  // are cleared where they overlap nothing that stays.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> kept = {{0, 8}};
  KeptRanges(reader, kept);
  std::uint64_t keptEnd = 0;
  for (const auto& range : kept) keptEnd = std::max(keptEnd, range.first + range.second);
  std::size_t offset = 0, length = 0;
  const bool thumbnail = ExifThumbnail(block, size, offset, length);
  const std::uint64_t cut = thumbnail ? std::min<std::uint64_t>(second, offset) : second;
  if (cut >= keptEnd) {
    copy.resize(static_cast<std::size_t>(cut));
  } else if (thumbnail) {
    for (const auto& range : kept)
      if (range.first < offset + length && offset < range.first + range.second) return true;
    std::fill(copy.begin() + static_cast<std::ptrdiff_t>(offset),
              copy.begin() + static_cast<std::ptrdiff_t>(offset + length), 0);
  }
  return true;
}

bool ExifForCopyWithThumbnail(const unsigned char* block, std::size_t size, std::uint32_t width,
                              std::uint32_t height, const std::vector<unsigned char>& thumbnail,
                              std::vector<unsigned char>& copy) {
  copy.clear();
  const ExifReader reader(block, size);
  const std::size_t first = reader.Valid() ? reader.First() : 0;
  const std::size_t second = first ? reader.Second() : 0;
  std::size_t offset = 0, length = 0;
  if (!second || thumbnail.empty() || !ExifThumbnail(block, size, offset, length) ||
      !reader.Find(second, kThumbnailLength))
    return false;
  // Everything that stays, the thumbnail's directory included, before the
  // thumbnail's bytes: those are replaced at the end.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> kept = {{0, 8}};
  KeptRanges(reader, kept);
  reader.Ranges(second, kept);
  for (const auto& range : kept)
    if (range.first + range.second > offset) return false;
  copy.assign(block, block + offset);
  SetCopyFields(reader, copy, width, height);
  const std::size_t entry = reader.Find(second, kThumbnailLength);
  if (reader.Tiff().U16(entry + 2) != kLong && thumbnail.size() > 0xFFFFu) {
    copy.clear();
    return false;
  }
  SetNumber(reader, copy, second, kThumbnailLength, static_cast<std::uint32_t>(thumbnail.size()));
  copy.insert(copy.end(), thumbnail.begin(), thumbnail.end());
  return true;
}

}  // namespace cximage
