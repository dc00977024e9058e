/*
 * Puts one input through a codec's function pointers, with the size given by the probe as the
 * yardstick for both decodes. A codec may refuse damaged bytes at any of these steps without a
 * finding; FUZZ_CHECK aborts only when an accepted result contradicts another or the codec rejects
 * its own output. The reduced decode starts again from the input bytes, so it runs even when the
 * full decode refused them.
 */
#include "CodecFuzz.h"

#include <vector>

#include "FuzzSupport.h"

namespace fuzzsupport {

namespace {

// 4 << 20 is 4,194,304, so a 2048x2048 picture is still decoded.
const std::uint64_t kMaxFuzzPixels = 4u << 20;

void CheckPicture(const cximage::DecodedPicture& picture, const char* what) {
  const unsigned channels = picture.pixels.Channels();
  FUZZ_CHECK(channels == 3 || channels == 4, "%s: %u channels", what, channels);
  // Four channels and 32 bpp must come together: 3 channels with 8 bpp pass, 4 channels with 24
  // bpp fail.
  FUZZ_CHECK((channels == 4) == (picture.bpp == 32), "%s: bpp %u with %u channels", what,
             picture.bpp, channels);
}

}  // namespace

void FuzzCodec(const cximage::FormatCodec& codec, const std::uint8_t* data, std::size_t size) {
  cximage::ProbeResult probe;
  if (!codec.probe(cximage::Bytes(data, size), probe)) return;
  FUZZ_CHECK(cximage::WithinPixelLimit(probe.width, probe.height), "probe gave %ux%u", probe.width,
             probe.height);
  // The product is taken in 64 bits: in 32, 65536 x 65536 would wrap to 0 and pass.
  if (std::uint64_t(probe.width) * probe.height > kMaxFuzzPixels) return;
  cximage::DecodedPicture picture;
  if (codec.decode(data, size, picture)) {
    CheckPicture(picture, "decode");
    FUZZ_CHECK(picture.pixels.Width() == probe.width && picture.pixels.Height() == probe.height,
               "decoded %ux%u, probed %ux%u", picture.pixels.Width(), picture.pixels.Height(),
               probe.width, probe.height);
    std::vector<unsigned char> file;
    if (codec.encode && codec.encode({picture.pixels, picture.bpp, picture.palette,
                                      picture.transparentIndex, picture.lossless, picture.quality},
                                     file)) {
      cximage::DecodedPicture again;
      // A refusal is a finding here, since the codec wrote these bytes itself. Only sizes are
      // compared, so lossy encoding passes.
      FUZZ_CHECK(codec.decode(file.data(), file.size(), again), "the encoded picture fails");
      FUZZ_CHECK(again.pixels.Width() == picture.pixels.Width() &&
                     again.pixels.Height() == picture.pixels.Height(),
                 "encoded %ux%u, decoded again %ux%u", picture.pixels.Width(),
                 picture.pixels.Height(), again.pixels.Width(), again.pixels.Height());
    }
  }
  cximage::DecodedPicture reduced;
  if (codec.decodeReduced && codec.decodeReduced(data, size, 32, 32, reduced)) {
    CheckPicture(reduced, "reduced decode");
    FUZZ_CHECK(reduced.pixels.Width() <= probe.width && reduced.pixels.Height() <= probe.height,
               "reduced to %ux%u from %ux%u", reduced.pixels.Width(), reduced.pixels.Height(),
               probe.width, probe.height);
  }
}

}  // namespace fuzzsupport
