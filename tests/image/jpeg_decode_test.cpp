/*
 * Checks the JPEG decoder against the djpeg program and against fixed header values. The fixture
 * class runs cjpeg once to make its JPEG files, and the tests then read those files from a shared
 * temporary folder. In the main test each case changes the default settings, decodes a fixture and
 * compares size, colour table and rows with djpeg's output for matching arguments. The other tests
 * patch or truncate a good JPEG to check density, refusals and what is left in the output, in
 * memory and on disk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include <jpeglib.h>

#include "image/jpeg.h"
#include "image/jpeg_test_support.h"
#include "support/test_support.h"

using image::DecodeJPEGFile;
using image::DecodeJPEGStream;
using image::TJPEGDecodeSettings;
using testing_support::BmpView;
using testing_support::MakeBmp;
using testing_support::ParseBmp;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::ToBytes;
using testing_support::WriteFile;

namespace {

using Bytes = std::vector<uint8_t>;

// JPEG fixtures made once by cjpeg from pictures drawn in code, by the first test that runs.
class JPEGDecode : public testing::Test {
 protected:
  // Runs before each test, but the fixtures are made only while dir_ is null.
  void SetUp() override {
    REQUIRE_JUDGE("cjpeg", "djpeg");
    if (!dir_) MakeFixtures();
  }
  static void MakeFixtures() {
    // The folder must exist before the first Cjpeg call, which builds its paths from dir_.
    dir_ = std::make_unique<TempDir>();
    // 67 x 45 fills neither whole 8 x 8 JPEG blocks nor whole 4-byte words, so edge blocks and row
    // padding are tested along with the rest.
    WriteFile(dir_->File("colour.bmp"), testing_support::ToString(MakeBmp(67, 45, 24)));
    Cjpeg({"-quality", "85"}, "colour.jpg");
    Cjpeg({"-quality", "85", "-progressive"}, "progressive.jpg");
    Cjpeg({"-quality", "85", "-grayscale"}, "grey.jpg");
    Cjpeg({"-quality", "85", "-rgb"}, "rgb.jpg");  // stored as RGB, not YCbCr
  }
  // Deletes the folder after the last test and makes dir_ null again, so a repeated run in the
  // same process builds new fixtures.
  static void TearDownTestSuite() { dir_.reset(); }

  // Options come first and the input file last, as cjpeg expects. ASSERT_EQ needs a function
  // returning void, and a failure leaves only this function.
  static void Cjpeg(std::vector<std::string> args, const std::string& name) {
    args.insert(args.begin(), "cjpeg");
    args.insert(args.end(), {"-outfile", dir_->File(name), dir_->File("colour.bmp")});
    ASSERT_EQ(RunProgram(args), 0);
  }
  static Bytes Fixture(const std::string& name) { return ToBytes(ReadFile(dir_->File(name))); }

  // Each call overwrites the same djpeg.bmp, so the result is parsed before returning.
  static BmpView Djpeg(const std::string& input, std::vector<std::string> args) {
    args.insert(args.begin(), {"djpeg", "-bmp"});
    args.insert(args.end(), {"-outfile", dir_->File("djpeg.bmp"), dir_->File(input)});
    EXPECT_EQ(RunProgram(args), 0);
    return ParseBmp(ReadFile(dir_->File("djpeg.bmp")));
  }

  static std::unique_ptr<TempDir> dir_;
};
std::unique_ptr<TempDir> JPEGDecode::dir_;

// Sizes and table lengths are checked before the entries, so that index i is valid in both tables.
// The assertions end this helper only; the calling test goes on with its next case.
void ExpectSamePicture(const BmpView& ours, const BmpView& judge) {
  ASSERT_TRUE(ours.ok && judge.ok);
  EXPECT_EQ(ours.info.biWidth, judge.info.biWidth);
  EXPECT_EQ(ours.info.biHeight, judge.info.biHeight);
  ASSERT_EQ(ours.info.biBitCount, judge.info.biBitCount);
  ASSERT_EQ(ours.table.size(), judge.table.size());
  for (size_t i = 0; i < ours.table.size(); ++i) {
    const auto &a = ours.table[i], &b = judge.table[i];
    ASSERT_TRUE(a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed &&
                a.rgbReserved == 0)
        << "colour table entry " << i;
  }
  EXPECT_TRUE(ours.rows == judge.rows);
}

// change edits a default-made settings record and djpegArgs must ask djpeg for the same decoding.
// bitCount is stated separately, so the depth is pinned to a number and not just to the judge.
struct JudgedCase {
  const char* name;
  const char* input;
  std::function<void(TJPEGDecodeSettings&)> change;
  std::vector<std::string> djpegArgs;
  int bitCount;
};

}  // namespace

TEST_F(JPEGDecode, PixelsAndColourTableMatchDjpeg) {
  // What the default settings stand for in djpeg's terms: a one-pass 256-colour map, ordered
  // dithering and the fast DCT.
  const std::vector<std::string> defaultArgs = {"-colors", "256",  "-onepass", "-dither",
                                                "ordered", "-dct", "fast"};
  const JudgedCase cases[] = {
      {"defaults", "colour.jpg", [](auto&) {}, defaultArgs, 8},
      {"defaults, progressive", "progressive.jpg", [](auto&) {}, defaultArgs, 8},
      {"defaults, grey JPEG", "grey.jpg", [](auto&) {}, defaultArgs, 8},
      {"defaults, RGB JPEG", "rgb.jpg", [](auto&) {}, defaultArgs, 8},
      {"no quantizing, RGB JPEG",
       "rgb.jpg",
       [](auto& s) { s.Quantize = false; },
       {"-dct", "fast"},
       24},
      {"no quantizing", "colour.jpg", [](auto& s) { s.Quantize = false; }, {"-dct", "fast"}, 24},
      {"no quantizing, progressive",
       "progressive.jpg",
       [](auto& s) { s.Quantize = false; },
       {"-dct", "fast"},
       24},
      {"no quantizing, grey output",
       "colour.jpg",
       [](auto& s) {
         // Grey output needs one byte per pixel, so the result has 8 bits and a colour table even
         // though nothing is quantized.
         s.Quantize = false;
         s.GrayScale = true;
       },
       {"-grayscale", "-dct", "fast"},
       8},
      {"no quantizing, grey JPEG",
       "grey.jpg",
       [](auto& s) { s.Quantize = false; },
       {"-dct", "fast"},
       8},
      {"no smoothing",
       "colour.jpg",
       [](auto& s) {
         // Smoothing concerns the enlarging of subsampled colour components. cjpeg subsamples them
         // by default, so colour.jpg is able to show the difference.
         s.Quantize = false;
         s.NoSmooth = true;
       },
       {"-nosmooth", "-dct", "fast"},
       24},
      {"Fast keeps the fast DCT over a chosen float DCT",
       "colour.jpg",
       [](auto& s) {
         // Fast stays at its default here, and the judge is asked for the fast DCT although
         // DCTFloat is the only DCT flag left on.
         s.Quantize = false;
         s.DCTFast = false;
         s.DCTFloat = true;
       },
       {"-dct", "fast"},
       24},
      {"float DCT without Fast",
       "colour.jpg",
       [](auto& s) {
         s.Quantize = false;
         // With Fast cleared, the same DCT flags as in the case before now take effect.
         s.Fast = false;
         s.DCTFast = false;
         s.DCTFloat = true;
       },
       {"-dct", "float"},
       24},
      {"two-pass, Floyd-Steinberg, slow DCT",
       "colour.jpg",
       [](auto& s) {
         // Clearing Fast gives two-pass quantizing, so djpeg gets no -onepass. DitherNone has to
         // be cleared as well for DitherFS to be the one dithering choice.
         s.Fast = false;
         s.DitherNone = false;
         s.DitherFS = true;
         s.DCTSlow = true;
         s.DCTFast = false;
       },
       {"-colors", "256", "-dither", "fs", "-dct", "int"},
       8},
      {"two-pass, dithering flags ignored without Dither",
       "colour.jpg",
       [](auto& s) {
         s.Fast = false;
         // With Dither off, DitherOrdered has no effect and the library's own default,
         // Floyd-Steinberg, stays in force.
         s.Dither = false;
         s.DitherOrdered = true;
       },
       {"-colors", "256", "-dither", "fs", "-dct", "fast"},
       8},
      {"one pass, no dithering, 64 colours",
       "colour.jpg",
       [](auto& s) {
         // No dithering flag is touched, and with Fast off the defaults then mean no dithering.
         // Pixels remain 8-bit indexes although the map is limited to 64 colours.
         s.Fast = false;
         s.OnePass = true;
         s.Colors = 64;
       },
       {"-colors", "64", "-onepass", "-dither", "none", "-dct", "fast"},
       8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new record for each case keeps one case's changes out of the next.
    TJPEGDecodeSettings settings;
    c.change(settings);
    Bytes bmp;
    ASSERT_TRUE(DecodeJPEGStream(Fixture(c.input), bmp, settings));
    const BmpView ours = ParseBmp(bmp);
    EXPECT_EQ(ours.info.biBitCount, c.bitCount);
    ExpectSamePicture(ours, Djpeg(c.input, c.djpegArgs));
  }
}

TEST_F(JPEGDecode, WritesAStandardBottomUpBitmap) {
  Bytes bmp;
  TJPEGDecodeSettings settings;
  ASSERT_TRUE(DecodeJPEGStream(Fixture("colour.jpg"), bmp, settings));
  BmpView v = ParseBmp(bmp);
  ASSERT_TRUE(v.ok);
  EXPECT_EQ(v.info.biSize, 40u);
  EXPECT_EQ(v.info.biClrUsed, 256u);
  // File header, info header and 256 table entries of 4 bytes: 14 + 40 + 1024 = 1078.
  EXPECT_EQ(v.pixelOffset, 14u + 40 + 1024);
  EXPECT_EQ(v.fileSize, bmp.size());
  // Each row of 67 indexes is padded to 68 bytes, so the file has 1078 + 3060 = 4138 bytes.
  EXPECT_EQ(bmp.size(), 1078u + 68 * 45);
  EXPECT_EQ(v.info.biXPelsPerMeter, 0);

  settings.Quantize = false;
  ASSERT_TRUE(DecodeJPEGStream(Fixture("colour.jpg"), bmp, settings));
  // Back to the defaults for the density checks below; bmp still holds the 24-bit result.
  settings = {};
  v = ParseBmp(bmp);
  EXPECT_EQ(v.info.biBitCount, 24);
  EXPECT_EQ(v.pixelOffset, 54u);
  // A row is 67 * 3 = 201 bytes, padded to 204. The exact total also shows that the earlier
  // contents of bmp were replaced, not appended to.
  EXPECT_EQ(bmp.size(), 54u + 204 * 45);

  // JFIF density: units at offset 13, X and Y density big-endian at 14 and 16.
  Bytes jpeg = Fixture("colour.jpg");
  // The patches below write at fixed offsets, which are right only if the JFIF segment comes
  // directly after the start marker.
  ASSERT_EQ(std::string(jpeg.begin() + 6, jpeg.begin() + 10), "JFIF");
  jpeg[13] = 2;
  jpeg[14] = 0, jpeg[15] = 28, jpeg[16] = 0, jpeg[17] = 28;
  ASSERT_TRUE(DecodeJPEGStream(jpeg, bmp, settings));
  v = ParseBmp(bmp);
  // Unit 2 is dots per centimetre, so 28 becomes 28 * 100 = 2800 pixels per metre.
  EXPECT_EQ(v.info.biXPelsPerMeter, 2800);
  EXPECT_EQ(v.info.biYPelsPerMeter, 2800);
  jpeg[13] = 1;  // dots per inch are not carried over
  ASSERT_TRUE(DecodeJPEGStream(jpeg, bmp, settings));
  EXPECT_EQ(ParseBmp(bmp).info.biXPelsPerMeter, 0);

  // Comments are read past.
  const Bytes comment = {0xFF, 0xFE, 0x00, 0x0A, 'h', 'e', 'l', 'l', 'o', '!', '!', '!'};
  // Inserted right behind the two-byte start marker. The length 0x000A counts its own two bytes
  // and the eight characters.
  jpeg.insert(jpeg.begin() + 2, comment.begin(), comment.end());
  EXPECT_TRUE(DecodeJPEGStream(jpeg, bmp, settings));
}

namespace {

// A four-component JPEG written through the library, as Adobe software writes CMYK.
Bytes MakeFourComponentJPEG(J_COLOR_SPACE stored) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The error manager has to be in place before jpeg_create_compress, which may already report
  // through it.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Given a null pointer and size 0, the library allocates the buffer itself and grows it as
  // needed.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = 16;
  c.image_height = 8;
  c.input_components = 4;
  // Must be set before jpeg_set_defaults, which reads the input colour space to choose its own.
  c.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&c);
  // Comes after jpeg_set_defaults, which would otherwise overwrite the stored colour space.
  jpeg_set_colorspace(&c, stored);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(16 * 4, 100);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // out and size hold their final values only after jpeg_finish_compress. The bytes are copied
  // first because the buffer belongs to the caller, who must free it.
  Bytes result(out, out + size);
  free(out);
  return result;
}

// Offset of the start-of-frame segment's precision byte.
size_t FrameHeader(const Bytes& jpeg) {
  // Starts behind the start marker. The +4 steps over the marker and the segment length; height
  // follows the precision at +1 and width at +3, both big-endian.
  for (size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) return i + 4;
  // 0 means that no frame header was found; a real result is at least 6.
  return 0;
}

}  // namespace

TEST_F(JPEGDecode, BadInputFailsWithNothingWritten) {
  const Bytes good = Fixture("colour.jpg");
  const size_t sof = FrameHeader(good);
  ASSERT_GT(sof, 0u);
  // Overwrites bytes in a copy, so good and its length stay as they were for the other cases.
  auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    Bytes b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
    return b;
  };
  Bytes extraneous = good;  // stray bytes between the JFIF segment and the next marker
  // The start marker takes 2 bytes and the JFIF segment 18 (marker 2, length 16), so the next
  // marker begins at offset 20.
  extraneous.insert(extraneous.begin() + 20, {1, 2, 3});
  Bytes trailingGarbage = good;
  // The last two bytes are the end marker, so the garbage sits between the image data and that
  // marker.
  trailingGarbage.insert(trailingGarbage.end() - 2, {0x55, 0x66, 0x77, 0x88});

  struct Bad {
    const char* why;
    Bytes jpeg;
  };
  // Frame patches are big-endian: 0x1194 is a height of 4500, far more than the 45 rows of data,
  // and 0xFDE8 is 65000. The cut at sof + 4 falls between the two bytes of the width.
  const Bad cases[] = {
      {"empty", {}},
      {"only a start marker", {0xFF, 0xD8}},
      {"not a JPEG", Bytes(1000, 0x42)},
      {"ends early", Bytes(good.begin(), good.begin() + good.size() / 2)},
      {"ends in the headers", Bytes(good.begin(), good.begin() + sof + 4)},
      {"extraneous bytes before a marker", extraneous},
      {"garbage before the end marker", trailingGarbage},
      {"12-bit samples", patched(sof, {12})},
      {"zero height", patched(sof + 1, {0, 0})},
      {"height larger than the data", patched(sof + 1, {0x11, 0x94})},
      {"height beyond the limit", patched(sof + 1, {0xFD, 0xE8})},
      {"width beyond the limit", patched(sof + 3, {0xFD, 0xE8})},
      {"CMYK", MakeFourComponentJPEG(JCS_CMYK)},
      {"YCCK", MakeFourComponentJPEG(JCS_YCCK)},
  };
  for (const auto& c : cases) {
    for (bool quantize : {true, false}) {
      TJPEGDecodeSettings s;
      s.Quantize = quantize;
      // Starts with contents, so an empty result shows that a failed call clears it.
      Bytes bmp = {1, 2, 3};
      EXPECT_FALSE(DecodeJPEGStream(c.jpeg, bmp, s)) << c.why << " quantize " << quantize;
      EXPECT_TRUE(bmp.empty()) << c.why;
    }
  }

  // 1 and 257 lie just outside the numbers of colours a table of up to 256 entries can usefully
  // have; each is refused although the JPEG itself is good.
  for (int colors : {0, 1, 257, -5}) {
    TJPEGDecodeSettings s;
    s.Colors = colors;
    Bytes bmp;
    EXPECT_FALSE(DecodeJPEGStream(good, bmp, s)) << colors << " colours";
  }
  TJPEGDecodeSettings s;
  s.Quantize = false;
  s.Colors = 0;  // colours only count when quantizing
  Bytes bmp;
  EXPECT_TRUE(DecodeJPEGStream(good, bmp, s));
}

TEST_F(JPEGDecode, FileFormWritesTheTargetOnlyOnSuccess) {
  TJPEGDecodeSettings settings;
  const std::string target = dir_->File("out.bmp");
  // Old contents make it visible whether a failed call touched the target.
  WriteFile(target, "keep");
  EXPECT_FALSE(DecodeJPEGFile(dir_->File("missing.jpg"), target, settings));
  EXPECT_EQ(ReadFile(target), "keep");

  // A start marker and the first byte of another: the file can be read but not decoded, and no
  // output file may appear.
  WriteFile(dir_->File("broken.jpg"), "\xFF\xD8\xFF");
  EXPECT_FALSE(DecodeJPEGFile(dir_->File("broken.jpg"), dir_->File("none.bmp"), settings));
  EXPECT_FALSE(std::ifstream(dir_->File("none.bmp")).good());

  // The file holds what the stream form makes with the same options.
  settings.Quantize = false;
  ASSERT_TRUE(DecodeJPEGFile(dir_->File("colour.jpg"), target, settings));
  Bytes bmp;
  ASSERT_TRUE(DecodeJPEGStream(Fixture("colour.jpg"), bmp, settings));
  // 24 bits shows that Quantize = false took effect, so the comparison below is not between two
  // default results.
  EXPECT_EQ(ParseBmp(bmp).info.biBitCount, 24);
  EXPECT_EQ(ToBytes(ReadFile(target)), bmp);
  // A target that cannot be opened gives false, even though the decoding itself would succeed.
  EXPECT_FALSE(
      DecodeJPEGFile(dir_->File("colour.jpg"), dir_->File("no/such/folder/x.bmp"), settings));
}
