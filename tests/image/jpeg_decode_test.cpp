#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include <jpeglib.h>

#include "image/jpeg.h"
#include "image/jpeg_test_support.h"
#include "image/packed_dib.h"
#include "platform/gdi/bitmap.h"
#include "support/bmp_judge.h"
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

// The library refuses the made 12-bit file as djpeg, built on it, refuses one: by its precision.
TEST_F(JPEGDecode, TheMadeTwelveBitFileIsRefusedForItsPrecision) {
  WriteFile(dir_->File("twelve.jpg"),
            testing_support::ToString(testing_support::AsTwelveBitJpeg(Fixture("colour.jpg"))));
  std::string err;
  EXPECT_NE(RunProgram({"djpeg", "-outfile", dir_->File("twelve.bmp"), dir_->File("twelve.jpg")},
                       nullptr, &err),
            0);
  EXPECT_NE(err.find("Unsupported JPEG data precision 12"), std::string::npos) << err;
}

TEST_F(JPEGDecode, BadInputFailsWithNothingWritten) {
  const Bytes good = Fixture("colour.jpg");
  const size_t sof = testing_support::FrameHeaderAt(good);
  ASSERT_GT(sof, 0u);
  auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    Bytes b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
    return b;
  };
  Bytes extraneous = good;  // stray bytes between the JFIF segment and the next marker
  extraneous.insert(extraneous.begin() + 20, {1, 2, 3});
  Bytes trailingGarbage = good;
  trailingGarbage.insert(trailingGarbage.end() - 2, {0x55, 0x66, 0x77, 0x88});

  struct Bad {
    const char* why;
    Bytes jpeg;
  };
  const Bad cases[] = {
      {"empty", {}},
      {"only a start marker", {0xFF, 0xD8}},
      {"not a JPEG", Bytes(1000, 0x42)},
      {"ends early", Bytes(good.begin(), good.begin() + good.size() / 2)},
      {"ends in the headers", Bytes(good.begin(), good.begin() + sof + 4)},
      {"extraneous bytes before a marker", extraneous},
      {"garbage before the end marker", trailingGarbage},
      {"12-bit samples", patched(sof, {12})},
      {"12-bit samples, extended sequential", testing_support::AsTwelveBitJpeg(good)},
      {"zero height", patched(sof + 1, {0, 0})},
      {"height larger than the data", patched(sof + 1, {0x11, 0x94})},
      {"height beyond the limit", patched(sof + 1, {0xFD, 0xE8})},
      {"width beyond the limit", patched(sof + 3, {0xFD, 0xE8})},
  };
  for (const auto& c : cases) {
    for (bool quantize : {true, false}) {
      TJPEGDecodeSettings s;
      s.Quantize = quantize;
      Bytes bmp = {1, 2, 3};
      EXPECT_FALSE(DecodeJPEGStream(c.jpeg, bmp, s)) << c.why << " quantize " << quantize;
      EXPECT_TRUE(bmp.empty()) << c.why;
    }
    EXPECT_EQ(image::IsTwelveBitJPEG(c.jpeg), std::string(c.why).starts_with("12-bit")) << c.why;
  }
  EXPECT_FALSE(image::IsTwelveBitJPEG(good));
  // A four-ink picture asked to be reduced to fewer colours than any palette of colours holds.
  TJPEGDecodeSettings fewColours;
  fewColours.Colors = 7;
  Bytes ink;
  EXPECT_FALSE(DecodeJPEGStream(testing_support::MakeInkJpeg(8, 8, JCS_CMYK), ink, fewColours));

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

namespace {

struct InkFixture {
  const char* name;
  Bytes jpeg;
  J_COLOR_SPACE stored;
  bool adobe;
};

// What the library reads of the file's colour space and Adobe marker.
std::pair<J_COLOR_SPACE, bool> StoredColourSpace(const Bytes& jpeg) {
  jpeg_decompress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&c, TRUE);
  const std::pair<J_COLOR_SPACE, bool> result{c.jpeg_color_space, c.saw_Adobe_marker != 0};
  jpeg_destroy_decompress(&c);
  return result;
}

// Pixels of a 24- or 8-bit picture as RGB, top row first.
Bytes RgbOf(const BmpView& v) {
  Bytes out;
  for (int y = 0; y < v.info.biHeight; ++y)
    for (int x = 0; x < v.info.biWidth; ++x) {
      const auto bgr = v.Colour(x, y);
      out.insert(out.end(), {bgr[2], bgr[1], bgr[0]});
    }
  return out;
}

int LargestDifference(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return 256;
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
  return most;
}

}  // namespace

