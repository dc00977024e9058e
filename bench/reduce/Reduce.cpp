// Batch reduction benchmark: every JPEG (or PNG) of a folder to 1024x768 at
// quality 60, one image per thread on all cores, as the plug-in's
// conversion does: a load resampled as it decodes (DCT scaling, the rows
// going straight into the resampler), encoding.
//
//   reduce --generate DIR [COUNT [WxH [png]]]
//                                        writes COUNT (40) photo-like pictures
//                                        of WxH (4000x3000): JPEGs, or PNGs
//   reduce [--threads N] [--list] [--bmp] IN OUT
//                                        converts IN\*.jpg (or, without any,
//                                        IN\*.png, IN\*.heic or IN\*.webp)
//                                        into OUT: JPEGs, or with --bmp
//                                        bitmaps (the resampling alone)
//   reduce --can-read FILE               exit status 0 when the layer reads
//                                        the file
//   reduce --thumbnail DIR               the thumbnail figure (below)
//   reduce --rotation DIR                the rotation figure (below)
//
// Prints per-stage milliseconds (the load with its resampling, any
// resampling after it, encode+write; --list:
// for every image), the batch time and images per second, the
// single-thread resample time of one picture, the peak memory of one
// conversion, and how far the reduced path is from the whole picture
// resampled the same way (PSNR).
//
// The thumbnail figure: a photo-like 6000x4000 JPEG loaded for a 128x128
// thumbnail, with and without an embedded EXIF thumbnail (160x107), and a
// header read of it.
//
// The rotation figure: a photo-like 6000x4000 JPEG turned a quarter without
// loss (the file read, the coefficients turned, the new file written);
// run.sh times jpegtran on the same file beside it.
#include <windows.h>
// after windows.h
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CxImage.h"
#include "ImageCodecs.h"
#include "ImageJpeg.h"
#include "ImageJpegTransform.h"
#include "ImagePixels.h"
#include "JpegTestFiles.h"
#include "PlatformFiles.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

const long kWidth = 1024, kHeight = 768;
const BYTE kQuality = 60;

// --- Generation --------------------------------------------------------------

std::uint32_t Hash(std::uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352dU;
  v ^= v >> 15;
  v *= 0x846ca68bU;
  v ^= v >> 16;
  return v;
}

// Smooth noise of one octave: hashed lattice values every `period` pixels,
// blended with a smoothstep; -1 to 1.
double LatticeNoise(std::uint32_t x, std::uint32_t y, std::uint32_t period, std::uint32_t seed) {
  const std::uint32_t ix = x / period, iy = y / period;
  const double fx = static_cast<double>(x % period) / period;
  const double fy = static_cast<double>(y % period) / period;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  auto corner = [&](std::uint32_t cx, std::uint32_t cy) {
    return (Hash(cx * 73856093u ^ cy * 19349663u ^ seed * 83492791u ^ period) & 0xFFFF) / 32767.5 -
           1.0;
  };
  const double top = corner(ix, iy) + (corner(ix + 1, iy) - corner(ix, iy)) * sx;
  const double bottom = corner(ix, iy + 1) + (corner(ix + 1, iy + 1) - corner(ix, iy + 1)) * sx;
  return top + (bottom - top) * sy;
}

// Foliage: octaves from 2 to 32 pixels, the fine ones as strong as a
// camera's sharp leaves and grass, so that a reduction has detail at and
// above the target's own sampling rate to keep or to alias.
double Foliage(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  return 0.35 * LatticeNoise(x, y, 32, seed) + 0.3 * LatticeNoise(x, y, 11, seed) +
         0.25 * LatticeNoise(x, y, 5, seed) + 0.2 * LatticeNoise(x, y, 2, seed);
}

// Coverage (0 to 1) of a line of `width` pixels through (x0, y0) with slope
// dy/dx, anti-aliased over one pixel.
double LineCoverage(double x, double y, double x0, double y0, double slope, double width) {
  const double distance = std::fabs((y - y0) - slope * (x - x0)) / std::sqrt(1 + slope * slope);
  return std::min(1.0, std::max(0.0, width / 2 + 0.5 - distance));
}

