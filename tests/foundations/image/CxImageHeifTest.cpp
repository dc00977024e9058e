// HEIC and AVIF files made by Debian's encoders (tests/foundations/image/
// make-heif-fixtures, at build time) loaded through the layer and compared
// with the reference decodes of Debian's own tools.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CxImage.h"
#include "CxImageTestSupport.h"
#include "ImageFormatCodecs.h"
#include "ImageTestFiles.h"
#include "TestSupport.h"

using namespace imagetest;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

// The macro must expand to a string literal, as it is joined with the slash at compile time.
std::string Fixture(const std::string& name) {
  return std::string(VANTORO_HEIF_FIXTURES "/") + name;
}

// A failed read is recorded but does not stop the test, since a fatal assertion cannot be used in
// a function that returns a value. Callers then go on with whatever bytes there are.
std::string FixtureBytes(const std::string& name) {
  std::string bytes;
  EXPECT_TRUE(ReadBytes(Fixture(name), bytes)) << name;
  return bytes;
}

// A PAM file (P7, 8-bit RGB or RGB_ALPHA) as ImageMagick writes it.
Picture ReadPam(const std::string& name) {
  // Cuts off the text header, picks its numbers out by key, then turns the raw samples into
  // pixels. On a malformed file it records a failure and returns a picture without pixels.
  Picture picture;
  const std::string bytes = FixtureBytes(name);
  const std::size_t end = bytes.find("ENDHDR\n");
  if (bytes.compare(0, 3, "P7\n") != 0 || end == std::string::npos) {
    ADD_FAILURE() << name << " is no PAM file";
    return picture;
  }
  const std::string header = bytes.substr(0, end);
  // Reads the number behind the first occurrence of the key, atoi stopping at the line end. A
  // missing key gives 0.
  auto field = [&](const char* key) {
    const std::size_t at = header.find(key);
    return at == std::string::npos ? 0 : std::atoi(header.c_str() + at + std::strlen(key));
  };
  picture.width = field("WIDTH ");
  picture.height = field("HEIGHT ");
  const int depth = field("DEPTH ");
  picture.bpp = depth * 8;
  // The samples start right behind the marker, which is 7 bytes long with its newline.
  const std::size_t data = end + 7;
  const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
  // Checked before the loop, which reads depth bytes for each pixel without further tests.
  if (bytes.size() < data + count * depth) {
    ADD_FAILURE() << name << " is short";
    return picture;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data() + data + i * depth);
    // Pixels without an alpha sample count as opaque, so both depths compare in the same form.
    picture.pixels.push_back({p[0], p[1], p[2], depth == 4 ? p[3] : std::uint8_t(255)});
  }
  return picture;
}

// The picture turned a quarter anticlockwise.
Picture TurnedAnticlockwise(const Picture& source) {
  // Width and height change places, and the source's right column becomes the top row. From a 3 by
  // 2 picture, the turned pixel (0,0) comes from (2,0) and (1,0) from (2,1).
  Picture turned;
  turned.width = source.height;
  turned.height = source.width;
  turned.bpp = source.bpp;
  for (int y = 0; y < turned.height; ++y)
    for (int x = 0; x < turned.width; ++x)
      turned.pixels.push_back(source.at(source.width - 1 - y, x));
  return turned;
}

// Gives the worst difference, not an average, so a single wrong pixel is enough to fail. It looks
// only at the pixels both pictures have; the caller checks the sizes first.
int MaxAlphaDifference(const Picture& a, const Picture& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
    worst = std::max(worst, std::abs(a.pixels[i].a - b.pixels[i].a));
  return worst;
}

// Loads a file and holds it against a reference decode. The fatal assertions leave only this
// helper, so a caller looping over files goes on to the next one.
void ExpectLike(const std::string& path, const Picture& reference, bool alpha,
                const std::string& label) {
  TempDir dir;
  CxImage image(path.c_str(), 0);
  ASSERT_TRUE(image.IsValid()) << label;
  EXPECT_EQ(image.GetWidth(), static_cast<DWORD>(reference.width)) << label;
  EXPECT_EQ(image.GetHeight(), static_cast<DWORD>(reference.height)) << label;
  EXPECT_EQ(image.GetBpp(), alpha ? 32 : 24) << label;
  CXIMAGESOURCEINFO info = {};
  // The header alone must give the size the decoded picture has, so turns and crops have to be
  // taken into account without decoding.
  ASSERT_TRUE(CxImage::ReadInfo(path.c_str(), 0, info)) << label;
  EXPECT_EQ(info.dwWidth, static_cast<DWORD>(reference.width)) << label;
  EXPECT_EQ(info.dwHeight, static_cast<DWORD>(reference.height)) << label;
  const Picture got = Pixels(image, dir);
  ASSERT_EQ(got.width, reference.width) << label;
  ASSERT_EQ(got.height, reference.height) << label;
  // Decoders may round differently, so the colours need only be close: by the usual formula, 40 dB
  // for 8-bit samples is a mean squared error of about 6.5.
  EXPECT_GE(Psnr(got, reference), 40.0) << label;
  if (alpha) {
    EXPECT_LE(MaxAlphaDifference(got, reference), 2) << label;
  }
}

