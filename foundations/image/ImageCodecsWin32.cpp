// Decoding and the PNG, GIF and TIFF encoders through the Windows Imaging
// Component. Every call initialises COM for its own duration, so that any
// thread may use it, whether or not it initialised COM itself.
#include <windows.h>
// after windows.h
#include <objbase.h>
#include <wincodec.h>

#include <cstring>
#include <memory>
#include <new>

#include "ImageCodecs.h"
#include "ImageFormat.h"

namespace cximage {

namespace {

// COM for this thread for as long as the object lives. A thread already in
// a single-threaded apartment keeps it (RPC_E_CHANGED_MODE): COM is usable
// there too, and nothing is to be undone.
class ComScope {
 public:
  ComScope() : m_hr(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  // COM counts initialisations per thread, and S_FALSE (already initialised in this mode) counts
  // as one, so every success needs its own CoUninitialize. RPC_E_CHANGED_MODE is a failure code
  // and is skipped here, although Usable accepts it.
  ~ComScope() {
    if (SUCCEEDED(m_hr)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  bool Usable() const { return SUCCEEDED(m_hr) || m_hr == RPC_E_CHANGED_MODE; }

 private:
  HRESULT m_hr;
};

// Releases an interface when it goes out of scope.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  // A copy would hold the same pointer without an AddRef, and the two destructors would release it
  // twice.
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* operator->() const { return m_p; }
  T* Get() const { return m_p; }
  // Gives a call the place to store a new interface. Whatever was held is released first, so the
  // slot is null when handed out and reuse does not leak a reference.
  T** Out() {
    Reset();
    return &m_p;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }
  void Reset() {
    if (m_p) m_p->Release();
    m_p = nullptr;
  }

 private:
  T* m_p = nullptr;
};

// COM must already be usable on this thread, so callers check a live ComScope first.
bool CreateFactory(ComPtr<IWICImagingFactory>& factory) {
  return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory, factory.OutVoid()));
}

// Null means no container is known for the format, which Frame::Open and EncodeWithSystem take as
// a refusal. The returned pointers are to constants and need no release.
const GUID* ContainerOf(int iFormat) {
  switch (iFormat) {
    case CXIMAGE_FORMAT_BMP:
      return &GUID_ContainerFormatBmp;
    case CXIMAGE_FORMAT_GIF:
      return &GUID_ContainerFormatGif;
    case CXIMAGE_FORMAT_JPG:
      return &GUID_ContainerFormatJpeg;
    case CXIMAGE_FORMAT_PNG:
      return &GUID_ContainerFormatPng;
    case CXIMAGE_FORMAT_ICO:
      return &GUID_ContainerFormatIco;
    case CXIMAGE_FORMAT_TIF:
      return &GUID_ContainerFormatTiff;
    default:
      return nullptr;
  }
}

struct FormatDepth {
  const GUID* pFormat;
  unsigned bpp;
  // DecodeImage sends such a source through 4 channels and looks for transparency afterwards; a
  // grey source has none and goes straight to 3.
  bool bPalette;  // may hold transparent entries
};

// The depth reported for a source pixel format; formats not listed are
// true colour without alpha (24).
const FormatDepth kFormatDepths[] = {
    {&GUID_WICPixelFormat1bppIndexed, 1, true},
    {&GUID_WICPixelFormat2bppIndexed, 2, true},
    {&GUID_WICPixelFormat4bppIndexed, 4, true},
    {&GUID_WICPixelFormat8bppIndexed, 8, true},
    {&GUID_WICPixelFormatBlackWhite, 1, false},
    {&GUID_WICPixelFormat2bppGray, 2, false},
    {&GUID_WICPixelFormat4bppGray, 4, false},
    {&GUID_WICPixelFormat8bppGray, 8, false},
    {&GUID_WICPixelFormat16bppGray, 8, false},
    {&GUID_WICPixelFormat32bppBGRA, 32, false},
    {&GUID_WICPixelFormat32bppRGBA, 32, false},
    {&GUID_WICPixelFormat32bppPBGRA, 32, false},
    {&GUID_WICPixelFormat32bppPRGBA, 32, false},
    {&GUID_WICPixelFormat64bppRGBA, 32, false},
    {&GUID_WICPixelFormat64bppBGRA, 32, false},
    {&GUID_WICPixelFormat64bppPRGBA, 32, false},
    {&GUID_WICPixelFormat64bppPBGRA, 32, false},
    {&GUID_WICPixelFormat128bppRGBAFloat, 32, false},
    {&GUID_WICPixelFormat40bppCMYKAlpha, 32, false},
    {&GUID_WICPixelFormat80bppCMYKAlpha, 32, false},
};

// A plain search by GUID. A format outside the table, such as 48-bit RGB, falls through to 24
// without a palette.
void DepthOf(const GUID& format, unsigned& bpp, bool& bPalette) {
  for (const FormatDepth& entry : kFormatDepths)
    if (IsEqualGUID(format, *entry.pFormat)) {
      bpp = entry.bpp;
      bPalette = entry.bPalette;
      return;
    }
  bpp = 24;
  bPalette = false;
}

}  // namespace

namespace {

// The first frame of a file, its size (within the limit) and pixel format.
struct Frame {
  // Members are destroyed in reverse order, so the frame goes before its decoder, the decoder
  // before the stream and the factory last.
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  UINT width = 0, height = 0;
  WICPixelFormatGUID format = {};
  int iFormat = 0;