// Sky with clouds and wires, hills, foliage with fine texture, a building
// whose windows form a grid of sharp edges near the target's sampling rate,
// a disc, bright blocks, and sensor noise in every channel.
bool GeneratePixels(int seed, std::uint32_t w, std::uint32_t h, cximage::Pixels& p) {
  if (!p.Allocate(w, h, 3)) return false;
  const double phase = seed * 0.7;
  const std::uint32_t s = static_cast<std::uint32_t>(seed);
  // Pixel sizes relative to a 4000-pixel-wide frame.
  const double unit = w / 4000.0;
  const double buildingLeft = w * (0.55 + 0.03 * (seed % 4)),
               buildingRight = buildingLeft + w * 0.18;
  const double buildingTop = h * 0.3;
  const double windowW = 9 * unit, windowH = 14 * unit, gap = 5 * unit;
  for (std::uint32_t y = 0; y < h; ++y) {
    unsigned char* row = p.Row(y);
    const double fy = static_cast<double>(y) / h;
    for (std::uint32_t x = 0; x < w; ++x) {
      const double fx = static_cast<double>(x) / w;
      const double horizon = 0.45 + 0.08 * std::sin(fx * 7 + phase) + 0.03 * std::sin(fx * 31);
      double r, g, b;
      if (fy < horizon) {
        const double cloud = std::max(
            0.0, LatticeNoise(x, y, static_cast<std::uint32_t>(180 * unit) + 1, s) +
                     0.5 * LatticeNoise(x, y, static_cast<std::uint32_t>(40 * unit) + 1, s));
        r = 90 + 80 * fy + 110 * cloud;
        g = 140 + 60 * fy + 90 * cloud;
        b = 230 - 40 * fy + 20 * cloud;
        for (int k = 0; k < 3; ++k) {
          const double c = LineCoverage(x, y, 0, h * (0.12 + 0.07 * k + 0.01 * (seed % 3)),
                                        0.04 + 0.03 * k, (1.2 + 0.8 * k) * unit);
          r += (35 - r) * c;
          g += (35 - g) * c;
          b += (40 - b) * c;
        }
      } else {
        const double t = std::sin(fx * 180 + std::sin(fy * 40) * 3) * 0.5 + 0.5;
        const double leaf = Foliage(x, y, s);
        r = 60 + 50 * t + 40 * fy + 45 * leaf;
        g = 110 + 60 * t + 55 * leaf;
        b = 40 + 30 * t + 25 * leaf;
      }
      if (x >= buildingLeft && x < buildingRight && y >= buildingTop && fy < 0.85) {
        const double cx = std::fmod(x - buildingLeft, windowW + gap);
        const double cy = std::fmod(y - buildingTop, windowH + gap);
        const bool window = cx >= gap && cy >= gap;
        const bool lit =
            (Hash(static_cast<std::uint32_t>((x - buildingLeft) / (windowW + gap)) * 31u +
                  static_cast<std::uint32_t>((y - buildingTop) / (windowH + gap)) + s * 977u) &
             3) == 0;
        r = window ? (lit ? 250 : 40) : 170;
        g = window ? (lit ? 225 : 50) : 160;
        b = window ? (lit ? 150 : 70) : 150;
      }
      const double dx = fx - 0.3 - 0.05 * (seed % 5), dy = fy - 0.6;
      if (dx * dx + dy * dy < 0.01) {
        r = 200 + 40 * std::sin(fx * 90);
        g = 60;
        b = 50;
      }
      if (((x / 250 + y / 250 + seed) % 7) == 0 && fy > 0.7) {
        r = 230;
        g = 220;
        b = 200;
      }
      const std::uint32_t noise = Hash(x * 7919u + y * 104729u + s);
      const int n = static_cast<int>(noise & 7) - 4;
      const int nb = static_cast<int>((noise >> 8) & 3) - 2,
                nr = static_cast<int>((noise >> 16) & 3) - 2;
      row[x * 3 + 0] = static_cast<unsigned char>(std::min(255.0, std::max(0.0, b + n + nb)));
      row[x * 3 + 1] = static_cast<unsigned char>(std::min(255.0, std::max(0.0, g + n)));
      row[x * 3 + 2] = static_cast<unsigned char>(std::min(255.0, std::max(0.0, r + n + nr)));
    }
  }
  return true;
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  return platform::WriteFileAtomically(path.c_str(), reinterpret_cast<const char*>(bytes.data()),
                                       bytes.size());
}