// --- Box surgery on a real file -------------------------------------------

std::uint32_t Get32(const std::string& s, std::size_t at) {
  // Box fields are big-endian. Each char passes through an unsigned byte first, or a value from
  // 0x80 up would be sign-extended and spoil the higher bits.
  return (std::uint32_t(std::uint8_t(s[at])) << 24) |
         (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint8_t(s[at + 3]);
}
// Reads n big-endian bytes. The result holds 32 bits, so n must not exceed 4; an n of 0, as for an
// absent field, gives 0.
std::uint32_t GetN(const std::string& s, std::size_t at, unsigned n) {
  std::uint32_t v = 0;
  for (unsigned i = 0; i < n; ++i) v = (v << 8) | std::uint8_t(s[at + i]);
  return v;
}
void PutN(std::string& s, std::size_t at, unsigned n, std::uint32_t v) {
  // Writes from the last byte backwards: 0x1234 in two bytes puts 0x34 at at + 1, then 0x12 at at.
  // Higher bits that do not fit are dropped.
  for (unsigned i = 0; i < n; ++i) s[at + n - 1 - i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The offset of the first child box of that type inside [begin, end).
std::size_t FindBox(const std::string& s, std::size_t begin, std::size_t end, const char* type) {
  // A box starts with a 4-byte size, which counts its own header, and a 4-byte type. The begin
  // offset must therefore lie on a box boundary.
  for (std::size_t at = begin; at + 8 <= end;) {
    const std::uint32_t size = Get32(s, at);
    if (s.compare(at + 4, 4, type) == 0) return at;
    // Sizes 0 and 1 have special meanings in the format and are not followed; adding a 0 would
    // also keep the loop on the same spot forever.
    if (size < 8) break;
    at += size;
  }
  return std::string::npos;
}

// The file with a rotation property (quarter turns anticlockwise) added to
// its primary picture: the property appended to the list, associated with
// the primary item, every box size and every data offset behind it moved
// to match.
std::string AddRotation(std::string s, unsigned quarterTurns) {
  // The children of meta start 12 bytes in, behind its version and flags; those of iprp and ipco
  // start at 8, as these boxes have no such field.
  const std::size_t meta = FindBox(s, 0, s.size(), "meta");
  const std::size_t metaEnd = meta + Get32(s, meta);
  const std::size_t pitm = FindBox(s, meta + 12, metaEnd, "pitm");
  const std::size_t iloc = FindBox(s, meta + 12, metaEnd, "iloc");
  const std::size_t iprp = FindBox(s, meta + 12, metaEnd, "iprp");
  const std::size_t iprpEnd = iprp + Get32(s, iprp);
  const std::size_t ipco = FindBox(s, iprp + 8, iprpEnd, "ipco");
  const std::size_t ipma = FindBox(s, iprp + 8, iprpEnd, "ipma");
  // The edits below count on ipco coming before ipma, on 16-bit item numbers (ipma version 0) and
  // on one-byte property indices (lowest flag clear). With another layout the bytes would be
  // patched in the wrong places.
  if (pitm == std::string::npos || iloc == std::string::npos || ipco == std::string::npos ||
      ipma == std::string::npos || ipma < ipco || s[ipma + 8] != 0 || (s[ipma + 11] & 1)) {
    ADD_FAILURE() << "not the layout heif-enc writes";
    return s;
  }
  const std::uint32_t primary = GetN(s, pitm + 12, 2);
  // Nine bytes for the new irot box, 8 of header and 1 of angle, and one byte for its association
  // in ipma.
  const std::uint32_t delta = 9 + 1;
  // The data behind the meta box moves by delta.
  const unsigned version = std::uint8_t(s[iloc + 8]);
  // Four field widths in bytes, packed in 4 bits each: 0x4400 would mean 4-byte offsets, 4-byte
  // lengths, no base offset and no index.
  const unsigned sizes = GetN(s, iloc + 12, 2);
  const unsigned offsetSize = sizes >> 12, lengthSize = (sizes >> 8) & 15,
                 baseSize = (sizes >> 4) & 15, indexSize = version >= 1 ? sizes & 15 : 0;
  std::size_t at = iloc + 14;
  // The item count and the item numbers take 2 bytes before version 2 and 4 bytes from then on.
  const unsigned items = version < 2 ? GetN(s, at, 2) : GetN(s, at, 4);
  at += version < 2 ? 2 : 4;
  for (unsigned i = 0; i < items; ++i) {
    at += version < 2 ? 2 : 4;
    unsigned method = 0;
    if (version >= 1) {
      // Method 0 means offsets counted from the start of the file. Others refer to data elsewhere,
      // whose offsets do not change with the move.
      method = GetN(s, at, 2) & 15;
      at += 2;
    }
    // Skips the data reference index.
    at += 2;
    const std::size_t base = at;
    at += baseSize;
    const unsigned extents = GetN(s, at, 2);
    at += 2;
    // Extent offsets are added to the base, so moving the base moves them all. Moving both would
    // shift the data by 20 bytes instead of 10.
    if (method == 0 && baseSize) PutN(s, base, baseSize, GetN(s, base, baseSize) + delta);
    for (unsigned e = 0; e < extents; ++e) {
      at += indexSize;
      if (method == 0 && !baseSize) PutN(s, at, offsetSize, GetN(s, at, offsetSize) + delta);
      at += offsetSize + lengthSize;
    }
  }
  // The property, last in the list.
  unsigned properties = 0;
  const std::size_t ipcoEnd = ipco + Get32(s, ipco);
  // Associations name a property by its place in this list, counted from 1, so the new one gets
  // the count plus 1.
  for (std::size_t p = ipco + 8; p < ipcoEnd; p += Get32(s, p)) ++properties;
  // The association box is edited as a copy, so that the offsets found in s stay valid until the
  // pieces are joined.
  std::string ipmaBox = s.substr(ipma, Get32(s, ipma));
  // The entries follow the 12-byte header and the 4-byte entry count. Each holds a 2-byte item
  // number, a count byte and that many one-byte associations.
  std::size_t e = 16;
  const unsigned entries = Get32(ipmaBox, 12);
  for (unsigned i = 0; i < entries; ++i) {
    const std::uint32_t item = GetN(ipmaBox, e, 2);
    const unsigned count = std::uint8_t(ipmaBox[e + 2]);
    if (item == primary) {
      ipmaBox[e + 2] = static_cast<char>(count + 1);
      // The top bit marks the property as essential, and the low seven hold its index: with 3
      // properties already there, the byte is 0x84. It goes behind the item's other associations,
      // so the turn is applied after them.
      ipmaBox.insert(e + 3 + count, 1, static_cast<char>(0x80 | (properties + 1)));
      break;
    }
    e += 3 + count;
  }
  PutN(ipmaBox, 0, 4, static_cast<std::uint32_t>(ipmaBox.size()));
  // The length is given because the literal starts with zero bytes and would otherwise be taken as
  // empty. The size 9 counts the angle byte added next.
  std::string irot("\0\0\0\x09irot", 8);
  irot += static_cast<char>(quarterTurns & 3);
  // Joins the file up to the end of ipco, the new property, whatever lies before ipma, the edited
  // ipma and the rest. The data offsets in s were already moved.
  std::string out = s.substr(0, ipcoEnd) + irot + s.substr(ipcoEnd, ipma - ipcoEnd) + ipmaBox +
                    s.substr(ipma + Get32(s, ipma));
  // These three boxes begin before the insertion, so their positions hold in the new string. Only
  // the property is inside ipco, while iprp and meta also contain the longer ipma.
  PutN(out, ipco, 4, Get32(s, ipco) + 9);
  PutN(out, iprp, 4, Get32(s, iprp) + delta);
  PutN(out, meta, 4, Get32(s, meta) + delta);
  return out;
}

// Every declared size (ispe) of the file set to width x height.
std::string WithSizes(std::string s, std::uint32_t width, std::uint32_t height, bool firstOnly) {
  for (std::size_t at = s.find("ispe"); at != std::string::npos; at = s.find("ispe", at + 4)) {
    // The match is on the type, 4 bytes into the box. The version and flags follow it, then the
    // width 8 bytes and the height 12 bytes behind the match.
    PutN(s, at + 8, 4, width);
    PutN(s, at + 12, 4, height);
    if (firstOnly) break;
  }
  return s;
}

// --- Decoding ------------------------------------------------------------

struct DecodeCase {
  const char* file;
  const char* reference;
  bool alpha;
};

TEST(CxImageHeif, LoadsLikeTheReferenceDecoders) {
  const DecodeCase cases[] = {
      {"plain.heic", "plain.heic.pam", false},
      {"alpha.heic", "alpha.heic.pam", true},
      {"deep10.heic", "deep10.heic.pam", false},
      {"deep12.heic", "deep12.heic.pam", false},
      // EXIF orientation 6 and no rotation property: turned as a JPEG is.
      {"exif6.heic", "exif6.heic.pam", false},
      {"plain.avif", "plain.avif.pam", false},
      {"alpha.avif", "alpha.avif.pam", true},
      {"deep10.avif", "deep10.avif.pam", false},
      {"irot.avif", "irot.avif.pam", false},
      {"imir.avif", "imir.avif.pam", false},
      {"clap.avif", "clap.avif.pam", false},
      {"grid.avif", "grid.avif.pam", false},
      // A sequence: its first frame (avifenc gives sequences an alpha
      // channel).
      {"anim.avif", "anim.avif.pam", true},
  };
  // The helper runs for each row with the file name as its label, which tells which file a failure
  // belongs to.
  for (const DecodeCase& c : cases)
    ExpectLike(Fixture(c.file), ReadPam(c.reference), c.alpha, c.file);
}

// Every four-character code `from` inside the file type box replaced.
std::string WithBrands(std::string s, const char* from, const char* to) {
  // The first four bytes of the file are the size of the file type box. Every code has four
  // characters, so replacing one moves nothing behind it.
  const std::size_t end = Get32(s, 0);
  for (std::size_t at = 8; at + 4 <= end; at += 4)
    if (s.compare(at, 4, from) == 0) s.replace(at, 4, to);
  return s;
}

TEST(CxImageHeif, RecognisedByTheBrandsAndTheCoding) {
  TempDir dir;
  const std::string heic = FixtureBytes("plain.heic"), avif = FixtureBytes("plain.avif");
  // The generic brand with HEVC pictures is a HEIC; with AV1 ones an AVIF.
  const std::string generic = Write(dir, "generic.heic", WithBrands(heic, "heic", "mif1"));
  CXIMAGESOURCEINFO info = {};
  // Asking for one particular format, not 0, shows which coding the generic brand was resolved to.
  EXPECT_TRUE(CxImage::ReadInfo(generic.c_str(), CXIMAGE_FORMAT_HEIF, info));
  EXPECT_TRUE(CxImage(generic.c_str(), 0).IsValid());
  const std::string genericAvif = Write(dir, "generic.avif", WithBrands(avif, "avif", "mif1"));
  EXPECT_TRUE(CxImage::ReadInfo(genericAvif.c_str(), CXIMAGE_FORMAT_AVIF, info));
  // A brand that promises another coding than the file holds, or none of
  // either, is refused.
  const std::string wrong = Write(
      dir, "wrong.heic",
      WithBrands(WithBrands(WithBrands(heic, "heic", "avif"), "mif1", "avif"), "miaf", "avif"));
  // The three replacements leave HEVC data under AVIF brands, so the promise and the content
  // disagree.
  EXPECT_FALSE(CxImage(wrong.c_str(), 0).IsValid());
  const std::string none = Write(
      dir, "none.avif",
      WithBrands(WithBrands(WithBrands(avif, "avif", "isom"), "mif1", "isom"), "miaf", "isom"));
  EXPECT_FALSE(CxImage(none.c_str(), 0).IsValid());
}

TEST(CxImageHeif, HeicWithARotationPropertyComesOutUpright) {
  TempDir dir;
  const std::string path = Write(dir, "turned.heic", AddRotation(FixtureBytes("plain.heic"), 1));
  ExpectLike(path, TurnedAnticlockwise(ReadPam("plain.heic.pam")), false, "irot 1");
  // Three quarters anticlockwise: one clockwise.
  const std::string back = Write(dir, "back.heic", AddRotation(FixtureBytes("plain.heic"), 3));
  const Picture plain = ReadPam("plain.heic.pam");
  // The reference gets the same three turns, which also tells a clockwise quarter from an
  // anticlockwise one.
  ExpectLike(back, TurnedAnticlockwise(TurnedAnticlockwise(TurnedAnticlockwise(plain))), false,
             "irot 3");
}

TEST(CxImageHeif, ColourProfileKeptIntoTheJpeg) {
  const std::string profile = FixtureBytes("profile.icc");
  // An empty profile would be found in any file by the search below, so its size is checked first.
  ASSERT_EQ(profile.size(), 132u);
  for (const char* name : {"icc.heic", "icc.avif"}) {
    const std::string bytes = FixtureBytes(name);
    const int format = std::string(name).find("heic") != std::string::npos ? CXIMAGE_FORMAT_HEIF
                                                                           : CXIMAGE_FORMAT_AVIF;
    const cximage::FormatCodec* codec = cximage::FindFormatCodec(format);
    ASSERT_TRUE(codec && codec->decode);
    cximage::DecodedPicture picture;
    // Calling the codec directly shows whether the profile survived decoding, apart from whether
    // saving kept it.
    ASSERT_TRUE(
        codec->decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), picture))
        << name;
    EXPECT_EQ(std::string(picture.metadata.icc.begin(), picture.metadata.icc.end()), profile)
        << name;
    TempDir dir;
    CxImage image(Fixture(name).c_str(), 0);
    ASSERT_TRUE(image.IsValid()) << name;
    const std::string jpeg = dir.file("out.jpg");
    ASSERT_TRUE(image.Save(jpeg.c_str(), CXIMAGE_FORMAT_JPG)) << name;
    std::string written;
    ASSERT_TRUE(ReadBytes(jpeg, written));
    // The profile must appear in the JPEG as one unbroken run of bytes.
    EXPECT_NE(written.find(profile), std::string::npos) << name;
  }
  // A file without a profile (its colours given as numbers) has none.
  const std::string plain = FixtureBytes("plain.heic");
  cximage::DecodedPicture picture;
  ASSERT_TRUE(
      cximage::FindFormatCodec(CXIMAGE_FORMAT_HEIF)
          ->decode(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), picture));
  EXPECT_TRUE(picture.metadata.icc.empty());
}

