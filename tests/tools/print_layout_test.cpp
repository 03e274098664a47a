// The printed sizes and places, to the device pixel, for the cases a user meets: a picture on a
// portrait or landscape page, at screen size or fitted, cells that do or do not fit across.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tools/print_layout.h"

namespace {

// "640x480 portrait" -> "640x480_portrait"
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.what;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

using tools::TCellLayout;
using tools::TPageMetrics;
using tools::TPagePoint;
using tools::TPrintSize;

// A 300 dpi printer with a 1024 x 768 screen.
TPageMetrics Page(int width, int height, int dpi = 300, int screenW = 1024, int screenH = 768) {
  return {width, height, dpi, dpi, screenW, screenH};
}
const TPageMetrics kPortrait = Page(2400, 3300);
const TPageMetrics kLandscape = Page(3300, 2400);

struct SizeCase {
  const char* what;
  TPageMetrics page;
  int w, h;
  TPrintSize fit;
  TPrintSize screen;
};

class PrintSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PrintSizes, FitAndScreenSize) {
  const SizeCase& c = GetParam();
  EXPECT_EQ(tools::FitToPageSize(c.page, c.w, c.h), c.fit) << c.what;
  EXPECT_EQ(tools::ScreenSizeOnPage(c.page, c.w, c.h), c.screen) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintSizes,
    ::testing::Values(
        // Screen: 3300 / 1024 = 3.2226..., 2062.5 and 1546.875 truncated. Fit: 2400 / 640.
        SizeCase{"640x480 portrait", kPortrait, 640, 480, {2400, 1800}, {2062, 1546}},
        // Fit: 3300 x 3168 is too tall, 21 steps of 37 pixels off both sides. Screen: 1611 x 1546.
        SizeCase{"500x480 landscape", kLandscape, 500, 480, {2523, 2391}, {1611, 1546}},
        // Taller than wide on a landscape page: the page height, no shrinking.
        SizeCase{"480x640 landscape", kLandscape, 480, 640, {1800, 2400}, {1546, 2062}},
        // A square fills the page height, then shrinks across: 3300 wide down by 25 steps.
        SizeCase{"square portrait", kPortrait, 300, 300, {2375, 2375}, {966, 966}},
        // The whole screen: its long side would be the page's, too wide for a portrait page;
        // fitted rather than shrunk by equal steps to 2375 x 1550 (15 % too wide for its height).
        SizeCase{"full screen portrait", kPortrait, 1024, 768, {2400, 1800}, {2400, 1800}},
        // A camera picture larger than the screen: fitted, not squashed to 2398 x 679.
        SizeCase{"photo beyond the screen",
                 Page(2400, 3300, 300, 1920, 1080),
                 4000,
                 3000,
                 {2400, 1800},
                 {2400, 1800}},
        // Rounded to the nearest pixel when fitting (66.67 -> 67), truncated at screen size
        // (200 / 3 = 66.67 -> 66, 100 / 3 -> 33).
        SizeCase{"rounding", Page(100, 100, 80, 300, 200), 3, 2, {100, 67}, {1, 1}},
        SizeCase{"truncation", Page(100, 100, 80, 300, 200), 200, 100, {100, 50}, {66, 33}},
        // A very wide strip: fitted across the page at either size.
        SizeCase{"wide strip", kPortrait, 4000, 10, {2400, 6}, {2400, 6}},
        // Tall and thin on a landscape page: fitting keeps it a pixel wide.
        SizeCase{"thin column", kLandscape, 1, 5000, {1, 2400}, {1, 2400}},
        // A printer below 8 dpi still shrinks by a pixel a step, and ends.
        SizeCase{"coarse printer", Page(50, 40, 4, 100, 100), 100, 100, {40, 40}, {40, 40}},
        SizeCase{"empty picture", kPortrait, 0, 0, {0, 0}, {0, 0}},
        SizeCase{"no width", kPortrait, 0, 20, {0, 0}, {0, 0}}),
    CaseName<SizeCase>);

TEST(PrintLayout, GapIsAnEighthOfAnInch) {
  EXPECT_EQ(kPortrait.GapX(), 37);
  EXPECT_EQ(Page(10, 10, 600).GapY(), 75);
  EXPECT_EQ(Page(10, 10, 100).GapX(), 12);
}

TEST(PrintLayout, CentreOnPage) {
  EXPECT_EQ(tools::CentreOnPage(kPortrait, {2062, 1546}), (TPagePoint{169, 877}));
  EXPECT_EQ(tools::CentreOnPage(kPortrait, {2400, 1800}), (TPagePoint{0, 750}));
  // Odd leftovers truncate; a picture larger than the page starts at the corner.
  EXPECT_EQ(tools::CentreOnPage(Page(101, 99), {50, 50}), (TPagePoint{25, 24}));
  EXPECT_EQ(tools::CentreOnPage(Page(100, 100), {300, 40}), (TPagePoint{0, 30}));
}

struct CellCase {
  const char* what;
  TPageMetrics page;
  int w, h;
  TCellLayout cell;
};

class Cells : public ::testing::TestWithParam<CellCase> {};

TEST_P(Cells, Layout) {
  const CellCase& c = GetParam();
  EXPECT_EQ(tools::CellLayout(c.page, c.w, c.h), c.cell) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cells,
    ::testing::Values(
        // One column of 2062 + 37: (2400 - 2099) / 2 = 150; two rows of 1546 + 2 x 37:
        // (3300 - 2 x 1583) / 2 = 67.
        CellCase{"640x480 portrait", kPortrait, 640, 480, {2062, 1546, 150, 67}},
        // 160 x 120 at 100 dpi on 800 x 1100 with an 800 x 600 screen: 220 x 165, three
        // columns of 232, five rows of 177 (+12 counted twice).
        CellCase{"small tiles", Page(800, 1100, 100, 800, 600), 160, 120, {220, 165, 52, 107}},
        // The full screen fitted to 2400 x 1800: with its gap wider than the page, no whole
        // column; the margin is half the page. One row: (3300 - 1837) / 2.
        CellCase{"no column fits", kPortrait, 1024, 768, {2400, 1800, 1200, 731}},
        // The same turned, on a landscape page: no whole row.
        CellCase{"no row fits", kLandscape, 768, 1024, {1800, 2400, 731, 1200}},
        CellCase{"empty picture", kPortrait, 0, 0, {0, 0, 0, 0}}),
    CaseName<CellCase>);

}  // namespace
