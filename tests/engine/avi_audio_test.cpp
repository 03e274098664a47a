// The audio step: samples copied from a WAV or another AVI, and its one message on failure.
#include "build_fixture.h"

using namespace engine_testing;
using testing_support::RunProgram;

namespace {

// A 16-bit mono PCM WAV at 8000 Hz; returns the sample bytes.
std::string WriteWav(const std::string& path, int samples) {
  std::string data;
  for (int i = 0; i < samples; ++i) {
    // Values climb by 37 from -10000 and wrap before 10000: samples 0 and 1 are -10000 and -9963,
    // and sample 541 is -9983. The changing pattern lets a dropped or shifted sample show in the
    // comparison.
    int16_t v = static_cast<int16_t>((i * 37) % 20000 - 10000);
    data.push_back(static_cast<char>(v & 0xff));
    data.push_back(static_cast<char>((v >> 8) & 0xff));
  }
  auto u32 = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  auto u16 = [](uint16_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
  };
  // For 12000 samples the data is 24000 bytes and the RIFF size 24036, where 36 counts the header
  // bytes after that size field. 16000 is the bytes per second, 8000 samples of 2 bytes. Numbers
  // go low byte first, as WAV requires.
  std::string wav = "RIFF" + u32(36 + static_cast<uint32_t>(data.size())) + "WAVEfmt " + u32(16) +
                    u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) + u16(16) + "data" +
                    u32(static_cast<uint32_t>(data.size())) + data;
  testing_support::WriteFile(path, wav);
  return data;
}

std::string AudioOf(const std::string& avi) {
  std::string out;
  // Raw s16le output carries no header, so it can be compared byte for byte with what WriteWav
  // returned.
  RunProgram({"ffmpeg", "-v", "error", "-i", avi, "-map", "0:a:0", "-f", "s16le", "-"}, &out);
  return out;
}

const std::string kIndent(18, ' ');

}  // namespace

TEST_F(BuildTest, AudioFromAWavOrAnotherAviIsCopiedSampleForSample) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  std::string samples = WriteWav(dir.File("tone.wav"), 12000);
  settings.InsertAudio = true;
  settings.AudioFileName = dir.File("tone.wav");
  ListBuild({Solid("a.bmp", kRed), Solid("b.bmp", kBlue)}, {5, 5});
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(testing_support::ProbeErrors(Avi()), "");
  EXPECT_EQ(AudioOf(Avi()), samples);
  EXPECT_EQ(comment.Caption(), "Writing Audio.");

  // The AVI just written serves as the audio source of the next one.
  std::string first = dir.File("first.avi");
  // The next build writes out.avi again, so the file must move to another name before it can be
  // the audio source.
  std::rename(Avi().c_str(), first.c_str());
  settings.AudioFileName = first;
  // A single image with a flip count of 1 must still carry all 12000 samples.
  ListBuild({Solid("a.bmp", kRed)}, {1});
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(AudioOf(Avi()), samples);
}

TEST_F(BuildTest, AudioFailuresShowOneMessageAndKeepTheVideo) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  std::string silent = dir.File("silent.avi");
  // Built while InsertAudio is still off, so this AVI holds video only and serves as a source
  // without sound.
  ListBuild({Solid("a.bmp", kRed)}, {1});
  std::rename(Avi().c_str(), silent.c_str());
  std::string junk = dir.File("junk.wav");
  testing_support::WriteFile(junk, "RIFF\x10\0\0\0WAVEjunkjunk");

  // The junk file gives two messages, the reader's own first; the missing file and the silent AVI
  // give one each.
  struct Case {
    std::string file;
    std::vector<std::string> messages;
  } cases[] = {
      {dir.File("gone.wav"),
       {"Error Writing Audio to AVI File.\nMore information: \n" + kIndent + dir.File("gone.wav") +
        " not Found. \n" + kIndent + " Error detected but location not found."}},
      {silent,
       {"Error Writing Audio to AVI File.\nMore information: \n" + kIndent +
        " Audio not found in " + silent + "\n" + kIndent +
        " Error detected but location not found."}},
      {junk,
       {"Reader: Unable to Open " + junk, "Error Writing Audio to AVI File.\nMore information: \n" +
                                              kIndent + "Unable to open " + junk + "\n" + kIndent +
                                              " Error detected but location not found."}},
  };
  settings.InsertAudio = true;
  for (const Case& c : cases) {
    // Messages pile up across builds, so the log is emptied before each case.
    ui.calls.clear();
    settings.AudioFileName = c.file;
    ListBuild({Solid("a.bmp", kRed), Solid("b.bmp", kBlue)}, {1, 1});
    EXPECT_EQ(ui.Messages(), c.messages);
    EXPECT_EQ(testing_support::ProbeErrors(Avi()), "") << c.file;
    EXPECT_EQ(SamplePositions(Avi()).size(), 2u) << c.file;
  }
}