TEST(CxImageHeif, ThumbnailFromTheFilesOwnWhenLargeEnough) {
  const std::string path = Fixture("thumb.heic");
  CxImage image;
  // The file's 64 x 48 thumbnail covers a 64 x 64 box.
  ASSERT_TRUE(image.LoadThumbnail(path.c_str(), 0, 64, 64));
  EXPECT_EQ(image.GetWidth(), 64u);
  EXPECT_EQ(image.GetHeight(), 48u);
  // Not a 128 x 128 one: the whole picture is decoded.
  ASSERT_TRUE(image.LoadThumbnail(path.c_str(), 0, 128, 128));
  // The result is the full 256 by 192 picture, not one reduced to the box, so callers must be
  // ready for a larger picture than they asked for.
  EXPECT_EQ(image.GetWidth(), 256u);
  EXPECT_EQ(image.GetHeight(), 192u);
  TempDir dir;
  EXPECT_GE(Psnr(Pixels(image, dir), ReadPam("thumb.heic.pam")), 40.0);
}

// Conversions run one picture per core: pictures decoded on many threads at
// once each come out whole, the decoder's locks shared by none of them.
TEST(CxImageHeif, PicturesDecodedOnManyThreadsAtOnceLikeOnOne) {
  const char* const files[] = {"plain.heic", "alpha.heic", "deep10.heic", "thumb.heic"};
  const std::size_t kThreads = 8, kFiles = sizeof files / sizeof files[0], kRounds = 3;
  // All slots exist before the threads start, and each thread writes only its own row of kFiles
  // slots, so the vector needs no lock.
  std::vector<std::unique_ptr<CxImage>> images(kThreads * kFiles);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (std::size_t r = 0; r < kRounds; ++r)
        for (std::size_t f = 0; f < kFiles; ++f) {
          // Shifts the order by thread and round, so that different files are decoded side by
          // side: in round 0, thread 0 goes through 0, 1, 2, 3 and thread 1 through 1, 2, 3, 0.
          const std::size_t i = (f + t + r) % kFiles;
          // Later rounds replace the slot's image, so pictures are also released while other
          // threads decode.
          images[t * kFiles + i] = std::make_unique<CxImage>(Fixture(files[i]).c_str(), 0);
        }
    });
  // The images may be read only after every thread has ended. The checks therefore all run on the
  // main thread.
  for (std::thread& t : threads) t.join();
  TempDir dir;
  for (std::size_t f = 0; f < kFiles; ++f) {
    const Picture reference = ReadPam(std::string(files[f]) + ".pam");
    for (std::size_t t = 0; t < kThreads; ++t) {
      CxImage& image = *images[t * kFiles + f];
      ASSERT_TRUE(image.IsValid()) << files[f] << " on thread " << t;
      EXPECT_GE(Psnr(Pixels(image, dir), reference), 40.0) << files[f] << " on thread " << t;
    }
  }
}

