#include "ImageAvif.h"

#include <avif/avif.h>

#include "ImageExif.h"
#include "ImageFormat.h"
#include "ImageHeifFile.h"

namespace cximage {

namespace {

const std::uint32_t kBrands[] = {FourCc("avif"), FourCc("avis")};
const HeifFileKind kKind = {kBrands, sizeof kBrands / sizeof kBrands[0], FourCc("av01")};

class Decoder {
 public:
  Decoder() : m_p(avifDecoderCreate()) {}
  ~Decoder() {
    if (m_p) avifDecoderDestroy(m_p);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  avifDecoder* Get() const { return m_p; }

 private:
  avifDecoder* m_p;
};

// The EXIF orientation that does what the container's rotation (a number
// of anticlockwise quarter turns) does.
const unsigned kRotationOrientation[4] = {1, 8, 3, 6};

// The container's clean aperture, rotation and mirror, in that order.
bool ApplyTransforms(const avifImage& image, Pixels& pixels) {
  if (image.transformFlags & AVIF_TRANSFORM_CLAP) {
    avifCropRect rect;
    avifDiagnostics diagnostics;
    if (avifCropRectConvertCleanApertureBox(&rect, &image.clap, image.width, image.height,
                                            image.yuvFormat, &diagnostics) &&
        (rect.width != image.width || rect.height != image.height) &&
        !Crop(pixels, rect.x, rect.y, rect.width, rect.height, pixels))
      return false;
  }
  if ((image.transformFlags & AVIF_TRANSFORM_IROT) && (image.irot.angle & 3) &&
      !Orient(pixels, kRotationOrientation[image.irot.angle & 3], pixels))
    return false;
  // Mode 0 exchanges top and bottom, 1 left and right.
  if ((image.transformFlags & AVIF_TRANSFORM_IMIR) &&
      !Orient(pixels, image.imir.mode == 0 ? 4 : 2, pixels))
    return false;
  return true;
}

bool Decode(const unsigned char* data, std::size_t size, DecodedPicture& picture) {
  HeifLayout layout;
  if (!ProbeHeifFile(Bytes(data, size), kKind, layout)) return false;
  Decoder decoder;
  avifDecoder* d = decoder.Get();
  if (!d) return false;
  d->imageSizeLimit = static_cast<std::uint32_t>(kMaxPixels);
  d->imageDimensionLimit = kMaxSide;
  // Files that leave out a property the format asks for are common, and
  // harmless here.
  d->strictFlags = AVIF_STRICT_DISABLED;
  d->ignoreXMP = AVIF_TRUE;
  if (avifDecoderSetIOMemory(d, data, size) != AVIF_RESULT_OK ||
      avifDecoderParse(d) != AVIF_RESULT_OK || avifDecoderNextImage(d) != AVIF_RESULT_OK)
    return false;
  const avifImage& image = *d->image;
  const bool alpha = image.alphaPlane != nullptr;
  Pixels pixels;
  if (!pixels.Allocate(image.width, image.height, alpha ? 4 : 3)) return false;
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, &image);
  rgb.depth = 8;
  rgb.format = alpha ? AVIF_RGB_FORMAT_BGRA : AVIF_RGB_FORMAT_BGR;
  rgb.alphaPremultiplied = AVIF_FALSE;
  rgb.pixels = pixels.Data();
  rgb.rowBytes = static_cast<std::uint32_t>(pixels.Stride());
  if (avifImageYUVToRGB(&image, &rgb) != AVIF_RESULT_OK || !ApplyTransforms(image, pixels))
    return false;
  if (image.icc.size) picture.metadata.icc.assign(image.icc.data, image.icc.data + image.icc.size);
  if (image.exif.size) {
    picture.metadata.exif = ExifTiffOfItem(image.exif.data, image.exif.size);
    const unsigned orientation =
        picture.metadata.exif.empty()
            ? 1
            : ExifOrientation(picture.metadata.exif.data(), picture.metadata.exif.size());
    if (!layout.transformed && orientation > 1 && !Orient(pixels, orientation, pixels))
      return false;
  }
  // A file read one way by the probe and another by the library (a
  // damaged one) is refused: the size given before decoding holds.
  if (pixels.Width() != layout.width || pixels.Height() != layout.height) return false;
  picture.pixels = std::move(pixels);
  picture.bpp = alpha ? 32 : 24;
  picture.lossless = false;
  picture.quality = 0;
  return true;
}

}  // namespace

const FormatCodec kAvifCodec = {
    CXIMAGE_FORMAT_AVIF, false, ProbeHeifKind<kKind>, Decode, nullptr, nullptr};

}  // namespace cximage
