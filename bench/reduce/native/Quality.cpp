// Quality of reduced pictures: each output of each tool against a reference
// made from its original with a separable Lanczos-3 computed in double
// precision (the kernel widened by the ratio when reducing, so that every
// source pixel is weighed; edge pixels repeated beyond the borders), in the
// picture's own encoding as the reducers work (no linear light), to exactly
// the output's size and rounded to 8 bits.
//
//   reduce_quality [--threads N] [--goal A,B]... ORIGINALS WIDTH HEIGHT NAME=DIR...
//   reduce_quality --check
//
// The originals are the .jpg and .png files of ORIGINALS, a JPEG turned
// upright by its EXIF orientation as the reducers do; the output of an
// original in DIR has its base name and ends in .jpg, .png or .bmp. An
// output of another size than WIDTH x HEIGHT is refused: its tool gets no
// figures. Compared on red, green and blue: PSNR of the mean square error
// over the three channels; SSIM with an 11x11 Gaussian window (sigma 1.5),
// K1 0.01, K2 0.03, L 255, the mean over the window positions inside the
// picture, averaged over the three channels. Prints for each tool the
// median and the worst of both and the mean file size; --goal A,B prints
// whether A's medians are at least B's. --check tests the measures on
// known pictures.
#include <dirent.h>
#include <setjmp.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// After the C headers it needs.
#include <jpeglib.h>
#include <png.h>

namespace {

// Rows from the top, red, green, blue.
struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

bool ReadBytes(const std::string& path, std::vector<unsigned char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !bytes.empty();
}

// --- Decoding ----------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

void JpegFail(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// libjpeg's defaults (accurate integer DCT, smooth chroma upsampling), as
// the other decoders of the benchmark use them. Only plain C data lives
// between setjmp and longjmp.
bool DecodeJpeg(const std::vector<unsigned char>& bytes, Image& image) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  unsigned char* pixels = nullptr;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    std::free(pixels);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const std::size_t stride = static_cast<std::size_t>(info.output_width) * 3;
  pixels = static_cast<unsigned char*>(std::malloc(stride * info.output_height));
  if (!pixels) longjmp(error.jump, 1);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  image.width = static_cast<int>(info.output_width);
  image.height = static_cast<int>(info.output_height);
  jpeg_destroy_decompress(&info);
  image.rgb.assign(pixels, pixels + stride * image.height);
  std::free(pixels);
  return true;
}

bool DecodePng(const std::vector<unsigned char>& bytes, Image& image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return false;
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  return true;
}

std::uint32_t Le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

// Uncompressed 24- and 32-bit bitmaps, bottom-up or top-down.
bool DecodeBmp(const std::vector<unsigned char>& b, Image& image) {
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
  const std::uint32_t offset = Le(b, 10, 4);
  const int width = static_cast<std::int32_t>(Le(b, 18, 4));
  const int rawHeight = static_cast<std::int32_t>(Le(b, 22, 4));
  const unsigned bpp = Le(b, 28, 2), compression = Le(b, 30, 4);
  if (width <= 0 || rawHeight == 0 || (bpp != 24 && bpp != 32) ||
      (compression != 0 && !(compression == 3 && bpp == 32)))
    return false;
  const int height = std::abs(rawHeight);
  const std::size_t stride = (static_cast<std::size_t>(width) * bpp / 8 + 3) & ~std::size_t(3);
  if (offset + stride * height > b.size()) return false;
  image.width = width;
  image.height = height;
  image.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = b.data() + offset + stride * (rawHeight > 0 ? height - 1 - y : y);
    unsigned char* out = image.rgb.data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x, row += bpp / 8, out += 3) {
      out[0] = row[2];
      out[1] = row[1];
      out[2] = row[0];
    }
  }
  return true;
}

