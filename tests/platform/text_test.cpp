/*
 * Pins down the edges of the text helpers: which strings ParseInt32 takes as a 32-bit number, with
 * nullopt for the others, and how a path divides into folder and file name.
 */
#include "platform/base/text.h"

#include <gtest/gtest.h>

using platform::ParseInt32;

// Hex digits give a bit pattern, so 0xFFFFFFFF is -1, while decimal text must lie in the signed
// range.
TEST(ParseInt32, AcceptsDecimalAndHexAndRefusesTheRest) {
  struct Case {
    const char* text;
    std::optional<int32_t> want;
  } cases[] = {
      {"15", 15},
      {"-5", -5},
      {"+7", 7},
      {" 42 ", 42},
      {"0x1E", 30},
      {"0X1e", 30},
      {"0xFFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},  // does not fit 32 bits
      {"99999999999", std::nullopt},
      {"0x100000000", std::nullopt},
      {"0x", std::nullopt},  // two characters: not hex, and no number
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"12a", std::nullopt},
      {"1 2", std::nullopt},
      {"-", std::nullopt},
      {"0x-1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInt32(c.text), c.want) << c.text;
}

TEST(PathParts, SplitAtTheLastSlash) {
  EXPECT_EQ(platform::FileNamePart("/a.b/out.avi"), "out.avi");
  // The folder keeps its slash, so folder plus name gives the path again.
  EXPECT_EQ(platform::FolderPart("/a.b/out.avi"), "/a.b/");
  EXPECT_EQ(platform::FileNamePart("movie"), "movie");
  EXPECT_EQ(platform::FolderPart("movie"), "");
}
