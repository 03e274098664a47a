// What a build leaves on disk: a stream every frame of which fits.
#include <algorithm>

#include "build_fixture.h"

using namespace engine_testing;
using testing_support::DecodeErrors;
using testing_support::Probe;
using testing_support::WriteFile;

namespace {

// A picture of one colour at bits 4, 8 (the colour in a table of its own), 24 or 32.
std::string Picture(const std::string& path, int w, int h, int bits, Rgb colour) {
  std::vector<Rgb> table;
  if (bits <= 8) {
    table.assign(static_cast<size_t>(1) << bits, Rgb{9, 9, 9});
    table[3] = colour;
  }
  testing_support::WriteBmp(
      path, w, h, bits, [&](int, int) { return bits <= 8 ? 3u : testing_support::Pack(colour); },
      table);
  return path;
}

}  // namespace

// Without conversion the first image fixes the stream; an image of another size or depth is
// brought to it, so the whole file decodes and every frame shows its own picture.
TEST_F(BuildTest, WithoutConversionEveryFrameTakesTheFirstImagesFormat) {
  struct Image {
    int w, h, bits;
    Rgb colour;
  };
  struct Case {
    const char* what;
    std::vector<Image> images;
    const char* pixFmt;
  } cases[] = {
      {"smaller second image",
       {{40, 30, 24, kRed}, {25, 15, 24, kGreen}, {40, 30, 24, kBlue}},
       "bgr24"},
      {"larger second image", {{25, 15, 24, kRed}, {40, 30, 24, kGreen}}, "bgr24"},
      {"8-bit after 24-bit",
       {{40, 30, 24, kRed}, {40, 30, 8, kGreen}, {40, 30, 24, kBlue}},
       "bgr24"},
      {"24-bit after 8-bit", {{40, 30, 8, kRed}, {40, 30, 24, kGreen}, {40, 30, 8, kBlue}}, "pal8"},
      {"32-bit after 4-bit", {{40, 30, 4, kRed}, {40, 30, 32, kWhite}}, "pal8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.ConvertFormat = false;
    settings.BitsPerPixel = 16;
    settings.FrameWidth = settings.FrameHeight = 0;
    std::vector<std::string> names;
    for (const Image& i : c.images)
      names.push_back(Picture(dir.File("p" + std::to_string(names.size()) + ".bmp"), i.w, i.h,
                              i.bits, i.colour));
    ListBuild(names, std::vector<int>(names.size(), 1));
    ASSERT_FALSE(session.BuildCancelled);
    EXPECT_EQ(DecodeErrors(Avi()), "");
    const Image& first = c.images.front();
    EXPECT_EQ(Probe(Avi(), "v:0", "width,height,pix_fmt"),
              std::to_string(first.w) + "\n" + std::to_string(first.h) + "\n" + c.pixFmt);
    auto colours = CentreColours(Avi(), first.w, first.h);
    EXPECT_EQ(colours.size(), c.images.size());
    for (size_t k = 0; k < std::min(colours.size(), c.images.size()); ++k)
      EXPECT_TRUE(Near(colours[k], c.images[k].colour, 0))
          << k << ": " << int{colours[k].r} << "," << int{colours[k].g} << "," << int{colours[k].b};
  }
}
