#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "platform/vcm/compressors.h"

using namespace platform;

TEST(VcmCompressors, ListsEveryCodeOnceWithDescriptions) {
  const auto& list = InstalledCompressors();
  ASSERT_FALSE(list.empty());
  std::set<FOURCC> seen;
  for (const auto& e : list) {
    EXPECT_EQ(e.code.size(), 4u) << e.code;
    EXPECT_FALSE(e.description.empty()) << e.code;
    EXPECT_TRUE(seen.insert(UpperFourCC(e.fourcc)).second) << "twice: " << e.code;
    printf("%s %s (%s)\n", e.code.c_str(), e.description.c_str(), e.encoder.c_str());
  }
}