// The EXIF orientation of a JPEG (1 when it has none).
unsigned JpegOrientation(const std::vector<unsigned char>& b) {
  std::size_t at = 2;
  while (at + 4 <= b.size() && b[at] == 0xFF && b[at + 1] != 0xDA) {
    const std::size_t length = b[at + 2] << 8 | b[at + 3];
    const std::size_t tiff = at + 10;
    if (b[at + 1] == 0xE1 && length >= 16 && at + 2 + length <= b.size() &&
        std::memcmp(&b[at + 4], "Exif\0\0", 6) == 0) {
      const bool big = b[tiff] == 'M';
      auto read = [&](std::size_t p, int n) -> std::uint32_t {
        if (p + n > at + 2 + length) return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = big ? v << 8 | b[p + i] : v | b[p + i] << (8 * i);
        return v;
      };
      const std::size_t ifd = tiff + read(tiff + 4, 4);
      const std::uint32_t entries = read(ifd, 2);
      for (std::uint32_t e = 0; e < entries; ++e)
        if (read(ifd + 2 + e * 12, 2) == 0x0112) {
          const std::uint32_t v = read(ifd + 2 + e * 12 + 8, 2);
          return v >= 1 && v <= 8 ? v : 1;
        }
      return 1;
    }
    at += 2 + length;
  }
  return 1;
}

// The picture turned upright as its EXIF orientation says, as the
// reducers show it.
Image Upright(const Image& in, unsigned orientation) {
  if (orientation <= 1) return in;
  const bool swap = orientation >= 5;
  Image out;
  out.width = swap ? in.height : in.width;
  out.height = swap ? in.width : in.height;
  out.rgb.resize(in.rgb.size());
  const int w = in.width, h = in.height;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      int sx = x, sy = y;
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;
        case 3:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        case 4:
          sy = h - 1 - y;
          break;
        case 5:
          sx = y;
          sy = x;
          break;
        case 6:
          sx = y;
          sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;
        case 8:
          sx = w - 1 - y;
          sy = x;
          break;
      }
      std::memcpy(&out.rgb[(static_cast<std::size_t>(y) * out.width + x) * 3],
                  &in.rgb[(static_cast<std::size_t>(sy) * w + sx) * 3], 3);
    }
  return out;
}

bool Decode(const std::string& path, Image& image, bool upright = false) {
  std::vector<unsigned char> bytes;
  if (!ReadBytes(path, bytes) || bytes.size() < 4) return false;
  if (bytes[0] == 0xFF && bytes[1] == 0xD8) {
    if (!DecodeJpeg(bytes, image)) return false;
    if (upright) image = Upright(image, JpegOrientation(bytes));
    return true;
  }
  if (bytes[0] == 0x89 && bytes[1] == 'P') return DecodePng(bytes, image);
  return DecodeBmp(bytes, image);
}

// --- The reference -----------------------------------------------------------

