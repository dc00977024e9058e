/*
 * Decodes HEIF pictures through a table of libheif functions, and returns false when that table
 * can't be opened. Open runs the container checks on the bytes before the library reads them, then
 * fetches the primary picture's handle into a File, which the later steps share. DecodeHandle
 * turns a handle into pixels, and Finish adds the metadata, applies an EXIF turn where needed and
 * compares the size with the probe's. The reduced path tries a stored thumbnail first and falls
 * back on the primary picture.
 */
#include "ImageHeif.h"

#include <algorithm>

#include "ImageExif.h"
#include "ImageFormat.h"
#include "ImageHeifFile.h"
#include "ImageHeifLibrary.h"

namespace cximage {

namespace {

const std::uint32_t kBrands[] = {FourCc("heic"), FourCc("heix"), FourCc("hevc"),
                                 FourCc("hevx"), FourCc("heim"), FourCc("heis")};
// The last value is the coded item type the probe requires of the primary picture, or of each tile
// when the primary is a grid.
const HeifFileKind kKind = {kBrands, sizeof kBrands / sizeof kBrands[0], FourCc("hvc1")};

// One of the library's objects, released with the function the table
// names for it.
template <typename T, auto HeifLibrary::*Release>
class Owned {
 public:
  // The table must outlive the object, as the release function is looked up in it on destruction.
  // A null pointer is accepted and nothing is released for it.
  explicit Owned(const HeifLibrary& lib, T* p = nullptr) : m_lib(lib), m_p(p) {}
  ~Owned() {
    if (m_p) (m_lib.*Release)(m_p);
  }
  // A copy would release the same object twice.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T* Get() const { return m_p; }
  // For a library call to fill in. Use it only while the pointer is null: an object already held
  // would be overwritten without being released.
  T** Out() { return &m_p; }

