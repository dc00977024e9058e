#include "ImageWebp.h"

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "ImageExif.h"
#include "ImageFormat.h"
#include "extras/extras.h"

namespace cximage {

namespace {

// A lossy file is re-encoded at this quality when its own cannot be
// estimated.
const int kDefaultQuality = 90;

// The chunks of a RIFF "WEBP" file, each wholly inside the file and the
// RIFF size. A truncated file is refused here: libwebp's header parsing
// reads only the first bytes.
bool WholeRiff(const Bytes& b) {
  if (!b.Equals(0, "RIFF", 4) || !b.Equals(8, "WEBP", 4)) return false;
  const std::uint64_t end = 8ull + b.Le32(4);
  if (end > b.Size() || end < 20) return false;
  std::uint64_t at = 12;
  while (at < end) {
    if (at + 8 > end) return false;
    const std::uint64_t next = at + 8 + b.Le32(static_cast<std::size_t>(at) + 4);
    if (next > end) return false;
    at = next + (next & 1);  // chunks are padded to an even size
  }
  return at <= end + 1;
}

// A chunk of the file's container (EXIF, ICCP), empty when there is none.
std::vector<unsigned char> Chunk(const unsigned char* data, std::size_t size, const char* name) {
  std::vector<unsigned char> result;
  const WebPData bytes = {data, size};
  WebPDemuxer* demux = WebPDemux(&bytes);
  if (!demux) return result;
  WebPChunkIterator chunk;
  if (WebPDemuxGetChunk(demux, name, 1, &chunk)) {
    result.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  WebPDemuxDelete(demux);
  return result;
}

// The EXIF chunk as a TIFF structure: some writers keep the "Exif\0\0"
// prefix of a JPEG's segment.
std::vector<unsigned char> ExifBlock(const unsigned char* data, std::size_t size) {
  std::vector<unsigned char> exif = Chunk(data, size, "EXIF");
  if (exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0)
    exif.erase(exif.begin(), exif.begin() + 6);
  return exif;
}

bool Features(const unsigned char* data, std::size_t size, WebPBitstreamFeatures& features) {
  return WebPGetFeatures(data, size, &features) == VP8_STATUS_OK &&
         WithinPixelLimit(static_cast<std::uint32_t>(features.width),
                          static_cast<std::uint32_t>(features.height));
}

bool Probe(const Bytes& b, ProbeResult& result) {
  WebPBitstreamFeatures features;
  if (!WholeRiff(b) || !Features(b.At(0), b.Size(), features)) return false;
  const std::vector<unsigned char> exif = ExifBlock(b.At(0), b.Size());
  const bool swap = ExifOrientation(exif.data(), exif.size()) >= 5;
  result.width = static_cast<std::uint32_t>(swap ? features.height : features.width);
  result.height = static_cast<std::uint32_t>(swap ? features.width : features.height);
  return true;
}

// The first frame of an animation, composed on its canvas.
bool DecodeFirstFrame(const unsigned char* data, std::size_t size, Pixels& pixels) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return false;
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  const WebPData bytes = {data, size};
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&bytes, &options);
  if (!decoder) return false;
  WebPAnimInfo info;
  std::uint8_t* frame = nullptr;
  int timestamp = 0;
  const bool ok = WebPAnimDecoderGetInfo(decoder, &info) &&
                  WebPAnimDecoderGetNext(decoder, &frame, &timestamp) &&
                  pixels.Allocate(info.canvas_width, info.canvas_height, 4);
  if (ok) std::memcpy(pixels.Data(), frame, pixels.Size());
  WebPAnimDecoderDelete(decoder);
  return ok;
}

// Whether an animation's first frame is stored losslessly (the file's own
// format says "mixed").
bool FirstFrameLossless(const unsigned char* data, std::size_t size) {
  const WebPData bytes = {data, size};
  WebPDemuxer* demux = WebPDemux(&bytes);
  if (!demux) return false;
  WebPIterator frame;
  WebPBitstreamFeatures features;
  bool lossless = false;
  if (WebPDemuxGetFrame(demux, 1, &frame)) {
    lossless =
        WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features) == VP8_STATUS_OK &&
        features.format == 2;
    WebPDemuxReleaseIterator(&frame);
  }
  WebPDemuxDelete(demux);
  return lossless;
}

