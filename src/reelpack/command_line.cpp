#include "reelpack/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

#include "platform/avifile/compressed_stream.h"
#include "platform/base/text.h"
#include "platform/services/console_services.h"
#include "platform/vcm/compressors.h"
#include "reelpack/recompressor.h"
#include "reelpack/same_file.h"
#include "reelpack/size_report.h"

namespace reelpack {

namespace {

// Progress on standard error: one updating line on a terminal, a line every 10% otherwise.
class TProgressLine : public platform::Gauge {
 public:
  explicit TProgressLine(std::FILE* err) : err_(err), tty_(::isatty(::fileno(err)) == 1) {}
  ~TProgressLine() override { Hide(); }
  void SetProgress(int percent) override {
    // percent_ starts at 0, so shown_ is what lets a first report of 0 through.
    if (percent == percent_ && shown_) return;
    percent_ = percent;
    if (tty_) {
      std::fprintf(err_, "\rSaving %3d%%", percent);
      open_ = true;
    } else if (percent / 10 != last_ / 10 || !shown_) {
      // Compares tens with the last printed value: after 0, a 9 stays silent, 12 prints since 1
      // differs from 0, 19 stays silent and 20 prints.
      std::fprintf(err_, "Saving %d%%\n", percent);
      last_ = percent;
    }
    shown_ = true;
    std::fflush(err_);
  }
  int Progress() const override { return percent_; }
  void Hide() override {
    // open_ means the cursor still stands on the updating line. Clearing it makes a second call
    // harmless, so the destructor adds no extra newline after an explicit Hide.
    if (open_) std::fputc('\n', err_);
    open_ = false;
  }
  void Show() override {}
  bool Visible() const override { return true; }

 private:
  std::FILE* err_;
  bool tty_;
  bool open_ = false;
  bool shown_ = false;
  int percent_ = 0;
  int last_ = 0;
};

// Accepts text only if the whole of it is a number within low..high: "50x", an empty text and a
// value too large for int all fail. *value is written on success alone, so a default survives a
// bad parameter.
bool ReadNumber(const std::string& text, int low, int high, int* value) {
  int v = 0;
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end || v < low || v > high) return false;
  *value = v;
  return true;
}

std::string Upper(std::string s) {
  // toupper is undefined for negative values, which a plain char above 127 can have; hence the
  // cast to unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string UsageText() {
  return "Usage: reelpack [COMPRESSOR=CODE] [QUALITY=N] [AUDIO=FILE] [INTERLEAVE=N] SOURCE.AVI "
         "TARGET.AVI\n"
         "       reelpack [FILE.AVI]   (the window, with the file selected)\n"
         "Saves a new AVI from SOURCE.AVI with the video recompressed. Options may stand\n"
         "anywhere, also after the names; a file name holding \"=\" is given with its\n"
         "folder (./a=b.avi).\n"
         "  COMPRESSOR=CODE  four-character code of the video compressor (default MSVC;\n"
         "                   DIB saves full uncompressed frames)\n"
         "  QUALITY=N        compressor quality 0..10000 (default 10000)\n"
         "  AUDIO=FILE       audio from the first audio stream of a WAV or AVI file\n"
         "                   (default: the source's own audio)\n"
         "  INTERLEAVE=N     audio interleaved every N frames, 0 for none (default 5)\n"
         "Progress goes to standard error, the size report line to standard output.\n"
         "Ctrl+C stops the save and keeps the shorter file.\n"
         "Exit status: 0 saved, 2 the target cannot be created, 1 any other failure or a stop.\n";
}

bool StartsWindow(const std::vector<std::string>& args) {
  if (args.empty()) return true;
  // A leading dash keeps --help and --version on the command line.
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') return false;
  const std::string& name = args[0];
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  std::error_code error;
  // The overload with an error code returns false instead of throwing, so a lone name that does
  // not exist goes to the command line and gets its usage message.
  return ext == ".AVI" && std::filesystem::is_regular_file(name, error);
}

namespace {

bool ApplyOption(const std::string& a, TCommandLine* line, std::string* error) {
  const size_t eq = a.find('=');
  const std::string name = Upper(a.substr(0, eq));
  const std::string value = a.substr(eq + 1);
  if (name == "COMPRESSOR") {
    if (value.empty() || value.size() > 4) {
      *error = "COMPRESSOR needs a code of one to four characters.";
      return false;
    }
    line->compressor = value;
  } else if (name == "QUALITY") {
    if (!ReadNumber(value, 0, 10000, &line->quality)) {
      *error = "QUALITY needs a number from 0 to 10000.";
      return false;
    }
  } else if (name == "AUDIO") {
    if (value.empty()) {
      *error = "AUDIO needs a file name.";
      return false;
    }
    line->audio = value;
  } else if (name == "INTERLEAVE") {
    if (!ReadNumber(value, 0, 1'000'000, &line->interleave)) {
      *error = "INTERLEAVE needs a number of frames (0 for none).";
      return false;
    }
  } else {
    *error = "Unknown parameter " + a + ".";
    return false;
  }
  return true;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, TCommandLine* line,
                      std::string* error) {
  if (args.size() < 2) {
    *error = "Name the source and the target AVI.";
    return false;
  }
  // Options count wherever they stand; the names are what is left.
  std::vector<std::string> names;
  for (const std::string& a : args) {
    if (!platform::IsOptionParameter(a)) {
      names.push_back(a);
    } else if (!ApplyOption(a, line, error)) {
      return false;
    }
  }
  if (names.size() < 2) {
    *error = "Name the source and the target AVI.";
    return false;
  }
  if (names.size() > 2) {
    *error = "More than two file names: " + platform::QuotedNames(names) +
             ". Name only the source and the target AVI.";
    return false;
  }
  line->source = names[0];
  line->target = names[1];
  return true;
}

int RunCommandLine(const std::vector<std::string>& args, std::atomic<bool>& cancel, std::FILE* out,
                   std::FILE* err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(UsageText().c_str(), out);
    return kExitDone;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::fprintf(out, "reelpack %s\n", REELSMITH_VERSION);
    return kExitDone;
  }
  TCommandLine line;
  std::string error;
  if (!ParseCommandLine(args, &line, &error)) {
    std::fprintf(err, "%s\n%s", error.c_str(), UsageText().c_str());
    return kExitFailed;
  }
  platform::ConsoleServices console(err, nullptr);
  platform::ScopedServices scope(console);
  auto say = [&](const std::string& text) { console.ShowMessage(text); };

