// The decoders of the small formats the image layer reads itself (TGA,
// PCX, WBMP, PNM, Sun raster, PGX, GIF) on any bytes: a file the probe
// accepts decodes to a picture of the size it gave, and that picture,
// written again in its format, probes and decodes to the same size. A file
// it refuses is never decoded (as CxImage::Load does).
//
// Input: a byte choosing the format, then the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "ImageGif.h"
#include "ImagePcx.h"
#include "ImagePgx.h"
#include "ImagePnm.h"
#include "ImageRas.h"
#include "ImageTga.h"
#include "ImageWbmp.h"

namespace {

const cximage::FormatCodec* const kCodecs[] = {
    &cximage::kTgaCodec, &cximage::kPcxCodec, &cximage::kWbmpCodec, &cximage::kPnmCodec,
    &cximage::kRasCodec, &cximage::kPgxCodec, &cximage::kGifCodec};

// Pictures above this are skipped: their decoding is slow, not more telling.
const std::uint64_t kMostPixels = 1u << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const cximage::FormatCodec& codec = *kCodecs[data[0] % (sizeof kCodecs / sizeof kCodecs[0])];
  const unsigned char* file = data + 1;
  const std::size_t length = size - 1;
  cximage::ProbeResult probe;
  const bool whole = codec.probe(cximage::Bytes(file, length), probe);
  if (!whole || std::uint64_t(probe.width) * probe.height > kMostPixels) return 0;
  cximage::DecodedPicture picture;
  FUZZ_CHECK(codec.decode(file, length, picture), "a probed file does not decode");
  FUZZ_CHECK(picture.pixels.Width() == probe.width && picture.pixels.Height() == probe.height,
             "decoded %ux%u, probed %ux%u", picture.pixels.Width(), picture.pixels.Height(),
             probe.width, probe.height);
  FUZZ_CHECK(picture.palette.size() <= 256, "a palette of %zu colours", picture.palette.size());

  std::vector<unsigned char> written;
  const cximage::EncodeInput input = {picture.pixels,           picture.bpp,      picture.palette,
                                      picture.transparentIndex, picture.lossless, picture.quality};
  // GIF leaves pictures of more colours than a palette holds to the
  // system's encoder, which the native build does not have.
  if (!codec.encode(input, written)) {
    FUZZ_CHECK(codec.iFormat == cximage::kGifCodec.iFormat, "a decoded picture is not written");
    return 0;
  }
  cximage::ProbeResult again;
  FUZZ_CHECK(codec.probe(cximage::Bytes(written.data(), written.size()), again) &&
                 again.width == probe.width && again.height == probe.height,
             "the file written is not recognised");
  cximage::DecodedPicture back;
  FUZZ_CHECK(codec.decode(written.data(), written.size(), back) &&
                 back.pixels.Width() == probe.width && back.pixels.Height() == probe.height,
             "the file written does not decode to the same size");
  return 0;
}
