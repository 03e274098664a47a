// Small AVI and WAV files made by ffmpeg for the recompressor's tests, and the judges' readings.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace reelpack_test {

// An uncompressed AVI of `frames` test-pattern frames (64x48, 10 per second), with a mono
// 22050 Hz PCM tone of `hertz` unless hertz is 0.
bool MakeSource(const std::string& path, int frames, int hertz, int width = 64, int height = 48);
// A WAV tone of `seconds`.
bool MakeWav(const std::string& path, int hertz, double seconds);
// An AVI holding only three audio streams (tones of 300, 600 and 900 Hz, in that order).
bool MakeThreeAudioAvi(const std::string& path);

// ffmpeg's MD5 of the decoded samples of the file's stream (e.g. "a:0"); "" when it fails.
std::string StreamMd5(const std::string& file, const std::string& stream);
// The number of streams ffprobe finds.
int StreamCount(const std::string& file);
// The average PSNR in dB of b's frames against a's by ffmpeg's psnr filter (1000 for identical
// pictures, negative when ffmpeg cannot compare them).
double Psnr(const std::string& a, const std::string& b);
// True when both files decode to the same RGB pictures, frame by frame.
bool SamePictures(const std::string& a, const std::string& b, int width, int height);

// Runs program (reelpack) with args in dir, its standard output on /dev/null and its standard
// error read into *err. prepare runs in the child just before the program starts; watch, when
// given, sees the error text so far and the child's pid after every read. Returns the exit
// status, or -1 when the program did not exit.
int RunReelpack(const std::string& program, const std::vector<std::string>& args,
                const std::string& dir, const std::function<void()>& prepare,
                const std::function<void(const std::string& err, pid_t child)>& watch,
                std::string* err);

}  // namespace reelpack_test
