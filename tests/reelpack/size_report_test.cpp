/*
 * Pins the exact texts that give a file's size and compare a new file with its source. Two tests
 * are tables of numbers and strings; the last one uses real files and shows both texts joined.
 */
#include "reelpack/size_report.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using reelpack::CompareText;
using reelpack::SizeText;

TEST(SizeText, KilobytesMegabytesAndTheEdges) {
  const struct {
    int64_t n;
    const char* text;
  } cases[] = {
      {123456, "123KB"},           {2345678, "2.3MB"}, {1001, "1KB"},      {999999, "999KB"},
      {1000000, "1.0MB"},          {1000001, "1.0MB"}, {1099999, "1.0MB"}, {1100000, "1.1MB"},
      {1000, "1000Bytes"},         {999, "999Bytes"},  {0, "0Bytes"},      {-1, "?Bytes"},
      {5'000'000'000, "5000.0MB"},
  };
  // Figures are cut, not rounded: 1099999 gives 1.0MB. The limits differ, as 1000 is still in
  // bytes while 1000000 is already in megabytes.
  for (const auto& c : cases) EXPECT_EQ(SizeText(c.n), c.text) << c.n;
}

TEST(CompareText, PercentBeforeTheNumberAndNoDivisionByZero) {
  const struct {
    int64_t t, s;
    const char* text;
  } cases[] = {
      {500, 1000, " %50 smaller than "},
      {1000, 1000, " %0 equal to "},
      {2000, 1000, " %100 bigger than "},
      {1500, 1000, " %50 bigger than "},
      {1, 3, " %66 smaller than "},
      {0, 1000, " %100 smaller than "},
      {0, 0, " equal to "},
      {10, 0, " bigger than "},
      {-1, 1000, " compared with "},
      {1000, -1, " compared with "},
  };
  // The percentage is the difference over s, cut to a whole number: 1 against 3 gives 2 * 100 / 3
  // = 66. With s at 0 it is left out.
  for (const auto& c : cases) EXPECT_EQ(CompareText(c.t, c.s), c.text) << c.t << " " << c.s;
}

TEST(SizeReport, NamesTheFilePartsAndTheirSizes) {
  testing_support::TempDir dir;
  testing_support::WriteFile(dir.File("old.avi"), std::string(4000, 'x'));
  testing_support::WriteFile(dir.File("new.avi"), std::string(2000, 'x'));
  EXPECT_EQ(reelpack::SizeReport(dir.File("old.avi"), dir.File("new.avi")),
            "new.avi 2KB is now %50 smaller than old.avi 4KB");
  EXPECT_EQ(reelpack::FileSizeOf(dir.File("missing.avi")), 0);
  EXPECT_EQ(reelpack::SizeReport(dir.File("old.avi"), dir.File("missing.avi")),
            "missing.avi 0Bytes is now %100 smaller than old.avi 4KB");
}

}  // namespace