  // Each step needs the one before it, and the chain stops at the first failure. The stream reads
  // the caller's memory in place, so `data` must stay valid as long as this object. The container
  // found by the system must be the one the prober named, and the pixel limit is checked before
  // anyone allocates from width and height.
  bool Open(const unsigned char* data, std::size_t size, const ProbeResult& probe) {
    const GUID* pContainer = ContainerOf(probe.iFormat);
    GUID container;
    iFormat = probe.iFormat;
    return data && pContainer && size > 0 && size <= 0xFFFFFFFFu && CreateFactory(factory) &&
           SUCCEEDED(factory->CreateStream(stream.Out())) &&
           SUCCEEDED(
               stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))) &&
           SUCCEEDED(factory->CreateDecoderFromStream(
               stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Out())) &&
           SUCCEEDED(decoder->GetContainerFormat(&container)) &&
           IsEqualGUID(container, *pContainer) && SUCCEEDED(decoder->GetFrame(0, frame.Out())) &&
           SUCCEEDED(frame->GetSize(&width, &height)) && WithinPixelLimit(width, height) &&
           SUCCEEDED(frame->GetPixelFormat(&format));
  }

  // The frame's depth (as DepthOf gives it) and, for an indexed format, its
  // palette (none when the system gives none). A GIF always decodes as
  // 8-bit indices: its depth is that of its colour table.
  void Depth(unsigned& bpp, bool& bPalette, Palette& palette) {
    // The table's depth stands unless the GIF step at the end replaces it, so every early return
    // below still leaves a valid bpp with an empty palette.
    DepthOf(format, bpp, bPalette);
    palette.clear();
    ComPtr<IWICPalette> colours;
    UINT count = 0;
    // More than 256 colours would not fit the table below.
    if (!bPalette || FAILED(factory->CreatePalette(colours.Out())) ||
        FAILED(frame->CopyPalette(colours.Get())) || FAILED(colours->GetColorCount(&count)) ||
        count == 0 || count > 256)
      return;
    WICColor table[256];
    if (FAILED(colours->GetColors(count, table, &count))) return;
    palette.reserve(count);
    // A WICColor is 0xAARRGGBB, so the low byte is blue: 0xFF112233 becomes b 0x33, g 0x22, r
    // 0x11. The alpha byte is dropped.
    for (UINT i = 0; i < count; ++i)
      palette.push_back({static_cast<unsigned char>(table[i]),
                         static_cast<unsigned char>(table[i] >> 8),
                         static_cast<unsigned char>(table[i] >> 16)});
    if (iFormat == CXIMAGE_FORMAT_GIF) {
      // The smallest depth whose indices cover the table: 2 colours give 1, 5 give 3 (4 is too
      // few, 8 enough), 256 give 8. A single colour still gives 1.
      unsigned bits = 1;
      while ((1u << bits) < count) ++bits;
      bpp = bits;
    }
  }
};

}  // namespace

