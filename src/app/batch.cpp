#include "app/batch.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "app/batch_build.h"
#include "app/batch_signals.h"
#include "app/listing_place.h"
#include "app/params_file.h"
#include "engine/compressors.h"
#include "engine/main_settings.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/services/services.h"

namespace app {

using platform::UpperCase;

// Only the file part is examined, so dots in folder names do no harm: "a.b/film.v2" becomes
// "a.b/film.AVI", cut at the first dot. A name with ".avi" anywhere in its file part, such as
// "film.avi.bak", is returned unchanged.
std::string FixAviName(const std::string& name) {
  std::string folder = platform::FolderPart(name);
  std::string file = platform::FileNamePart(name);
  if (UpperCase(file).find(".AVI") != std::string::npos) return name;
  if (auto dot = file.find('.'); dot != std::string::npos) file.resize(dot);
  return folder + file + ".AVI";
}

namespace {

enum class Keyword { None, ShowCompressors, Compressors, Help, ShowHelp };

// The keywords match the whole parameter, without regard to case.
Keyword KeywordOf(const std::string& arg) {
  const std::string p = UpperCase(arg);
  if (p == "SHOWCOMPRESSORS") return Keyword::ShowCompressors;
  if (p == "COMPRESSORS") return Keyword::Compressors;
  if (p == "HELP") return Keyword::Help;
  if (p == "SHOWHELP" || p == "/?" || p == "?") return Keyword::ShowHelp;
  return Keyword::None;
}

bool IsOption(const std::string& arg) {
  return platform::IsOptionParameter(arg);
}

// An option's name, upper-cased: the part before its "=".
std::string OptionName(const std::string& option) {
  return UpperCase(option.substr(0, option.find('=')));
}

// Neither a keyword nor an option: a parameter the user meant as a file name. "--" alone has
// always been ignored.
bool MeantAsName(const std::string& arg) {
  return KeywordOf(arg) == Keyword::None && !IsOption(arg) && arg != "--";
}

bool HasDirOption(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& a) { return IsOption(a) && OptionName(a) == "DIR"; });
}

}  // namespace

bool IsKeywordOrOption(const std::string& arg) {
  return KeywordOf(arg) != Keyword::None || IsOption(arg);
}

void TakeTargetNames(const std::vector<std::string>& args, TBatchRun& run) {
  // Options and keywords count wherever they stand; the names are what is left.
  std::vector<std::string> names;
  std::copy_if(args.begin(), args.end(), std::back_inserter(names), MeantAsName);
  if (names.size() > 2) {
    run.Refusal = "More than two file names: " + platform::QuotedNames(names) +
                  ".\nGive the list file and the AVI file to write; keywords and options may "
                  "stand anywhere.";
    return;
  }
  if (names.size() < 2) return;
  const std::string& list = names[0];
  const std::string& avi = names[1];
  if (!platform::FileExists(list)) {
    run.Refusal = list + " does not exist.";
    if (HasDirOption(args) && !list.starts_with('/'))
      run.Refusal +=
          "\nThe list file is looked for in the folder the program was started in; DIR= "
          "changes folder only after that.";
    return;
  }
  // "out/" or "" would become a hidden ".AVI" nobody asked for.
  const std::string file = platform::FileNamePart(avi);
  if (file.empty() || file == "." || file == "..") {
    run.Refusal =
        "No AVI file name in \"" + avi + "\": the last parameter names the AVI file to write.";
    return;
  }
  run.ListFile = list;
  run.AviName = FixAviName(avi);
}

void LoadBatchSettings(const platform::Profile& profile, TBatchRun& run) {
  engine::TMainSettings window;
  window.Load(profile);
  engine::TBuildSettings& s = run.Settings;
  s = engine::TBuildSettings{};
  window.ApplyTo(s);
  run.AutoPlay = window.Spawn;
  run.SettingsFile = profile.Path();
  // Keeps the stored answer apart, because COMPRESSOR=? may change the one in Settings later.
  run.SettingsAskForCompression = s.AskForCompression;
  engine::PrepareBuildSettings(s, window.FPS, nullptr);
}

namespace {

// 0 keeps the first image's format, and an unlisted depth such as 12 falls back to converting to
// 16 bits.
void SetBits(engine::TBuildSettings& s, int32_t bits) {
  switch (bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      s.BitsPerPixel = static_cast<int8_t>(bits);
      s.ConvertFormat = true;
      break;
    case 0:
      s.BitsPerPixel = 16;
      s.ConvertFormat = false;  // keep the format of the first image
      break;
    default:
      s.BitsPerPixel = 16;
      s.ConvertFormat = true;
      break;
  }
}

void ApplyOption(const std::string& arg, TBatchRun& run, const TBatchActions& actions) {
  const std::string name = OptionName(arg);
  // The value keeps its case: Linux paths are case-sensitive.
  const std::string value = arg.substr(arg.find('=') + 1);
  engine::TBuildSettings& s = run.Settings;
  if (name == "COMPRESSOR") {
    if (value == "?") {
      s.AskForCompression = true;
      s.UseCompressorCode = false;
    } else if (value.size() == 4 && actions.FindCompressor) {
      // A code the catalogue does not know leaves the compressor settings as they were.
      if (auto code = actions.FindCompressor(value)) {
        s.UseCompressorCode = true;
        s.CompressorCode = *code;
      }
    }
  } else if (name == "QUALITY") {
    // QUALITY=12000 gives 10000, and a value that is not a number gives 7500.
    s.Quality = std::clamp(platform::ParseInt32Or(value, 7500), 0, 10000);
  } else if (name == "BITS") {
    SetBits(s, platform::ParseInt32Or(value, 0));
  } else if (name == "DIR") {
    if (platform::DirectoryExists(value)) {
      // This moves the whole process, so a later relative DIR= starts from the new folder. A
      // folder that does not exist is passed over.
      if (chdir(value.c_str()) != 0) std::perror(value.c_str());
    }
  }
}

}  // namespace