  const platform::FOURCC code = platform::mmioStringToFOURCC(line.compressor);
  // Upper case serves this comparison alone, so the uncompressed handler is recognised in any
  // case; FindCompressor gets the code as typed. Uncompressed saving skips the installed check.
  const bool uncompressed = platform::UpperFourCC(code) == platform::kUncompressedHandler;
  if (!uncompressed && !platform::FindCompressor(code)) {
    say("The compressor " + line.compressor + " is not installed.");
    return kExitFailed;
  }
  // A size of 0 may also be an existing empty file, so access tells the two apart; the empty one
  // goes on to OpenSource.
  if (FileSizeOf(line.source) == 0 && ::access(line.source.c_str(), F_OK) != 0) {
    say(line.source + " does not exist.");
    return kExitFailed;
  }
  // Must come before the save, which unlinks the target and would take the source's name with it.
  if (SameFileCheck(line.source, line.target)) {
    say(line.source + " must be save to a new file.");
    return kExitFailed;
  }

  platform::AVIFileInit();
  TProgressLine progress(err);
  TRecompressor course(cancel, &progress);
  int status = kExitFailed;
  bool saved = false;
  // An audio file that cannot be opened ends the run with kExitFailed, while one that opens
  // without an audio stream only brings the message below.
  if (course.OpenSource(line.source) &&
      (line.audio.empty() || course.OpenAudioSource(line.audio))) {
    if (!line.audio.empty() && !course.HasAudio())
      say(line.audio + " has no audio stream: the new file has no audio.");
    // Options are set only after both opens, because OpenSource resets both sets and
    // OpenAudioSource resets the audio set.
    platform::AVICOMPRESSOPTIONS& v = course.VideoOptions();
    v.fccHandler = uncompressed ? platform::kUncompressedHandler : code;
    v.dwQuality = static_cast<uint32_t>(line.quality);
    platform::AVICOMPRESSOPTIONS& a = course.AudioOptions();
    a.dwInterleaveEvery = static_cast<uint32_t>(line.interleave);
    // PrepareAudioOptions leaves the interleave flag set, so a count of 0 has to clear it as well.
    if (line.interleave == 0) a.dwFlags &= ~platform::AVICOMPRESSF_INTERLEAVE;
    const SaveOutcome outcome = course.SaveCompressed(line.target);
    // Ends the updating line first, so that the messages below start on a line of their own.
    progress.Hide();
    switch (outcome) {
      case SaveOutcome::Finished:
        status = kExitDone;
        saved = true;
        break;
      case SaveOutcome::Cancelled:
        // status stays kExitFailed after a stop, yet saved is set: the shorter file exists under
        // the target's name and gets its size report.
        say("The save was stopped; " + line.target + " holds what was saved so far.");
        saved = true;
        break;
      case SaveOutcome::Failed: say(course.LastError()); break;
      case SaveOutcome::CannotCreate:
        say(course.LastError());
        status = kExitCannotCreate;
        break;
    }
  }
  // Everything course holds is released while the AVIFile library is still initialised; the
  // destructor's own ReleaseAll later has nothing left to do.
  course.ReleaseAll();
  platform::AVIFileExit();
  if (saved) {
    std::fprintf(out, "%s\n", SizeReport(line.source, line.target).c_str());
    std::fflush(out);
  }
  return status;
}

}  // namespace reelpack