// A JPEG at quality 90, as a camera's, or a lossless PNG.
bool GeneratePhoto(int seed, std::uint32_t w, std::uint32_t h, bool png, const std::string& path) {
  cximage::Pixels p;
  std::vector<unsigned char> file;
  return GeneratePixels(seed, w, h, p) &&
         (png ? cximage::EncodeWithSystem(p, CXIMAGE_FORMAT_PNG, file)
              : cximage::EncodeJpeg(p, 90, file)) &&
         WriteBytes(path, file);
}

int Generate(const std::string& dir, int count, std::uint32_t w, std::uint32_t h, bool png) {
  CreateDirectoryA(dir.c_str(), nullptr);
  std::atomic<int> next{0}, failed{0};
  std::vector<std::thread> threads;
  const unsigned n = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned t = 0; t < n; ++t)
    threads.emplace_back([&] {
      for (int i; (i = next++) < count;) {
        char name[64];
        std::snprintf(name, sizeof name, "\\photo%03d.%s", i, png ? "png" : "jpg");
        if (!GeneratePhoto(i, w, h, png, dir + name)) ++failed;
      }
    });
  for (auto& t : threads) t.join();
  std::printf("generated %d photos %ux%u (%s) in %s\n", count - failed.load(), w, h,
              png ? "PNG" : "JPEG", dir.c_str());
  return failed ? 1 : 0;
}

// --- Conversion --------------------------------------------------------------

struct Stages {
  double decode = 0, resample = 0, encode = 0;
  bool ok = false;
};

// The pictures of a batch: JPEGs, or where a folder has none its PNGs, else
// its HEICs, else its WebPs.
struct Batch {
  std::string extension = ".jpg";
  DWORD format = CXIMAGE_FORMAT_JPG;
  std::vector<std::string> names;
};

// Reduces `in` and writes it as a JPEG at kQuality, or as a bitmap (the
// resampling alone, nothing lost in the writing).
Stages Convert(const std::string& in, DWORD format, const std::string& out, bool bitmap = false) {
  Stages s;
  const auto t0 = Clock::now();
  CxImage image;
  image.LoadResampled(in.c_str(), format, kWidth, kHeight);
  const auto t1 = Clock::now();
  if (!image.IsValid()) return s;
  // As the plug-in's conversion: resampled again only when the load did
  // not give the size.
  const bool resampled =
      (image.GetWidth() == kWidth && image.GetHeight() == kHeight) ||
      image.Resample2(kWidth, kHeight, CxImage::IM_BICUBIC, CxImage::OM_REPEAT, nullptr, false);
  const auto t2 = Clock::now();
  image.IncreaseBpp(24);
  image.SetJpegQuality(kQuality);
  const bool saved =
      resampled && image.Save(out.c_str(), bitmap ? CXIMAGE_FORMAT_BMP : CXIMAGE_FORMAT_JPG);
  const auto t3 = Clock::now();
  s.decode = Ms(t0, t1);
  s.resample = Ms(t1, t2);
  s.encode = Ms(t2, t3);
  s.ok = saved;
  return s;
}

std::vector<std::string> ListFiles(const std::string& dir, const std::string& extension) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((dir + "\\*" + extension).c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
  } while (FindNextFileA(h, &data));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

Batch ListBatch(const std::string& dir) {
  Batch batch;
  const std::pair<const char*, DWORD> kinds[] = {{".jpg", CXIMAGE_FORMAT_JPG},
                                                 {".png", CXIMAGE_FORMAT_PNG},
                                                 {".heic", CXIMAGE_FORMAT_HEIF},
                                                 {".webp", CXIMAGE_FORMAT_WEBP}};
  for (const auto& kind : kinds) {
    batch.extension = kind.first;
    batch.format = kind.second;
    batch.names = ListFiles(dir, batch.extension);
    if (!batch.names.empty()) break;
  }
  return batch;
}

// The output of a source: its base name, .jpg or .bmp.
std::string OutputName(const std::string& name, bool bitmap) {
  return name.substr(0, name.rfind('.')) + (bitmap ? ".bmp" : ".jpg");
}

double PeakMegabytes() {
  PROCESS_MEMORY_COUNTERS pmc = {};
  pmc.cb = sizeof pmc;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) return 0;
  return pmc.PeakWorkingSetSize / (1024.0 * 1024.0);
}