// Parameters take effect from left to right, so the last of two QUALITY= options wins. File names
// fall through unless they contain "=".
void ScanOptions(const std::vector<std::string>& args, TBatchRun& run,
                 const TBatchActions& actions) {
  for (const std::string& arg : args) {
    switch (KeywordOf(arg)) {
      case Keyword::ShowCompressors:
        if (actions.WriteCompressors) actions.WriteCompressors(true);
        break;
      case Keyword::Compressors:
        if (actions.WriteCompressors) actions.WriteCompressors(false);
        break;
      case Keyword::Help:
        if (actions.WriteParams) actions.WriteParams(false);
        break;
      case Keyword::ShowHelp:
        if (actions.WriteParams) actions.WriteParams(true);
        break;
      case Keyword::None:
        if (IsOption(arg)) ApplyOption(arg, run, actions);
        break;
    }
  }
}

// The order matters: names are checked before DIR= can change the folder, and settings are loaded
// before the scan so that options override them. The scan runs even after a refusal, so keywords
// still do their work.
TBatchRun PrepareBatchRun(const std::vector<std::string>& args, const platform::Profile& profile,
                          const TBatchActions& actions) {
  TBatchRun run;
  TakeTargetNames(args, run);
  if (run.HaveNames()) LoadBatchSettings(profile, run);
  ScanOptions(args, run, actions);
  return run;
}

TBatchArgs SplitBatchArgs(const std::vector<std::string>& args) {
  TBatchArgs split;
  for (const std::string& arg : args) {
    if (UpperCase(arg) == "--NO-WINDOW") {
      split.NoWindow = true;
    } else {
      split.Args.push_back(arg);
    }
  }
  return split;
}

// Works on a fresh copy read from the profile, so options given for this run are not written into
// the settings file.
void SaveClosingSettings(platform::Profile& profile) {
  engine::TMainSettings settings;
  settings.Load(profile);
  settings.Save(profile);
}

bool BuildOnConsole(TBatchRun& run, platform::Profile& profile, TStopSignals& stop) {
  bool finished = false;
  {
    // The inner block destroys the build state before the closing settings are saved. The private
    // folder is handed to the signal handling before the build starts, so a second signal can
    // already find it.
    TBatchState state(profile);
    stop.RemoveOnSecondSignal(state.TempFiles.PrivateFolder());
    finished = RunBatchBuild(run, state, stop.Requested());
  }
  SaveClosingSettings(profile);
  return finished;
}

namespace {

void SayWritten(const std::string& path) {
  std::fprintf(stderr, "reelsmith: wrote %s\n", path.c_str());
  std::fflush(stderr);
}

}  // namespace

int RunBatch(const std::vector<std::string>& commandLine, const TBatchBuilder& builder) {
  const std::vector<std::string> args = SplitBatchArgs(commandLine).Args;
  TBatchActions actions;
  // The user cannot guess where the data folder is, so every written file is named.
  actions.WriteParams = [](bool open) { SayWritten(WriteParamsFile(ListingFolder(), open)); };
  actions.WriteCompressors = [](bool open) {
    SayWritten(engine::WriteCompressorList(open, ListingFolder()));
  };
  // Gives back the catalogue's own spelling, which ApplyOption stores in place of what the user
  // typed.
  actions.FindCompressor = [](const std::string& code) -> std::optional<std::string> {
    engine::TCompressors catalogue;
    std::string spelling = catalogue.Spelling(code);
    if (spelling.empty()) return std::nullopt;
    return spelling;
  };
  platform::Profile profile(platform::Profile::DefaultPath(),
                            [](const std::string& m) { platform::services().ShowMessage(m); });
  TBatchRun run;
  try {
    run = PrepareBatchRun(args, profile, actions);
  } catch (const platform::FileError& e) {
    // A file error while preparing, such as a listing that cannot be written, ends here with its
    // own exit code before any build.
    std::fprintf(stderr, "reelsmith: %s\n", e.what());
    return kBatchWriteError;
  }
  // Tested before the names, because a refused run has none and would otherwise be reported as a
  // success.
  if (!run.Refusal.empty()) {
    platform::services().ShowMessage(run.Refusal);
    return kBatchFailed;
  }
  // A command line with only keywords or options is finished by now.
  if (!run.HaveNames()) return kBatchOk;
  // Armed before the temporary folder is made and given back after it is gone.
  TStopSignals stop;
  const bool finished = builder ? builder(run, profile, stop) : BuildOnConsole(run, profile, stop);
  return finished ? kBatchOk : kBatchFailed;
}

}  // namespace app
