/*
 * Holds the table of codecs and searches it in two ways: by format number, or by letting codecs
 * probe the bytes until one accepts them.
 */
#include "ImageFormatCodecs.h"

#include "ImageAvif.h"
#include "ImageGif.h"
#include "ImageHeif.h"
#include "ImageJp2.h"
#include "ImageMetafile.h"
#include "ImagePcx.h"
#include "ImagePgx.h"
#include "ImagePnm.h"
#include "ImageRas.h"
#include "ImageTga.h"
#include "ImageWbmp.h"
#include "ImageWebp.h"

namespace cximage {

namespace {

// One row per codec; those without a signature are probed last.
const FormatCodec* const kCodecs[] = {
    &kGifCodec,      &kPcxCodec,  &kPnmCodec, &kRasCodec,  &kPgxCodec,
    &kWebpCodec,     &kJp2Codec,  &kJpcCodec, &kHeifCodec, &kAvifCodec,
#ifdef _WIN32
    &kMetafileCodec,
#endif
    &kTgaCodec,      &kWbmpCodec,
};

}  // namespace

const FormatCodec* FindFormatCodec(int iFormat) {
  for (const FormatCodec* codec : kCodecs)
    if (codec && codec->iFormat == iFormat) return codec;
  return nullptr;
}

bool ProbeFormatCodecs(const unsigned char* data, std::size_t size, int iNamedFormat,
                       ProbeResult& result) {
  const Bytes bytes(data, size);
  // The first pass tries the codecs with a signature, the second only the one the caller named. A
  // signature therefore wins over a wrong extension, and with iNamedFormat 0 the second pass
  // matches no format number.
  for (int pass = 0; pass < 2; ++pass) {
    for (const FormatCodec* codec : kCodecs) {
      if (!codec || codec->bNeedsName != (pass == 1)) continue;
      if (codec->bNeedsName && codec->iFormat != iNamedFormat) continue;
      // Clears whatever a codec that refused the bytes may have filled in.
      result = ProbeResult();
      if (codec->probe(bytes, result)) {
        result.iFormat = codec->iFormat;
        return true;
      }
    }
  }
  result = ProbeResult();
  return false;
}

}  // namespace cximage
