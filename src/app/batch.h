// The command-line batch mode: target names, option scan, one build.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/build_settings.h"
#include "platform/profile/profile.h"

namespace app {

// What one batch run works with.
struct TBatchRun {
  std::string ListFile;  // set only when it names an existing file
  std::string AviName;
  // Why the last two parameters, meant as names, cannot be built; "" when they can or when they
  // are no names (a keyword or an option among them).
  std::string Refusal;
  engine::TBuildSettings Settings;
  bool AutoPlay = true;
  std::string SettingsFile;                // where the settings came from
  bool SettingsAskForCompression = false;  // the settings file asks for a compressor every time
  bool HaveNames() const { return !ListFile.empty() && !AviName.empty(); }
};

// What the keywords do. Missing hooks make their keywords do nothing.
struct TBatchActions {
  // Writes PARAMS.TXT (and opens it when asked); throws platform::FileError.
  std::function<void(bool open)> WriteParams;
  // Writes CODECS.TXT (and opens it when asked); throws platform::FileError.
  std::function<void(bool open)> WriteCompressors;
  // The installed compressor's code spelt as the catalogue has it, matched without regard to case.
  std::function<std::optional<std::string>(const std::string& code)> FindCompressor;
};

// Forces ".AVI" onto the file-name part: a name whose file-name part has no ".AVI" (in any case)
// loses everything from its first dot on and gets ".AVI". Folder names are never cut.
std::string FixAviName(const std::string& name);

// A parameter the option scan acts on: a keyword or an option with "=".
bool IsKeywordOrOption(const std::string& arg);

// Step 1: the last two parameters as list file and AVI name. The list file is looked for in the
// current folder, before any DIR= option changes it.
void TakeTargetNames(const std::vector<std::string>& args, TBatchRun& run);

// The batch copy as the main window leaves it after loading the settings file and preparing a
// build: frame rate, auto-play and the "AVI" switches from the file, 24 bits with conversion.
void LoadBatchSettings(const platform::Profile& profile, TBatchRun& run);

// Step 3: every parameter in order; keywords are carried out on the spot.
void ScanOptions(const std::vector<std::string>& args, TBatchRun& run,
                 const TBatchActions& actions);

// Steps 1 to 3 as one: names, the settings file's values (only when both names are set, as the
// build window is made only then) and the option scan.
TBatchRun PrepareBatchRun(const std::vector<std::string>& args, const platform::Profile& profile,
                          const TBatchActions& actions);

// Exit statuses of a batch run.
enum BatchStatus { kBatchOk = 0, kBatchFailed = 1, kBatchWriteError = 2 };

// The whole batch mode; args exclude the program name. Returns the exit status.
int RunBatch(const std::vector<std::string>& args);

}  // namespace app