 private:
  const HeifLibrary& m_lib;
  T* m_p;
};

using Handle = Owned<heif_image_handle, &HeifLibrary::heif_image_handle_release>;
using Image = Owned<heif_image, &HeifLibrary::heif_image_release>;

class Context : public Owned<heif_context, &HeifLibrary::heif_context_free> {
 public:
  explicit Context(const HeifLibrary& lib) : Owned(lib, lib.heif_context_alloc()) {}
};

class Options : public Owned<heif_decoding_options, &HeifLibrary::heif_decoding_options_free> {
 public:
  explicit Options(const HeifLibrary& lib) : Owned(lib, lib.heif_decoding_options_alloc()) {}
};

bool Succeeded(const heif_error& error) { return error.code == heif_error_Ok; }

// The file read by the library, and its primary picture.
struct File {
  // Members are destroyed in reverse order, so the picture's handle is released before the context
  // it came from. Keep `context` declared ahead of `primary`.
  explicit File(const HeifLibrary& library) : lib(library), context(library), primary(library) {}
  const HeifLibrary& lib;
  Context context;
  Handle primary;
  HeifLayout layout;
};

bool Open(const unsigned char* data, std::size_t size, File& file) {
  // The probe comes first, so that the library is never given a file whose boxes or sizes were
  // refused. The context is null if its allocation failed.
  if (!ProbeHeifFile(Bytes(data, size), kKind, file.layout) || !file.context.Get()) return false;
  const HeifLibrary& lib = file.lib;
  // The library's own limit (on each side) matches ours; the pixel count
  // was checked on the file's declared sizes.
  lib.heif_context_set_maximum_image_size_limit(file.context.Get(), static_cast<int>(kMaxSide));
  // The library keeps pointing into `data`, so the buffer must stay valid and unchanged for as
  // long as the File is used. Both callers keep the File local to the call that received the
  // buffer.
  return Succeeded(lib.heif_context_read_from_memory_without_copy(file.context.Get(), data, size,
                                                                  nullptr)) &&
         Succeeded(
             lib.heif_context_get_primary_image_handle(file.context.Get(), file.primary.Out()));
}

// One picture of the file decoded to 8-bit interleaved samples, its
// rotation, mirror and clean aperture applied by the library.
bool DecodeHandle(const HeifLibrary& lib, const heif_image_handle* handle, Pixels& pixels,
                  unsigned& bpp) {
  const bool alpha = lib.heif_image_handle_has_alpha_channel(handle) != 0;
  Options options(lib);
  if (!options.Get()) return false;
  // The options structure grows with its version, and this field exists from version 2 on. Writing
  // it for an older library would touch memory beyond the structure.
  if (options.Get()->version >= 2) options.Get()->convert_hdr_to_8bit = 1;
  Image image(lib);
  if (!Succeeded(lib.heif_decode_image(
          handle, image.Out(), heif_colorspace_RGB,
          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.Get())) ||
      !image.Get())
    return false;
  // The copy below takes one byte per sample, so a picture that was not brought down to 8 bits is
  // refused.
  if (lib.heif_image_get_bits_per_pixel_range(image.Get(), heif_channel_interleaved) != 8)
    return false;
  const int width = lib.heif_image_get_width(image.Get(), heif_channel_interleaved);
  const int height = lib.heif_image_get_height(image.Get(), heif_channel_interleaved);
  int stride = 0;
  const std::uint8_t* plane =
      lib.heif_image_get_plane_readonly(image.Get(), heif_channel_interleaved, &stride);
  const unsigned channels = alpha ? 4u : 3u;
  // The stride may include padding after a row but must cover the row's samples, or reading would
  // run into the next row and past the last one.
  if (!plane || width <= 0 || height <= 0 || stride < static_cast<int>(channels) * width)
    return false;
  if (!PixelsFromRgb(plane, static_cast<std::size_t>(stride), static_cast<std::uint32_t>(width),
                     static_cast<std::uint32_t>(height), alpha, pixels))
    return false;
  bpp = alpha ? 32 : 24;
  return true;
}

// The primary picture's ICC profile and EXIF block.
void ReadMetadata(const HeifLibrary& lib, const heif_image_handle* handle, JpegMetadata& metadata) {
  const heif_color_profile_type type = lib.heif_image_handle_get_color_profile_type(handle);
  // These two types carry a raw ICC profile; a profile given as coded colour parameters is left
  // out.
  if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
    const std::size_t size = lib.heif_image_handle_get_raw_color_profile_size(handle);
    std::vector<unsigned char> icc(size);
    if (size && Succeeded(lib.heif_image_handle_get_raw_color_profile(handle, icc.data())))
      metadata.icc.swap(icc);
  }
  if (lib.heif_image_handle_get_number_of_metadata_blocks(handle, "Exif") < 1) return;
  heif_item_id id = 0;
  // One identifier is requested, so just the first EXIF block is used, however many there are.
  if (lib.heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) != 1) return;
  const std::size_t size = lib.heif_image_handle_get_metadata_size(handle, id);
  std::vector<unsigned char> block(size);
  if (size && Succeeded(lib.heif_image_handle_get_metadata(handle, id, block.data())))
    metadata.exif = ExifTiffOfItem(block.data(), block.size());
}

// The decoded picture and what goes with it: the EXIF orientation applied
// when the container turns nothing itself. The primary picture must have
// the size the probe gave before decoding: a file the library reads
// otherwise (a damaged one) is refused.
bool Finish(const File& file, bool primary, Pixels& pixels, unsigned bpp, DecodedPicture& picture) {
  // The metadata must be read before the turn, which depends on its EXIF block.
  ReadMetadata(file.lib, file.primary.Get(), picture.metadata);
  if (!file.layout.transformed && !picture.metadata.exif.empty()) {
    const unsigned orientation =
        ExifOrientation(picture.metadata.exif.data(), picture.metadata.exif.size());
    if (orientation > 1 && !Orient(pixels, orientation, pixels)) return false;
  }
  // Compared after the turn, because the probe's size already includes it: 4000x3000 samples with
  // orientation 6 match a probed 3000x4000. A thumbnail has its own size and skips the test.
  if (primary && (pixels.Width() != file.layout.width || pixels.Height() != file.layout.height))
    return false;
  picture.pixels = std::move(pixels);
  picture.bpp = bpp;
  picture.lossless = false;
  picture.quality = 0;
  return true;
}