// The reduced path against the whole picture resampled the same way,
// compared as the bitmaps both write.
double ReducedPathPsnr(const std::string& path, const std::string& out) {
  CxImage whole(path.c_str(), CXIMAGE_FORMAT_JPG), reduced;
  const std::string fa = out + "\\psnr-a.bmp", fb = out + "\\psnr-b.bmp";
  std::string ba, bb;
  imagetest::Picture a, b;
  const bool ok = whole.IsValid() &&
                  reduced.LoadResampled(path.c_str(), CXIMAGE_FORMAT_JPG, kWidth, kHeight) &&
                  whole.Resample2(kWidth, kHeight) && whole.Save(fa.c_str(), CXIMAGE_FORMAT_BMP) &&
                  reduced.Save(fb.c_str(), CXIMAGE_FORMAT_BMP) &&
                  platform::ReadWholeFile(fa.c_str(), ba) == platform::FileReadStatus::Ok &&
                  platform::ReadWholeFile(fb.c_str(), bb) == platform::FileReadStatus::Ok &&
                  imagetest::ReadBmp(ba, a) && imagetest::ReadBmp(bb, b);
  DeleteFileA(fa.c_str());
  DeleteFileA(fb.c_str());
  return ok ? imagetest::Psnr(a, b) : 0;
}

int Run(unsigned threadCount, bool list, bool bitmap, const std::string& in,
        const std::string& out) {
  const Batch batch = ListBatch(in);
  const std::vector<std::string>& names = batch.names;
  if (names.empty()) {
    std::fprintf(stderr, "no .jpg or .png files in %s\n", in.c_str());
    return 1;
  }
  CreateDirectoryA(out.c_str(), nullptr);

  // Warm-up on a small picture (loads the codecs), then one whole
  // conversion alone: its peak memory over the warm-up's.
  {
    cximage::Pixels small;
    small.Allocate(64, 48, 3);
    std::memset(small.Data(), 128, small.Size());
    std::vector<unsigned char> jpeg;
    cximage::EncodeJpeg(small, 60, jpeg);
    const std::string warm = out + "\\warm-up.jpg";
    platform::WriteFileAtomically(warm.c_str(), reinterpret_cast<const char*>(jpeg.data()),
                                  jpeg.size());
    Convert(warm, CXIMAGE_FORMAT_JPG, warm);
    DeleteFileA(warm.c_str());
  }
  const double base = PeakMegabytes();
  const Stages alone = Convert(in + "\\" + names[0], batch.format,
                               out + "\\" + OutputName(names[0], bitmap), bitmap);
  const double peak = PeakMegabytes() - base;

  // Resampling alone, one thread, best of five.
  double resampleBest = 1e9;
  std::uint32_t sw = 0, sh = 0;
  {
    CxImage image((in + "\\" + names[0]).c_str(), 0);
    sw = image.GetWidth();
    sh = image.GetHeight();
    for (int i = 0; i < 5 && image.IsValid(); ++i) {
      CxImage target;
      const auto t0 = Clock::now();
      image.Resample2(kWidth, kHeight, CxImage::IM_BICUBIC, CxImage::OM_REPEAT, &target, false);
      resampleBest = std::min(resampleBest, Ms(t0, Clock::now()));
    }
  }

  std::atomic<std::size_t> next{0};
  std::vector<Stages> results(names.size());
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < threadCount; ++t)
    threads.emplace_back([&] {
      for (std::size_t i; (i = next++) < names.size();)
        results[i] = Convert(in + "\\" + names[i], batch.format,
                             out + "\\" + OutputName(names[i], bitmap), bitmap);
    });
  for (auto& t : threads) t.join();
  const double wall = Ms(start, Clock::now());

  Stages sum;
  int ok = 0;
  for (const Stages& s : results) {
    sum.decode += s.decode;
    sum.resample += s.resample;
    sum.encode += s.encode;
    ok += s.ok;
  }
  const double n = static_cast<double>(names.size());
  if (bitmap)
    std::printf("images: %d of %zu converted (%s %ux%u -> %ldx%ld, bitmaps), %u threads\n", ok,
                names.size(), batch.extension.c_str() + 1, sw, sh, kWidth, kHeight, threadCount);
  else
    std::printf("images: %d of %zu converted (%s %ux%u -> %ldx%ld, quality %d), %u threads\n", ok,
                names.size(), batch.extension.c_str() + 1, sw, sh, kWidth, kHeight, kQuality,
                threadCount);
  std::printf(
      "per image in the batch (ms): load (decoded and resampled) %.1f, resample after %.1f, "
      "encode %.1f\n",
      sum.decode / n, sum.resample / n, sum.encode / n);
  std::printf(
      "one image alone (ms): load (decoded and resampled) %.1f, resample after %.1f, "
      "encode %.1f\n",
      alone.decode, alone.resample, alone.encode);
  std::printf("resample alone, one thread, best of 5: %.1f ms\n", resampleBest);
  std::printf("peak memory of one conversion: %.1f MB (the whole picture decoded: %.1f MB)\n", peak,
              sw * static_cast<double>(sh) * 3 / (1024.0 * 1024.0));
  if (list)
    for (std::size_t i = 0; i < names.size(); ++i)
      std::printf("  %s: load %.1f, resample after %.1f, encode %.1f ms%s\n", names[i].c_str(),
                  results[i].decode, results[i].resample, results[i].encode,
                  results[i].ok ? "" : " (failed)");
  std::printf("batch: %.3f s, %.2f images/s\n", wall / 1000.0, n * 1000.0 / wall);
  // The reduced-size load is JPEG's alone.
  if (batch.format != CXIMAGE_FORMAT_JPG) return ok == static_cast<int>(names.size()) ? 0 : 1;
  double lowest = 99.0;
  const std::size_t checked = std::min<std::size_t>(names.size(), 5);
  for (std::size_t i = 0; i < checked; ++i)
    lowest = std::min(lowest, ReducedPathPsnr(in + "\\" + names[i], out));
  std::printf(
      "reduced path vs whole picture, same resampling: PSNR at least %.1f dB (%zu images)\n",
      lowest, checked);
  return ok == static_cast<int>(names.size()) ? 0 : 1;
}