// --- Bad input ---------------------------------------------------------------

// The memory budget weighs the libraries' own planes and picture beside
// ours: about 18 bytes a pixel in all.
TEST(CxImageHeif, PeakMemoryCountsTheLibrariesPictures) {
  const CXIMAGEWORK bitmap = {0, 0, false, CXIMAGE_FORMAT_BMP, 90};
  for (const char* file : {"plain.heic", "plain.avif"}) {
    SCOPED_TRACE(file);
    CXIMAGESOURCEINFO info = {};
    ASSERT_TRUE(CxImage::ReadInfo(Fixture(file).c_str(), 0, info));
    // Less the weight's fixed part: the file and the codecs' 4 MB of
    // workspace.
    const std::uint64_t fixed = FixtureBytes(file).size() + (4u << 20);
    const std::uint64_t weighed = CxImage::PeakMemory(Fixture(file).c_str(), 0, bitmap);
    // The values are unsigned: without this check, a weight that is too small would wrap to a huge
    // difference and pass.
    ASSERT_GT(weighed, fixed);
    EXPECT_GE(weighed - fixed, 18ull * info.dwWidth * info.dwHeight);
  }
}

TEST(CxImageHeif, BadFilesRefusedWithoutCrashing) {
  TempDir dir;
  struct Bad {
    std::string name;
    std::string bytes;
  };
  std::vector<Bad> bad;
  for (const char* name : {"plain.heic", "alpha.heic", "plain.avif", "grid.avif"}) {
    const std::string bytes = FixtureBytes(name);
    // Cuts at several depths: half the file, only the last 7 bytes gone, and just the first 40
    // bytes kept.
    bad.push_back({std::string("half-") + name, bytes.substr(0, bytes.size() / 2)});
    bad.push_back({std::string("short-") + name, bytes.substr(0, bytes.size() - 7)});
    bad.push_back({std::string("header-") + name, bytes.substr(0, 40)});
    // 100000 by 100000 is 10 thousand million pixels, more than 32 bits can count, so a wrapped
    // product could look acceptable.
    bad.push_back({std::string("huge-") + name, WithSizes(bytes, 100000, 100000, false)});
  }
  // A grid declaring a picture far above the pixel limit from its tiles.
  bad.push_back({"absurd-grid.avif", WithSizes(FixtureBytes("grid.avif"), 65535, 65535, true)});
  bad.push_back({"absurd-grid.heic", WithSizes(FixtureBytes("plain.heic"), 65535, 65535, true)});
  for (const Bad& b : bad) {
    const std::string path = Write(dir, b.name, b.bytes);
    CxImage image(path.c_str(), 0);
    EXPECT_FALSE(image.IsValid()) << b.name;
    CXIMAGESOURCEINFO info = {};
    // The size query must refuse the file too, or a caller could plan work for a picture that
    // cannot be loaded.
    EXPECT_FALSE(CxImage::ReadInfo(path.c_str(), 0, info)) << b.name;
  }
  // Damaged coded data: a clean failure or some picture, never a crash.
  for (const char* name : {"plain.heic", "alpha.heic", "plain.avif", "deep10.avif"}) {
    std::string bytes = FixtureBytes(name);
    // The last match is taken as the data box. Starting 12 bytes behind it skips the type and the
    // next 8 bytes; the boxes ahead stay intact, so the damage reaches the picture decoder and not
    // just the header checks.
    const std::size_t mdat = bytes.rfind("mdat");
    ASSERT_NE(mdat, std::string::npos) << name;
    for (std::size_t i = mdat + 12; i < bytes.size(); i += 5)
      bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    const std::string path = Write(dir, std::string("damaged-") + name, bytes);
    CxImage image(path.c_str(), 0);
    // Either outcome is accepted, as a decoder may conceal damage, but an image that calls itself
    // valid must have a width.
    if (image.IsValid()) {
      EXPECT_GT(image.GetWidth(), 0u) << name;
    }
  }
}

}  // namespace