double Lanczos3(double x) {
  x = std::fabs(x);
  if (x < 1e-12) return 1.0;
  if (x >= 3.0) return 0.0;
  const double px = M_PI * x;
  return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// The weights of every output pixel along one axis: pixel j of the source
// spans [j, j + 1), output pixel i is centred on (i + 0.5) * in / out.
struct Taps {
  int span = 0;            // taps per output pixel
  std::vector<int> first;  // first source index, per output pixel
  std::vector<double> w;   // span weights per output pixel, summing to 1
};

Taps MakeTaps(int in, int out) {
  Taps t;
  const double scale = static_cast<double>(in) / out;
  const double stretch = std::max(1.0, scale), support = 3.0 * stretch;
  t.span = static_cast<int>(std::ceil(2 * support)) + 2;
  t.first.resize(out);
  t.w.assign(static_cast<std::size_t>(out) * t.span, 0.0);
  for (int i = 0; i < out; ++i) {
    const double centre = (i + 0.5) * scale;
    const int lo = static_cast<int>(std::floor(centre - support - 0.5));
    // Sources beyond the borders are the edge pixels: their weights go to
    // the edge, so a window is clamped to the picture.
    const int first = std::max(0, std::min(lo, in - t.span));
    t.first[i] = first;
    double* w = &t.w[static_cast<std::size_t>(i) * t.span];
    double sum = 0;
    for (int j = lo; j <= lo + t.span; ++j) {
      const double weight = Lanczos3((j + 0.5 - centre) / stretch);
      if (weight == 0.0) continue;
      const int source = std::max(0, std::min(j, in - 1));
      const int k = source - first;
      if (k < 0 || k >= t.span) continue;  // only for a source narrower than the window
      w[k] += weight;
      sum += weight;
    }
    for (int k = 0; k < t.span; ++k) w[k] /= sum;
  }
  return t;
}

Image Reference(const Image& source, int width, int height) {
  const Taps h = MakeTaps(source.width, width), v = MakeTaps(source.height, height);
  const int spanH = std::min(h.span, source.width), spanV = std::min(v.span, source.height);
  std::vector<double> rows(static_cast<std::size_t>(source.height) * width * 3);
  for (int y = 0; y < source.height; ++y) {
    const unsigned char* in = source.rgb.data() + static_cast<std::size_t>(y) * source.width * 3;
    double* out = rows.data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      const double* w = &h.w[static_cast<std::size_t>(x) * h.span];
      const unsigned char* s = in + static_cast<std::size_t>(h.first[x]) * 3;
      double r = 0, g = 0, b = 0;
      for (int k = 0; k < spanH; ++k) {
        r += w[k] * s[k * 3];
        g += w[k] * s[k * 3 + 1];
        b += w[k] * s[k * 3 + 2];
      }
      out[x * 3] = r;
      out[x * 3 + 1] = g;
      out[x * 3 + 2] = b;
    }
  }
  Image result;
  result.width = width;
  result.height = height;
  result.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  std::vector<double> sum(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0);
    const double* w = &v.w[static_cast<std::size_t>(y) * v.span];
    for (int k = 0; k < spanV; ++k) {
      const double* in = rows.data() + static_cast<std::size_t>(v.first[y] + k) * width * 3;
      for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += w[k] * in[i];
    }
    unsigned char* out = result.rgb.data() + static_cast<std::size_t>(y) * width * 3;
    for (std::size_t i = 0; i < sum.size(); ++i)
      out[i] = static_cast<unsigned char>(std::lround(std::min(255.0, std::max(0.0, sum[i]))));
  }
  return result;
}

// --- The measures ------------------------------------------------------------

// 99 dB for identical pictures.
double Psnr(const Image& a, const Image& b) {
  double se = 0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = static_cast<double>(a.rgb[i]) - b.rgb[i];
    se += d * d;
  }
  if (se == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * a.rgb.size() / se);
}

// Filters each row of `in` (width x height) with `kernel` where it fits
// whole: (width - n + 1) x height.
void FilterRows(const std::vector<double>& in, int width, int height,
                const std::vector<double>& kernel, std::vector<double>& out) {
  const int n = static_cast<int>(kernel.size()), w = width - n + 1;
  out.assign(static_cast<std::size_t>(w) * height, 0.0);
  for (int y = 0; y < height; ++y) {
    const double* row = in.data() + static_cast<std::size_t>(y) * width;
    double* o = out.data() + static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      double s = 0;
      for (int k = 0; k < n; ++k) s += kernel[k] * row[x + k];
      o[x] = s;
    }
  }
}

// The same down the columns: width x (height - n + 1).
void FilterColumns(const std::vector<double>& in, int width, int height,
                   const std::vector<double>& kernel, std::vector<double>& out) {
  const int n = static_cast<int>(kernel.size()), h = height - n + 1;
  out.assign(static_cast<std::size_t>(width) * h, 0.0);
  for (int y = 0; y < h; ++y) {
    double* o = out.data() + static_cast<std::size_t>(y) * width;
    for (int k = 0; k < n; ++k) {
      const double* row = in.data() + static_cast<std::size_t>(y + k) * width;
      for (int x = 0; x < width; ++x) o[x] += kernel[k] * row[x];
    }
  }
}