// A still picture decoded straight into the pixels, scaled to width x
// height (its own size: not scaled).
bool DecodeStill(const unsigned char* data, std::size_t size, const WebPBitstreamFeatures& features,
                 std::uint32_t width, std::uint32_t height, Pixels& pixels) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return false;
  const unsigned channels = features.has_alpha ? 4 : 3;
  if (!pixels.Allocate(width, height, channels)) return false;
  if (width != static_cast<std::uint32_t>(features.width) ||
      height != static_cast<std::uint32_t>(features.height)) {
    config.options.use_scaling = 1;
    config.options.scaled_width = static_cast<int>(width);
    config.options.scaled_height = static_cast<int>(height);
  }
  config.output.colorspace = channels == 4 ? MODE_BGRA : MODE_BGR;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = pixels.Data();
  config.output.u.RGBA.stride = static_cast<int>(pixels.Stride());
  config.output.u.RGBA.size = pixels.Size();
  const bool ok = WebPDecode(data, size, &config) == VP8_STATUS_OK;
  WebPFreeDecBuffer(&config.output);
  return ok;
}

// Decodes at width x height as stored (0: the picture's own size), then
// stands the picture upright and keeps what a JPEG made from it carries.
bool DecodeAt(const unsigned char* data, std::size_t size, std::uint32_t maxWidth,
              std::uint32_t maxHeight, DecodedPicture& picture) {
  WebPBitstreamFeatures features;
  if (!Features(data, size, features)) return false;
  const std::vector<unsigned char> exif = ExifBlock(data, size);
  const unsigned orientation = ExifOrientation(exif.data(), exif.size());
  Pixels pixels;
  if (features.has_animation) {
    if (!DecodeFirstFrame(data, size, pixels)) return false;
  } else {
    std::uint32_t width = static_cast<std::uint32_t>(features.width);
    std::uint32_t height = static_cast<std::uint32_t>(features.height);
    if (maxWidth && maxHeight) {
      // The box as stored; the smallest scale that still covers it.
      if (orientation >= 5) std::swap(maxWidth, maxHeight);
      const double scale =
          std::max(static_cast<double>(maxWidth) / width, static_cast<double>(maxHeight) / height);
      if (scale < 1) {
        width = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::ceil(width * scale)));
        height = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::ceil(height * scale)));
      }
    }
    if (!DecodeStill(data, size, features, width, height, pixels)) return false;
  }
  if (orientation != 1 && !Orient(pixels, orientation, pixels)) return false;
  picture.pixels = std::move(pixels);
  picture.bpp = picture.pixels.Channels() == 4 ? 32 : 24;
  picture.lossless =
      features.format == 2 || (features.has_animation && FirstFrameLossless(data, size));
  const int quality = picture.lossless ? 0 : VP8EstimateQuality(data, size);
  picture.quality = quality >= 1 && quality <= 100 ? quality : 0;
  picture.metadata.exif = exif;
  picture.metadata.icc = Chunk(data, size, "ICCP");
  return true;
}

bool Decode(const unsigned char* data, std::size_t size, DecodedPicture& picture) {
  return DecodeAt(data, size, 0, 0, picture);
}

bool DecodeReduced(const unsigned char* data, std::size_t size, std::uint32_t maxWidth,
                   std::uint32_t maxHeight, DecodedPicture& picture) {
  return DecodeAt(data, size, maxWidth, maxHeight, picture);
}

int WriteToVector(const std::uint8_t* data, std::size_t size, const WebPPicture* picture) {
  auto* file = static_cast<std::vector<unsigned char>*>(picture->custom_ptr);
  try {
    file->insert(file->end(), data, data + size);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

bool Encode(const EncodeInput& input, std::vector<unsigned char>& file) {
  const Pixels& pixels = input.pixels;
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return false;
  config.lossless = input.lossless ? 1 : 0;
  if (input.lossless) {
    // Colours under clear pixels are kept too: lossless means every value.
    config.exact = 1;
    config.quality = 75;
  } else {
    config.quality = static_cast<float>(
        input.quality >= 1 && input.quality <= 100 ? input.quality : kDefaultQuality);
  }
  config.method = 4;
  picture.use_argb = config.lossless;
  picture.width = static_cast<int>(pixels.Width());
  picture.height = static_cast<int>(pixels.Height());
  const int stride = static_cast<int>(pixels.Stride());
  const bool imported = pixels.Channels() == 4
                            ? WebPPictureImportBGRA(&picture, pixels.Data(), stride)
                            : WebPPictureImportBGR(&picture, pixels.Data(), stride);
  file.clear();
  picture.writer = WriteToVector;
  picture.custom_ptr = &file;
  const bool ok = imported && WebPValidateConfig(&config) && WebPEncode(&config, &picture);
  WebPPictureFree(&picture);
  return ok && !file.empty();
}

}  // namespace

const FormatCodec kWebpCodec = {CXIMAGE_FORMAT_WEBP, false, Probe, Decode, DecodeReduced, Encode};

}  // namespace cximage
