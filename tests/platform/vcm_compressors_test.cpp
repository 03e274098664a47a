#include <gtest/gtest.h>

#include <set>

#include "platform/vcm/compressors.h"
#include "support/test_support.h"

using namespace platform;

TEST(VcmCompressors, ListsEachCodeOnceInCodeOrder) {
  const auto& list = InstalledCompressors();
  ASSERT_FALSE(list.empty());
  std::set<FOURCC> seen;
  std::string previous;
  for (const auto& e : list) {
    EXPECT_EQ(e.code.size(), 4u) << e.code;
    EXPECT_FALSE(e.description.empty()) << e.code;
    // Codes are folded to upper case before they enter the set, so "msvc" and "MSVC" would count
    // as one code listed twice.
    EXPECT_TRUE(seen.insert(UpperFourCC(e.fourcc)).second) << "twice: " << e.code;
    const std::string upper = FourCCText(UpperFourCC(e.fourcc));
    // The empty start value sorts before any code, so the first entry passes. Equal neighbours
    // pass here too; the set above is what reports them.
    EXPECT_LE(previous, upper);
    previous = upper;
  }
}

TEST(VcmCompressors, HasTheCommonCodecsButNoUnusableOnes) {
  const CompressorEntry* msvc = FindCompressor(mmioStringToFOURCC("MSVC"));
  ASSERT_NE(msvc, nullptr);
  EXPECT_EQ(msvc->encoder, "msvideo1");
  EXPECT_EQ(msvc->description, "Microsoft Video-1");
  ASSERT_NE(FindCompressor(mmioStringToFOURCC("MJPG")), nullptr);
  for (const auto& e : InstalledCompressors()) {
    // Hardware encoders have no device here and uncompressed video is no compressor.
    EXPECT_EQ(e.encoder.find("vaapi"), std::string::npos) << e.encoder;
    EXPECT_EQ(e.encoder.find("nvenc"), std::string::npos) << e.encoder;
    EXPECT_EQ(e.encoder.find("v4l2m2m"), std::string::npos) << e.encoder;
    EXPECT_NE(e.encoder, "rawvideo");
  }
  // Several encoders make H.264; the software one is the one listed.
  const CompressorEntry* h264 = FindCompressor(mmioStringToFOURCC("H264"));
  if (testing_support::Installed(h264 != nullptr, "H264")) {
    EXPECT_EQ(h264->encoder, "libx264");
  }
}

// Whether a compressor takes a quality is what its encoder does with one.
TEST(VcmCompressors, OnlyEncodersThatUseAQualityHaveOne) {
  const struct {
    const char* code;
    bool quality;
  } cases[] = {{"MSVC", false}, {"HFYU", false}, {"ZMBV", false}, {"MJPG", true},
               {"FMP4", true},  {"cvid", true},  {"H264", true}};
  for (const auto& c : cases) {
    const CompressorEntry* e = FindCompressor(mmioStringToFOURCC(c.code));
    if (!testing_support::Installed(e != nullptr, c.code)) continue;
    EXPECT_EQ(TakesQuality(*e), c.quality) << c.code << " (" << e->encoder << ")";
  }
}

TEST(VcmCompressors, EnumerationAndQueryLikeTheSystemCalls) {
  ICINFO info;
  uint32_t n = 0;
  // n is both the index asked for and the count: the loop ends at the first index ICInfo refuses,
  // so n must then equal the size of the list.
  while (ICInfo(0, n, &info)) {
    EXPECT_EQ(info.fccType, ICTYPE_VIDEO);
    auto ic = ICOpen(info.fccType, info.fccHandler, ICMODE_QUERY);
    ASSERT_NE(ic, nullptr) << FourCCText(info.fccHandler);
    ICINFO queried;
    ASSERT_TRUE(ICGetInfo(ic.get(), &queried));
    EXPECT_EQ(queried.szDescription, info.szDescription);
    EXPECT_EQ(queried.fccHandler, info.fccHandler);
    ICClose(ic);
    EXPECT_EQ(ic, nullptr);
    ++n;
  }
  EXPECT_EQ(n, InstalledCompressors().size());
  EXPECT_FALSE(ICInfo(MakeFourCC('a', 'u', 'd', 'c'), 0, &info));
}

TEST(VcmCompressors, OpensByCodeInAnyCase) {
  for (const char* code : {"msvc", "MSVC", "Msvc"}) {
    auto ic = ICOpen(ICTYPE_VIDEO, mmioStringToFOURCC(code), ICMODE_QUERY);
    ASSERT_NE(ic, nullptr) << code;
    EXPECT_EQ(ic->Entry().code, "MSVC");
  }
  EXPECT_EQ(ICOpen(ICTYPE_VIDEO, mmioStringToFOURCC("ZZZZ"), ICMODE_QUERY), nullptr);
  EXPECT_EQ(ICOpen(ICTYPE_VIDEO, 0, ICMODE_QUERY), nullptr);
}