bool Decode(const unsigned char* data, std::size_t size, DecodedPicture& picture) {
  const HeifLibrary* lib = OpenHeifLibrary();
  if (!lib) return false;
  File file(*lib);
  if (!Open(data, size, file)) return false;
  Pixels pixels;
  unsigned bpp = 0;
  return DecodeHandle(*lib, file.primary.Get(), pixels, bpp) &&
         Finish(file, true, pixels, bpp, picture);
}

// The smallest of the file's thumbnails that covers the primary picture
// fitted in the box, decoded; false when none does (the caller then
// decodes the primary picture).
bool DecodeThumbnail(const File& file, std::uint32_t maxWidth, std::uint32_t maxHeight,
                     Pixels& pixels, unsigned& bpp) {
  const HeifLibrary& lib = file.lib;
  const int count = lib.heif_image_handle_get_number_of_thumbnails(file.primary.Get());
  // With no thumbnails, or an implausible number of them, the primary picture is decoded instead.
  if (count < 1 || count > 64) return false;
  // The scale never exceeds 1, so a large box asks for no more than the full size. For a 4000x3000
  // picture and a 1000x1000 box it is 0.25, and a thumbnail must be at least 1000x750.
  const double scale = std::min(1.0, std::min(static_cast<double>(maxWidth) / file.layout.width,
                                              static_cast<double>(maxHeight) / file.layout.height));
  const std::uint32_t needWidth =
      std::max<std::uint32_t>(1, static_cast<std::uint32_t>(file.layout.width * scale));
  const std::uint32_t needHeight =
      std::max<std::uint32_t>(1, static_cast<std::uint32_t>(file.layout.height * scale));
  std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
  const int listed =
      lib.heif_image_handle_get_list_of_thumbnail_IDs(file.primary.Get(), ids.data(), count);
  heif_item_id best = 0;
  std::uint64_t bestArea = 0;
  // The library may list fewer identifiers than it counted; the rest of the array is not used.
  for (int i = 0; i < listed && i < count; ++i) {
    Handle thumbnail(lib);
    if (!Succeeded(
            lib.heif_image_handle_get_thumbnail(file.primary.Get(), ids[i], thumbnail.Out())))
      continue;
    const int w = lib.heif_image_handle_get_width(thumbnail.Get());
    const int h = lib.heif_image_handle_get_height(thumbnail.Get());
    if (w <= 0 || h <= 0 || static_cast<std::uint32_t>(w) < needWidth ||
        static_cast<std::uint32_t>(h) < needHeight)
      continue;
    const std::uint64_t area = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    // Zero means nothing chosen yet, which works as the sides were just checked to be positive. Of
    // two equal areas the first stays.
    if (!bestArea || area < bestArea) {
      best = ids[i];
      bestArea = area;
    }
  }
  if (!bestArea) return false;
  // The handles opened in the loop are released at the end of each turn, so the chosen thumbnail
  // is opened again by its identifier.
  Handle thumbnail(lib);
  return Succeeded(
             lib.heif_image_handle_get_thumbnail(file.primary.Get(), best, thumbnail.Out())) &&
         DecodeHandle(lib, thumbnail.Get(), pixels, bpp);
}

bool DecodeReduced(const unsigned char* data, std::size_t size, std::uint32_t maxWidth,
                   std::uint32_t maxHeight, DecodedPicture& picture) {
  const HeifLibrary* lib = OpenHeifLibrary();
  if (!lib) return false;
  File file(*lib);
  if (!Open(data, size, file)) return false;
  Pixels pixels;
  unsigned bpp = 0;
  // A thumbnail that fails to decode leads on to the primary picture. One that decodes is turned
  // by the primary picture's EXIF orientation in Finish.
  if (DecodeThumbnail(file, maxWidth, maxHeight, pixels, bpp))
    return Finish(file, false, pixels, bpp, picture);
  return DecodeHandle(*lib, file.primary.Get(), pixels, bpp) &&
         Finish(file, true, pixels, bpp, picture);
}

}  // namespace

const FormatCodec kHeifCodec = {CXIMAGE_FORMAT_HEIF, false,  ProbeHeifKind<kKind>, Decode,
                                DecodeReduced,       nullptr};

}  // namespace cximage