bool ReadImageInfo(const unsigned char* data, std::size_t size, const ProbeResult& probe,
                   std::uint32_t& width, std::uint32_t& height, unsigned& bpp) {
  // Declared before the frame so that it is destroyed after it: the interfaces must be released
  // before CoUninitialize runs. DecodeImage and EncodeWithSystem keep the same order.
  ComScope com;
  Frame f;
  if (!com.Usable() || !f.Open(data, size, probe)) return false;
  bool bPalette;
  Palette palette;
  // Filling the palette may allocate; running out of memory is turned into a plain false. The
  // palette itself is not needed here, only the depth that Depth derives with it.
  try {
    f.Depth(bpp, bPalette, palette);
  } catch (const std::bad_alloc&) {
    return false;
  }
  width = f.width;
  height = f.height;
  return true;
}

bool DecodeImage(const unsigned char* data, std::size_t size, const ProbeResult& probe,
                 Pixels& pixels, unsigned& bpp, Palette& palette) {
  pixels.Clear();
  bpp = 0;
  palette.clear();
  ComScope com;
  Frame f;
  if (!com.Usable() || !f.Open(data, size, probe)) return false;
  IWICImagingFactory* factory = f.factory.Get();
  IWICBitmapFrameDecode* frame = f.frame.Get();
  const UINT width = f.width, height = f.height;
  const WICPixelFormatGUID& source = f.format;
  ComPtr<IWICFormatConverter> converter;
  unsigned depth;
  bool bPalette;
  // The depth goes to a local, so bpp stays 0 until the pixels have been read.
  f.Depth(depth, bPalette, palette);

  // A 24-bit BGR source is copied as it is. Every other
  // one is converted to 32-bit BGRA, the one conversion the system does
  // from every format; the rest is our own work.
  if (IsEqualGUID(source, GUID_WICPixelFormat24bppBGR)) {
    if (!pixels.Allocate(width, height, 3)) return false;
    if (FAILED(frame->CopyPixels(nullptr, static_cast<UINT>(pixels.Stride()),
                                 static_cast<UINT>(pixels.Size()), pixels.Data()))) {
      pixels.Clear();
      return false;
    }
    bpp = 24;
    return true;
  }
  if (FAILED(factory->CreateFormatConverter(converter.Out())) ||
      FAILED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0.0, WICBitmapPaletteTypeCustom)))
    return false;

  // The 4-channel branch passes this stride for the picture's own buffer, so it relies on such
  // rows lying width * 4 bytes apart, without padding.
  const UINT stride = width * 4;
  // Indexed sources come this way too, because a palette entry may be transparent and only the
  // converted alpha shows it.
  if (depth == 32 || bPalette) {
    if (!pixels.Allocate(width, height, 4)) return false;
    if (FAILED(converter->CopyPixels(nullptr, stride, static_cast<UINT>(pixels.Size()),
                                     pixels.Data()))) {
      pixels.Clear();
      return false;
    }
    // A palette picture with no transparent pixel shrinks to 3 channels. A source of depth 32
    // keeps its alpha channel even when wholly opaque.
    if (depth != 32 && !pixels.HasTransparency()) pixels.DropAlphaOverWhite();
  } else {
    // Opaque sources: converted a band at a time into 3 channels, so that
    // no full 4-channel copy is ever held.
    if (!pixels.Allocate(width, height, 3)) return false;
    // The buffer holds 16 rows: for a width of 1000 that is 4000 * 16 = 64000 bytes, whatever the
    // height.
    const UINT kBand = 16;
    std::unique_ptr<BYTE[]> band(new (std::nothrow) BYTE[static_cast<std::size_t>(stride) * kBand]);
    if (!band) {
      pixels.Clear();
      return false;
    }
    for (UINT y = 0; y < height; y += kBand) {
      // The last band takes what is left: a height of 40 is read as 16, 16 and 8 rows.
      const UINT rows = height - y < kBand ? height - y : kBand;
      const WICRect rect = {0, static_cast<INT>(y), static_cast<INT>(width),
                            static_cast<INT>(rows)};
      if (FAILED(converter->CopyPixels(&rect, stride, stride * rows, band.get()))) {
        pixels.Clear();
        return false;
      }
      // Both sides are in B, G, R order, so only the fourth byte is left out.
      for (UINT r = 0; r < rows; ++r) {
        const BYTE* s = band.get() + static_cast<std::size_t>(stride) * r;
        unsigned char* d = pixels.Row(y + r);
        for (UINT x = 0; x < width; ++x) {
          d[x * 3 + 0] = s[x * 4 + 0];
          d[x * 3 + 1] = s[x * 4 + 1];
          d[x * 3 + 2] = s[x * 4 + 2];
        }
      }
    }
  }
  // This is the source's depth, not that of `pixels`: a 16-colour PNG reports 4 while its pixels
  // have 3 or 4 channels.
  bpp = depth;
  return true;
}