double Ssim(const Image& a, const Image& b) {
  const int n = 11;
  std::vector<double> kernel(n);
  double total = 0;
  for (int k = 0; k < n; ++k) total += kernel[k] = std::exp(-(k - 5) * (k - 5) / (2 * 1.5 * 1.5));
  for (double& k : kernel) k /= total;
  const int w = a.width, h = a.height;
  if (w < n || h < n) return 0;
  const double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
  const std::size_t count = static_cast<std::size_t>(w) * h;
  double sum = 0;
  std::vector<double> planes[5], filtered[5], rows;
  for (int c = 0; c < 3; ++c) {
    for (auto& p : planes) p.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const double x = a.rgb[i * 3 + c], y = b.rgb[i * 3 + c];
      planes[0][i] = x;
      planes[1][i] = y;
      planes[2][i] = x * x;
      planes[3][i] = y * y;
      planes[4][i] = x * y;
    }
    for (int p = 0; p < 5; ++p) {
      FilterRows(planes[p], w, h, kernel, rows);
      FilterColumns(rows, w - n + 1, h, kernel, filtered[p]);
    }
    double channel = 0;
    const std::size_t positions = filtered[0].size();
    for (std::size_t i = 0; i < positions; ++i) {
      const double mx = filtered[0][i], my = filtered[1][i];
      const double vx = filtered[2][i] - mx * mx, vy = filtered[3][i] - my * my;
      const double cov = filtered[4][i] - mx * my;
      channel += (2 * mx * my + c1) * (2 * cov + c2) / ((mx * mx + my * my + c1) * (vx + vy + c2));
    }
    sum += channel / positions;
  }
  return sum / 3;
}

// --- The run -----------------------------------------------------------------

struct Tool {
  std::string name, dir;
  std::vector<double> psnr, ssim;
  std::vector<long long> bytes;
  std::vector<std::string> refused;  // one line per output that is missing or of another size
};

bool EndsWith(const std::string& s, const char* end) {
  const std::size_t n = std::strlen(end);
  return s.size() > n && strcasecmp(s.c_str() + s.size() - n, end) == 0;
}

