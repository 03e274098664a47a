// The strict RIFF walk that every judged file goes through: what it finds in video formats.
#include "support/riff_walker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/test_support.h"

namespace {

std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}

std::string Chunk(const std::string& id, std::string data) {
  const size_t size = data.size();
  if (size & 1) data += '\0';
  return id + Le32(static_cast<uint32_t>(size)) + data;
}

std::string List(const std::string& type, const std::string& children) {
  return Chunk("LIST", type + children);
}

// A stream list: a stream header of that type and a format that is a BITMAPINFOHEADER (or its
// first `size` bytes) with the compression given.
std::string Stream(const std::string& type, uint32_t compression, size_t size = 40) {
  std::string header = Le32(40) + Le32(4) + Le32(2) + Le32(1 | (24 << 16)) + Le32(compression);
  header.resize(40, '\0');
  header.resize(size, '\0');
  std::string strh = type + "DIB ";
  strh.resize(56, '\0');
  return List("strl", Chunk("strh", strh) + Chunk("strf", header));
}

std::string Avi(const std::string& streams) {
  const std::string body = "AVI " + List("hdrl", Chunk("avih", std::string(56, '\0')) + streams) +
                           List("movi", Chunk("00db", std::string(24, '\x7f')));
  return "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body;
}

}  // namespace

TEST(RiffWalker, AVideoFormatWithBitFieldsIsAFault) {
  testing_support::TempDir dir;
  struct Case {
    const char* name;
    std::string file;
    size_t faults;
  } cases[] = {
      {"plain RGB", Avi(Stream("vids", 0)), 0},
      {"a codec's code", Avi(Stream("vids", 0x47504A4D)), 0},  // MJPG
      {"bit fields", Avi(Stream("vids", 3)), 1},
      {"bit fields with masks", Avi(Stream("vids", 3, 52)), 1},
      {"alpha bit fields", Avi(Stream("vids", 6)), 1},
      {"a format too short to hold a compression", Avi(Stream("vids", 3, 16)), 0},
      {"an audio format whose bytes read 3 there", Avi(Stream("vids", 0) + Stream("auds", 3)), 0},
      {"the second video stream", Avi(Stream("vids", 0) + Stream("vids", 6)), 1},
      {"not RIFF", "BM" + std::string(60, '\0'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("f.avi");
    testing_support::WriteFile(path, c.file);
    const testing_support::RiffWalk walk = testing_support::WalkRiff(path);
    EXPECT_EQ(walk.faults.size(), c.faults) << (walk.faults.empty() ? "" : walk.faults[0]);
    EXPECT_EQ(walk.forms.empty(), c.file.substr(0, 4) != "RIFF");
  }
}