bool EncodeWithSystem(const Pixels& pixels, int iFormat, std::vector<unsigned char>& file) {
  file.clear();
  const GUID* pContainer = nullptr;
  // ContainerOf also knows BMP, JPEG and ICO, so the formats offered for writing are listed here.
  if (iFormat == CXIMAGE_FORMAT_PNG || iFormat == CXIMAGE_FORMAT_GIF ||
      iFormat == CXIMAGE_FORMAT_TIF)
    pContainer = ContainerOf(iFormat);
  if (!pContainer || pixels.Empty()) return false;

  ComScope com;
  if (!com.Usable()) return false;
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IStream> memory;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  ComPtr<IWICBitmap> bitmap;
  ComPtr<IWICPalette> palette;
  ComPtr<IWICFormatConverter> converter;
  // The order is fixed: the encoder needs its stream before it can make a frame, and the frame
  // must be initialised before its size is set. TRUE ties the stream's memory to the stream, so
  // the bytes have to be copied out before this function returns.
  if (!CreateFactory(factory) || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, memory.Out())) ||
      FAILED(factory->CreateEncoder(*pContainer, nullptr, encoder.Out())) ||
      FAILED(encoder->Initialize(memory.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(frame.Out(), options.Out())) ||
      FAILED(frame->Initialize(options.Get())) ||
      FAILED(frame->SetSize(pixels.Width(), pixels.Height())))
    return false;

  const bool bAlpha = pixels.Channels() == 4;
  const WICPixelFormatGUID ours =
      bAlpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
  // SetPixelFormat takes a request and writes back the format the encoder will really use, so the
  // result must be compared with ours before any pixels are written.
  WICPixelFormatGUID wanted = ours;
  if (FAILED(frame->SetPixelFormat(&wanted))) return false;
  const UINT stride = static_cast<UINT>(pixels.Stride());
  const UINT total = static_cast<UINT>(pixels.Size());
  // On a match the rows go in directly. Otherwise a palette of up to 256 colours is made from the
  // picture itself, with a transparent entry allowed when there is alpha, and the converter and
  // the frame must both be given that same palette.
  if (IsEqualGUID(wanted, ours)) {
    if (FAILED(
            frame->WritePixels(pixels.Height(), stride, total, const_cast<BYTE*>(pixels.Data()))))
      return false;
  } else {
    // The encoder wants another format (a palette for GIF): convert ours.
    if (FAILED(factory->CreateBitmapFromMemory(pixels.Width(), pixels.Height(), ours, stride, total,
                                               const_cast<BYTE*>(pixels.Data()), bitmap.Out())) ||
        FAILED(factory->CreatePalette(palette.Out())) ||
        FAILED(palette->InitializeFromBitmap(bitmap.Get(), 256, bAlpha ? TRUE : FALSE)) ||
        FAILED(factory->CreateFormatConverter(converter.Out())) ||
        FAILED(converter->Initialize(bitmap.Get(), wanted, WICBitmapDitherTypeNone, palette.Get(),
                                     0.0, WICBitmapPaletteTypeCustom)) ||
        FAILED(frame->SetPalette(palette.Get())) ||
        FAILED(frame->WriteSource(converter.Get(), nullptr)))
      return false;
  }
  // The frame is committed before the encoder; only after both is the file in the stream complete.
  if (FAILED(frame->Commit()) || FAILED(encoder->Commit())) return false;

  STATSTG stat;
  LARGE_INTEGER zero = {};
  // Writing leaves the stream's position past the start, so it is moved back before reading. The
  // size must fit the 32-bit count that Read takes, and an empty stream counts as failure.
  if (FAILED(memory->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart == 0 ||
      stat.cbSize.QuadPart > 0xFFFFFFFFu || FAILED(memory->Seek(zero, STREAM_SEEK_SET, nullptr)))
    return false;
  file.resize(static_cast<std::size_t>(stat.cbSize.QuadPart));
  ULONG read = 0;
  // A short read is a failure too, and the file is emptied so that the caller never gets part of
  // one.
  if (FAILED(memory->Read(file.data(), static_cast<ULONG>(file.size()), &read)) ||
      read != file.size()) {
    file.clear();
    return false;
  }
  return true;
}

}  // namespace cximage