// --- Thumbnail figure ---------------------------------------------------------

// Milliseconds of the thumbnail load (best and median of nine runs).
void TimeThumbnail(const char* name, const std::string& path) {
  std::vector<double> times;
  CXIMAGESOURCEINFO info = {};
  CxImage image;
  for (int i = 0; i < 9; ++i) {
    const auto t0 = Clock::now();
    image.LoadThumbnail(path.c_str(), 0, 128, 128, &info);
    times.push_back(Ms(t0, Clock::now()));
  }
  std::sort(times.begin(), times.end());
  std::printf("%-28s %lux%lu loaded at %lux%lu: best %.1f ms, median %.1f ms\n", name,
              static_cast<unsigned long>(info.dwWidth), static_cast<unsigned long>(info.dwHeight),
              static_cast<unsigned long>(image.GetWidth()),
              static_cast<unsigned long>(image.GetHeight()), times[0], times[4]);
}

int Thumbnail(const std::string& dir) {
  CreateDirectoryA(dir.c_str(), nullptr);
  cximage::Pixels photo, small;
  std::vector<unsigned char> jpeg, thumbnail;
  if (!GeneratePixels(7, 6000, 4000, photo) || !cximage::EncodeJpeg(photo, 90, jpeg) ||
      !cximage::Resample(photo, 160, 107, small) || !cximage::EncodeJpeg(small, 80, thumbnail))
    return 1;
  imagetest::ExifFields fields;
  fields.orientation = 1;
  fields.make = "Bench";
  fields.thumbnail.assign(thumbnail.begin(), thumbnail.end());
  const std::string app1 = std::string("Exif\0\0", 6) + imagetest::MakeExif(fields);
  std::vector<unsigned char> withThumbnail(jpeg.begin(), jpeg.begin() + 2);
  withThumbnail.push_back(0xFF);
  withThumbnail.push_back(0xE1);
  withThumbnail.push_back(static_cast<unsigned char>((app1.size() + 2) >> 8));
  withThumbnail.push_back(static_cast<unsigned char>(app1.size() + 2));
  withThumbnail.insert(withThumbnail.end(), app1.begin(), app1.end());
  withThumbnail.insert(withThumbnail.end(), jpeg.begin() + 2, jpeg.end());
  const std::string plain = dir + "\\plain.jpg", exif = dir + "\\exif.jpg";
  if (!WriteBytes(plain, jpeg) || !WriteBytes(exif, withThumbnail)) return 1;
  std::printf("thumbnail of a 6000x4000 JPEG (%.1f MB) for a 128x128 box:\n",
              jpeg.size() / (1024.0 * 1024.0));
  TimeThumbnail("with an EXIF thumbnail", exif);
  TimeThumbnail("without", plain);
  double best = 1e9;
  CXIMAGESOURCEINFO info = {};
  for (int i = 0; i < 9; ++i) {
    const auto t0 = Clock::now();
    CxImage::ReadInfo(plain.c_str(), 0, info);
    best = std::min(best, Ms(t0, Clock::now()));
  }
  std::printf("header read (size %lux%lu, depth %u), file read and checked: best %.2f ms\n",
              static_cast<unsigned long>(info.dwWidth), static_cast<unsigned long>(info.dwHeight),
              info.wBpp, best);
  return 0;
}

