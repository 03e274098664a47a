#include "app/batch.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "app/batch_build.h"
#include "app/params_file.h"
#include "engine/compressors.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/services/services.h"

namespace app {

using platform::UpperCase;

std::string FixAviName(const std::string& name) {
  std::string folder = platform::FolderPart(name);
  std::string file = platform::FileNamePart(name);
  if (UpperCase(file).find(".AVI") != std::string::npos) return name;
  if (auto dot = file.find('.'); dot != std::string::npos) file.resize(dot);
  return folder + file + ".AVI";
}

void TakeTargetNames(const std::vector<std::string>& args, TBatchRun& run) {
  if (args.size() < 2) return;
  const std::string& list = args[args.size() - 2];
  if (!platform::FileExists(list)) return;
  run.ListFile = list;
  run.AviName = FixAviName(args.back());
}

void LoadBatchSettings(const platform::Profile& profile, TBatchRun& run) {
  engine::TBuildSettings& s = run.Settings;
  s = engine::TBuildSettings{};
  // The rate box holds 1..10000 whatever the file says.
  int32_t fps = std::clamp(profile.ReadInteger("Application", "FPS", 15), 1, 10000);
  run.AutoPlay = profile.ReadBool("Application", "Spawn", true);
  s.WritePaletteChanges = profile.ReadBool("AVI", "WriteColorPalettes", true);
  s.AskForCompression = profile.ReadBool("AVI", "Compress", false);
  s.KeyFrames = profile.ReadBool("AVI", "KeyFrames", true);
  s.InsertAudio = profile.ReadBool("AVI", "InsertAudioFile", false);
  s.AudioFileName = profile.ReadString("AVI", "AudioFileName", "");
  engine::PrepareBuildSettings(s, fps, nullptr);
}

namespace {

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
  auto eq = arg.find('=');
  std::string name = UpperCase(arg.substr(0, eq));
  std::string value = arg.substr(eq + 1);  // keeps its case: Linux paths are case-sensitive
  engine::TBuildSettings& s = run.Settings;
  if (name == "COMPRESSOR") {
    if (value == "?") {
      s.AskForCompression = true;
      s.UseCompressorCode = false;
    } else if (value.size() == 4 && actions.FindCompressor) {
      if (auto code = actions.FindCompressor(value)) {
        s.UseCompressorCode = true;
        s.CompressorCode = *code;
      }
    }
  } else if (name == "QUALITY") {
    s.Quality = std::clamp(platform::ParseInt32Or(value, 7500), 0, 10000);
  } else if (name == "BITS") {
    SetBits(s, platform::ParseInt32Or(value, 0));
  } else if (name == "DIR") {
    if (platform::DirectoryExists(value)) {
      if (chdir(value.c_str()) != 0) std::perror(value.c_str());
    }
  }
}

}  // namespace

void ScanOptions(const std::vector<std::string>& args, TBatchRun& run,
                 const TBatchActions& actions) {
  for (const std::string& arg : args) {
    std::string p = UpperCase(arg);
    if (p == "SHOWCOMPRESSORS") {
      if (actions.WriteCompressors) actions.WriteCompressors(true);
    } else if (p == "COMPRESSORS") {
      if (actions.WriteCompressors) actions.WriteCompressors(false);
    } else if (p == "HELP") {
      if (actions.WriteParams) actions.WriteParams(false);
    } else if (p == "SHOWHELP" || p == "/?" || p == "?") {
      if (actions.WriteParams) actions.WriteParams(true);
    } else if (p.find('=') != std::string::npos) {
      ApplyOption(arg, run, actions);
    }
  }
}

TBatchRun PrepareBatchRun(const std::vector<std::string>& args, const platform::Profile& profile,
                          const TBatchActions& actions) {
  TBatchRun run;
  TakeTargetNames(args, run);
  if (run.HaveNames()) LoadBatchSettings(profile, run);
  ScanOptions(args, run, actions);
  return run;
}

int RunBatch(const std::vector<std::string>& args) {
  TBatchActions actions;
  actions.WriteParams = [](bool open) { WriteParamsFile(ProgramFolder(), open); };
  actions.WriteCompressors = [](bool open) { engine::WriteCompressorList(open); };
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
    std::fprintf(stderr, "reelsmith: %s\n", e.what());
    return kBatchWriteError;
  }
  if (!run.HaveNames()) return kBatchOk;
  TBatchState state(profile);
  return RunBatchBuild(run, state) ? kBatchOk : kBatchFailed;
}

}  // namespace app
