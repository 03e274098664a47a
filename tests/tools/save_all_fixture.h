// The save-all suites share this: a shown main window with a frame list of pictures made in
// code, a target folder, and ImageMagick as the judge of the pictures written.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/media_judge.h"
#include "support/test_support.h"
#include "ui/window_fixture.h"

namespace save_all_testing {

using testing_support::ReadFile;
using testing_support::WriteFile;

// The test picture: smooth ramps with a few hard edges, so JPEG keeps it well.
// shift moves the box, so that pictures of one test differ.
inline testing_support::Rgb Pattern(int x, int y, int shift = 0) {
  const bool box = x > 12 + shift && x < 28 + shift && y > 8 && y < 20;
  return {static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 8),
          static_cast<uint8_t>(box ? 230 : 40)};
}
inline constexpr int kWidth = 40;
inline constexpr int kHeight = 30;

class SaveAllFixture : public window_testing::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    std::filesystem::create_directories(Src(""));
    std::filesystem::create_directories(Out(""));
  }

  std::string Src(const std::string& name) const { return dir.File("src/" + name); }
  std::string Out(const std::string& name) const { return dir.File("out/" + name); }

  // Pictures of the pattern in each kind the program reads.
  std::string Bmp(const std::string& name, int shift = 0) {
    const std::string path = Src(name);
    testing_support::WriteBmp(path, kWidth, kHeight, 24, [shift](int x, int y) {
      return testing_support::Pack(Pattern(x, y, shift));
    });
    return path;
  }
  // Made by cjpeg, not by the program; "" when cjpeg is missing (the test then stops).
  std::string Jpeg(const std::string& name) {
    if (!testing_support::HaveJudges({"cjpeg"})) return {};
    const std::string bmp = Bmp(name + ".src.bmp");
    const std::string path = Src(name);
    EXPECT_EQ(testing_support::RunProgram({"cjpeg", "-quality", "95", "-outfile", path, bmp}), 0);
    std::filesystem::remove(bmp);
    return path;
  }
  // An uncompressed 24-bit Targa file, bottom row first.
  std::string Targa(const std::string& name) {
    std::string bytes(18, '\0');
    bytes[2] = 2;  // true colour
    bytes[12] = kWidth;
    bytes[14] = kHeight;
    bytes[16] = 24;
    for (int y = kHeight - 1; y >= 0; --y)
      for (int x = 0; x < kWidth; ++x) {
        const testing_support::Rgb c = Pattern(x, y);
        bytes += static_cast<char>(c.b);
        bytes += static_cast<char>(c.g);
        bytes += static_cast<char>(c.r);
      }
    const std::string path = Src(name);
    WriteFile(path, bytes);
    return path;
  }
  std::string Raw(const std::string& name, const std::string& bytes) {
    const std::string path = Src(name);
    WriteFile(path, bytes);
    return path;
  }

  void Add(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) window->AppendFrame(path);
  }
  std::vector<std::string> Entries() const { return window->FrameList().Entries(); }
  desktop::TMainWindowServices& Host() { return window->ToolServices(); }
  void SetWarnings(bool on) { window->Settings().Warnings = on; }

  // The file names in the target folder, sorted; staged files (".name.reelsmith-...") show up
  // here too, so a test sees any left behind.
  std::vector<std::string> OutNames() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Out("")))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> Asked() const {
    std::vector<std::string> texts;
    for (const auto& call : scripted.calls)
      if (call.kind == "ask") texts.push_back(call.text);
    return texts;
  }
  bool AllSelected() const {
    for (int i = 0; i < window->FrameList().Count(); ++i)
      if (!window->LBEdit1->Selected(i)) return false;
    return true;
  }
};

// The picture in a file as 8-bit RGB, top row first, as ImageMagick decodes it; empty when it
// cannot (the caller's comparison then fails).
inline std::vector<uint8_t> DecodedPixels(const std::string& path) {
  std::string out;
  if (testing_support::RunProgram({"convert", path, "-depth", "8", "rgb:-"}, &out) != 0) return {};
  return {out.begin(), out.end()};
}
inline std::vector<uint8_t> PatternPixels(int shift = 0) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const testing_support::Rgb c = Pattern(x, y, shift);
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  return rgb;
}
// Peak signal-to-noise ratio in dB; 0 for pictures of different sizes, 1000 for equal ones.
inline double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  if (sum == 0) return 1000;
  return 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

}  // namespace save_all_testing