// --- Rotation figure ----------------------------------------------------------

// A 24-million-pixel JPEG (6000x4000, quality 90) at DIR\rotate.jpg, turned
// a quarter clockwise without loss: the file read, its coefficients turned,
// the new file written, as jpegtran does it; best and median of nine runs.
int Rotation(const std::string& dir) {
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string source = dir + "\\rotate.jpg", target = dir + "\\rotated.jpg";
  if (!GeneratePhoto(11, 6000, 4000, false, source)) return 1;
  std::vector<double> times;
  std::size_t size = 0, turnedSize = 0;
  for (int i = 0; i < 9; ++i) {
    const auto t0 = Clock::now();
    std::string file;
    std::vector<unsigned char> turned;
    if (platform::ReadWholeFile(source.c_str(), file, std::size_t(1) << 30) !=
            platform::FileReadStatus::Ok ||
        cximage::TurnJpeg(reinterpret_cast<const unsigned char*>(file.data()), file.size(), 1,
                          turned) != cximage::JpegTurnResult::Done ||
        !WriteBytes(target, turned))
      return 1;
    times.push_back(Ms(t0, Clock::now()));
    size = file.size();
    turnedSize = turned.size();
  }
  std::sort(times.begin(), times.end());
  std::printf(
      "lossless rotation of a 6000x4000 JPEG (%.1f MB, %.1f MB turned): best %.1f ms, "
      "median %.1f ms\n",
      size / (1024.0 * 1024.0), turnedSize / (1024.0 * 1024.0), times[0], times[4]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--generate" && args.size() >= 2) {
    unsigned w = 4000, h = 3000;
    if (args.size() >= 4 && std::sscanf(args[3].c_str(), "%ux%u", &w, &h) != 2) return 2;
    return Generate(args[1], args.size() >= 3 ? std::atoi(args[2].c_str()) : 40, w, h,
                    args.size() >= 5 && args[4] == "png");
  }
  if (args.size() == 2 && args[0] == "--thumbnail") return Thumbnail(args[1]);
  if (args.size() == 2 && args[0] == "--rotation") return Rotation(args[1]);
  if (args.size() == 2 && args[0] == "--can-read") {
    CxImage image(args[1].c_str(), CXIMAGE_FORMAT_UNKNOWN);
    return image.IsValid() ? 0 : 1;
  }
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  if (args.size() >= 2 && args[0] == "--threads") {
    threads = static_cast<unsigned>(std::max(1, std::atoi(args[1].c_str())));
    args.erase(args.begin(), args.begin() + 2);
  }
  const bool list = !args.empty() && args[0] == "--list";
  if (list) args.erase(args.begin());
  const bool bitmap = !args.empty() && args[0] == "--bmp";
  if (bitmap) args.erase(args.begin());
  if (args.size() != 2) {
    std::fprintf(stderr,
                 "usage: reduce --generate DIR [COUNT [WIDTHxHEIGHT [png]]]\n"
                 "       reduce [--threads N] [--list] [--bmp] INPUT_DIR OUTPUT_DIR\n"
                 "       reduce --thumbnail DIR\n"
                 "       reduce --rotation DIR\n"

                 "       reduce --can-read FILE\n");
    return 2;
  }
  return Run(threads, list, bitmap, args[0], args[1]);
}