std::vector<std::string> ListFolder(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string FindOutput(const std::string& dir, const std::string& original) {
  const std::string base = original.substr(0, original.rfind('.'));
  for (const char* extension : {".jpg", ".png", ".bmp"}) {
    const std::string path = dir + "/" + base + extension;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return path;
  }
  return "";
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Worst(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

int Measure(unsigned threads, const std::string& originals, int width, int height,
            std::vector<Tool>& tools,
            const std::vector<std::pair<std::string, std::string>>& goals) {
  std::vector<std::string> names;
  for (const std::string& name : ListFolder(originals))
    if (EndsWith(name, ".jpg") || EndsWith(name, ".png")) names.push_back(name);
  if (names.empty()) {
    std::fprintf(stderr, "no .jpg or .png files in %s\n", originals.c_str());
    return 1;
  }
  for (Tool& t : tools) {
    t.psnr.assign(names.size(), -1);
    t.ssim.assign(names.size(), -1);
    t.bytes.assign(names.size(), 0);
  }
  std::vector<std::vector<std::string>> problems(names.size(),
                                                 std::vector<std::string>(tools.size()));
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  for (unsigned n = 0; n < threads; ++n)
    pool.emplace_back([&] {
      for (std::size_t i; (i = next++) < names.size();) {
        Image original;
        if (!Decode(originals + "/" + names[i], original, true)) {
          for (std::string& p : problems[i]) p = "original unreadable: " + names[i];
          continue;
        }
        const Image reference = Reference(original, width, height);
        for (std::size_t t = 0; t < tools.size(); ++t) {
          const std::string path = FindOutput(tools[t].dir, names[i]);
          Image output;
          if (path.empty()) {
            problems[i][t] = "no output for " + names[i];
          } else if (!Decode(path, output)) {
            problems[i][t] = "unreadable: " + path;
          } else if (output.width != width || output.height != height) {
            problems[i][t] = path + " is " + std::to_string(output.width) + "x" +
                             std::to_string(output.height) + ", not " + std::to_string(width) +
                             "x" + std::to_string(height);
          } else {
            struct stat st;
            tools[t].bytes[i] = stat(path.c_str(), &st) == 0 ? st.st_size : 0;
            tools[t].psnr[i] = Psnr(reference, output);
            tools[t].ssim[i] = Ssim(reference, output);
          }
        }
      }
    });
  for (std::thread& t : pool) t.join();

  bool allMeasured = true;
  std::printf("%-26s %6s  %-15s  %-15s  %10s\n", "", "images", "PSNR median/worst",
              "SSIM median/worst", "mean size");
  for (std::size_t t = 0; t < tools.size(); ++t) {
    Tool& tool = tools[t];
    for (std::size_t i = 0; i < names.size(); ++i)
      if (!problems[i][t].empty()) tool.refused.push_back(problems[i][t]);
    if (!tool.refused.empty()) {
      allMeasured = false;
      std::printf("%-26s refused, %zu of %zu outputs not comparable: %s\n", tool.name.c_str(),
                  tool.refused.size(), names.size(), tool.refused[0].c_str());
      continue;
    }
    double bytes = 0;
    for (long long b : tool.bytes) bytes += static_cast<double>(b);
    std::printf("%-26s %6zu  %6.2f / %5.2f dB  %.4f / %.4f  %8.0f B\n", tool.name.c_str(),
                names.size(), Median(tool.psnr), Worst(tool.psnr), Median(tool.ssim),
                Worst(tool.ssim), bytes / names.size());
  }
  for (const auto& goal : goals) {
    const Tool *a = nullptr, *b = nullptr;
    for (const Tool& t : tools) {
      if (t.name == goal.first) a = &t;
      if (t.name == goal.second) b = &t;
    }
    if (!a || !b || !a->refused.empty() || !b->refused.empty()) {
      std::printf("goal %s >= %s: not measured\n", goal.first.c_str(), goal.second.c_str());
      continue;
    }
    const double pa = Median(a->psnr), pb = Median(b->psnr), sa = Median(a->ssim),
                 sb = Median(b->ssim);
    std::printf(
        "goal %s >= %s: median PSNR %.2f vs %.2f dB (%+.2f) %s; median SSIM %.4f vs %.4f %s\n",
        goal.first.c_str(), goal.second.c_str(), pa, pb, pa - pb, pa >= pb ? "met" : "MISSED", sa,
        sb, sa >= sb ? "met" : "MISSED");
  }
  return allMeasured ? 0 : 1;
}

// --- The check of the measures ----------------------------------------------

Image Pattern(int width, int height, unsigned seed) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < image.rgb.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    image.rgb[i] = static_cast<unsigned char>((seed >> 24) % 255);
  }
  return image;
}

int Check() {
  int failed = 0;
  auto expect = [&](bool ok, const char* what) {
    if (!ok) {
      std::printf("check failed: %s\n", what);
      ++failed;
    }
  };
  const Image a = Pattern(64, 48, 1);
  Image plusOne = a;
  for (unsigned char& v : plusOne.rgb) ++v;
  expect(std::fabs(Ssim(a, a) - 1.0) < 1e-12, "SSIM of a picture with itself is 1");
  expect(Psnr(a, a) == 99.0, "PSNR of identical pictures is the 99 dB cap");
  expect(std::fabs(Psnr(a, plusOne) - 20 * std::log10(255.0)) < 1e-9,
         "PSNR of a difference of 1 everywhere is 48.13 dB");
  expect(Ssim(a, Pattern(64, 48, 2)) < 0.1, "SSIM of unrelated noise is near 0");
  expect(Ssim(a, plusOne) > 0.99 && Ssim(a, plusOne) < 1.0, "SSIM of a shift by 1 is just below 1");
  // Orientation 6 turns clockwise: the first column, bottom up, becomes the
  // first row; 8 then 6 and 5 twice give the picture back.
  const Image turned = Upright(a, 6);
  expect(turned.width == 48 && turned.height == 64 &&
             std::memcmp(&turned.rgb[0], &a.rgb[(47 * 64) * 3], 3) == 0 &&
             std::memcmp(&turned.rgb[47 * 3], &a.rgb[0], 3) == 0,
         "orientation 6 turns a quarter clockwise");
  expect(Upright(Upright(a, 6), 8).rgb == a.rgb && Upright(Upright(a, 5), 5).rgb == a.rgb &&
             Upright(Upright(a, 3), 3).rgb == a.rgb,
         "orientations undo one another");
  const Image same = Reference(a, 64, 48);
  expect(same.rgb == a.rgb, "the reference at the picture's own size is the picture");
  Image flat = a;
  std::fill(flat.rgb.begin(), flat.rgb.end(), 77);
  bool allFlat = true;
  for (const auto& size : {std::make_pair(17, 13), std::make_pair(32, 24), std::make_pair(150, 90)})
    for (unsigned char v : Reference(flat, size.first, size.second).rgb)
      allFlat = allFlat && v == 77;
  expect(allFlat, "a flat picture stays flat at every ratio");
  // A ramp of value x across 240 pixels reduced 4 times: inside, output
  // pixel i is centred between sources 4i + 1 and 4i + 2, so it is 4i + 1.5.
  Image ramp;
  ramp.width = 240;
  ramp.height = 12;
  ramp.rgb.resize(240 * 12 * 3);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 240; ++x)
      for (int c = 0; c < 3; ++c) ramp.rgb[(y * 240 + x) * 3 + c] = static_cast<unsigned char>(x);
  const Image reduced = Reference(ramp, 60, 3);
  bool linear = true;
  for (int i = 4; i < 56; ++i)
    linear = linear && std::fabs(reduced.rgb[(60 + i) * 3] - (4 * i + 1.5)) <= 0.5;
  expect(linear, "a ramp reduced 4 times keeps its slope and its centre");
  std::printf("%s\n", failed ? "check: FAILED" : "check: the measures give the known values");
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--check") return Check();
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::pair<std::string, std::string>> goals;
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if ((args[i] == "--threads" || args[i] == "--goal") && i + 1 < args.size()) {
      const std::string& value = args[++i];
      const std::size_t comma = value.find(',');
      if (args[i - 1] == "--threads")
        threads = static_cast<unsigned>(std::max(1, std::atoi(value.c_str())));
      else if (comma != std::string::npos)
        goals.emplace_back(value.substr(0, comma), value.substr(comma + 1));
      else
        return 2;
    } else {
      rest.push_back(args[i]);
    }
  }
  args = rest;
  std::vector<Tool> tools;
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::size_t equals = args[i].find('=');
    if (equals == std::string::npos) return 2;
    tools.push_back({args[i].substr(0, equals), args[i].substr(equals + 1), {}, {}, {}, {}});
  }
  if (args.size() < 4) {
    std::fprintf(stderr,
                 "usage: reduce_quality [--threads N] [--goal A,B]... ORIGINALS WIDTH HEIGHT "
                 "NAME=DIR...\n"
                 "       reduce_quality --check\n");
    return 2;
  }
  return Measure(threads, args[0], std::atoi(args[1].c_str()), std::atoi(args[2].c_str()), tools,
                 goals);
}
