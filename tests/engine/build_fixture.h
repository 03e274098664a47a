// A build panel of scripted controls, a scratch folder and image files made in code.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "engine/build_loop.h"
#include "support/image_objects.h"
#include "support/media_judge.h"
#include "support/scripted_services.h"
#include "support/test_support.h"

namespace engine_testing {

using testing_support::Rgb;

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255},
    kBlack{0, 0, 0};

class BuildTest : public ::testing::Test {
 protected:
  BuildTest() {
    engine::PrepareBuildSettings(settings, 10, nullptr);
    settings.AskForCompression = false;
  }

  engine::TBuildProgress Progress() {
    return {fileName, number, decode, comment, fileSize, palette, gauge};
  }
  // A 16x8 picture of one colour, at 24 bits or as an 8-bit picture with a palette of its own.
  std::string Solid(const std::string& name, Rgb colour, int bits = 24) {
    std::string path = dir.File(name);
    if (bits <= 8) {
      std::vector<Rgb> table(static_cast<size_t>(1) << bits, Rgb{1, 2, 3});
      table[1] = colour;
      testing_support::WriteBmp(
          path, 16, 8, bits, [](int, int) { return 1u; }, table);
    } else {
      testing_support::WriteBmp(path, 16, 8, bits,
                                [&](int, int) { return testing_support::Pack(colour); });
    }
    return path;
  }
  std::string Avi() const { return dir.File("out.avi"); }
  // The colour at the centre of every decoded frame.
  std::vector<Rgb> CentreColours(const std::string& file, int w = 16, int h = 8) {
    std::vector<Rgb> out;
    for (auto& f : testing_support::DecodeFrames(file, w, h))
      out.push_back(f[static_cast<size_t>(h / 2 * w + w / 2)]);
    return out;
  }
  std::vector<int64_t> SamplePositions(const std::string& file) {
    std::vector<int64_t> pts;
    for (auto& f : testing_support::FrameMd5(file)) pts.push_back(f.pts);
    return pts;
  }
  void ListBuild(const std::vector<std::string>& names, const std::vector<int>& counts) {
    engine::TIntegerList list;
    for (int c : counts) list.Append(c);
    engine::BuildFromList(Avi(), names, Progress(), list, settings, dib, session);
  }

  testing_support::TempDir dir;
  platform::ScriptedServices ui;
  platform::ScopedServices scope{ui};
  platform::ScriptedStatusText fileName, number, decode, comment, fileSize, palette;
  platform::ScriptedGauge gauge;
  engine::TBuildSettings settings;
  testing_support::ImageObjects program;
  image::TDIBObject dib{program.Context()};
  engine::TBuildSession session;
};

// Colours within a few steps of each other (lossy codecs, 5-bit channels).
inline bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

}  // namespace engine_testing