// CMYK and YCCK pictures, from ImageMagick (YCCK with the Adobe marker), Pillow (CMYK with it)
// and the library itself (YCCK, and CMYK without the marker), decode in full colour with the
// accurate DCT exactly as djpeg decodes them, and within one level of ImageMagick's sRGB: its
// own DCT differs from the library's accurate one by that much on the same files (measured on
// these), while djpeg is the library's own converter. Grey output is Pillow's grey of its RGB,
// with the same weights as the library's; the 256-colour default reduces them the way other
// true-colour pictures are reduced.
TEST_F(JPEGDecode, FourInkPicturesDecodeLikeDjpegAndImageMagick) {
  if (!testing_support::HaveJudges({"convert"})) return;
  const bool pillow = !testing_support::PillowPython().empty();
  std::vector<InkFixture> fixtures = {
      {"library YCCK", testing_support::MakeInkJpeg(37, 21, JCS_YCCK), JCS_YCCK, true},
      {"library CMYK without the Adobe marker",
       testing_support::MakeInkJpeg(37, 21, JCS_CMYK, false), JCS_CMYK, false},
  };
  ASSERT_EQ(RunProgram({"convert", dir_->File("colour.bmp"), "-colorspace", "CMYK",
                        dir_->File("magick.jpg")}),
            0);
  fixtures.push_back({"ImageMagick", Fixture("magick.jpg"), JCS_YCCK, true});
  if (pillow) {
    ASSERT_EQ(RunProgram({testing_support::PillowPython(), "-c",
                          "import sys\nfrom PIL import Image\n"
                          "Image.open(sys.argv[1]).convert('CMYK').save(sys.argv[2], quality=90)",
                          dir_->File("colour.bmp"), dir_->File("pillow.jpg")}),
              0);
    fixtures.push_back({"Pillow", Fixture("pillow.jpg"), JCS_CMYK, true});
  }
  TJPEGDecodeSettings full;
  full.Quantize = false;
  full.Colors = 0;
  full.Fast = false;
  full.DCTSlow = true;
  full.DCTFast = false;
  for (const InkFixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(StoredColourSpace(f.jpeg), std::make_pair(f.stored, f.adobe));
    const std::string file = dir_->File("ink.jpg");
    WriteFile(file, testing_support::ToString(f.jpeg));

    Bytes bmp;
    ASSERT_TRUE(DecodeJPEGStream(f.jpeg, bmp, full));
    const BmpView ours = ParseBmp(bmp);
    ASSERT_EQ(ours.info.biBitCount, 24);
    ExpectSamePicture(ours, Djpeg("ink.jpg", {"-dct", "int"}));
    std::string magick;
    ASSERT_EQ(RunProgram({"convert", file, "-colorspace", "sRGB", "-depth", "8", "rgb:-"}, &magick),
              0);
    EXPECT_LE(LargestDifference(RgbOf(ours), ToBytes(magick)), 1);

    TJPEGDecodeSettings grey = full;
    grey.GrayScale = true;
    ASSERT_TRUE(DecodeJPEGStream(f.jpeg, bmp, grey));
    const BmpView greyView = ParseBmp(bmp);
    ASSERT_EQ(greyView.info.biBitCount, 8);
    if (pillow) {
      std::string judged;
      ASSERT_EQ(RunProgram({testing_support::PillowPython(), "-c",
                            "import sys\nfrom PIL import Image\nsys.stdout.buffer.write(Image.open("
                            "sys.argv[1]).convert('RGB').convert('L').tobytes())",
                            file},
                           &judged),
                0);
      Bytes expected;
      for (uint8_t level : ToBytes(judged)) expected.insert(expected.end(), {level, level, level});
      EXPECT_EQ(RgbOf(greyView), expected);
    }

    // The default: the full-colour picture reduced to 256 colours (or Colors) exactly as a
    // true-colour picture is brought to 8 bits for a build.
    image::TPackedDIB picture;
    ASSERT_TRUE(picture.LoadFromStream(ToBytes(testing_support::ToString([&] {
      Bytes b;
      DecodeJPEGStream(f.jpeg, b, full);
      return b;
    }()))));
    platform::Bitmap surface;
    picture.DrawToBitmap(surface);
    for (int colours : {256, 16}) {
      TJPEGDecodeSettings quantized = full;  // the same DCT as the full-colour picture
      quantized.Quantize = true;
      quantized.Colors = colours;
      ASSERT_TRUE(DecodeJPEGStream(f.jpeg, bmp, quantized));
      const BmpView q = ParseBmp(bmp);
      ASSERT_EQ(q.info.biBitCount, 8);
      ASSERT_EQ(q.table.size(), 256u);
      int used = 0;
      for (const Bytes& row : q.rows)
        for (uint8_t i : row) used = std::max(used, i + 1);
      EXPECT_LE(used, colours);
      std::vector<platform::RGBQUAD> table(256);
      Bytes bits(q.stride * q.rows.size());
      ASSERT_TRUE(platform::ReadBitmapBits(surface, 8, table, bits, colours));
      const size_t pixels = 54 + 1024;
      EXPECT_TRUE(std::equal(bits.begin(), bits.end(), bmp.begin() + pixels)) << colours;
      EXPECT_EQ(std::memcmp(table.data(), bmp.data() + 54, 1024), 0) << colours;
    }
  }
}
