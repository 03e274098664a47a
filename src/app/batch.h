// The command-line batch mode: target names, option scan, one build.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/batch_signals.h"
#include "engine/build_settings.h"
#include "platform/profile/profile.h"

namespace app {

// What one batch run works with.
struct TBatchRun {
  std::string ListFile;  // set only when it names an existing file
  std::string AviName;
  // Why the names cannot be built (one that does not exist, more than two); "" when they can or
  // when there are fewer than two.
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

// A parameter the option scan acts on: a keyword or an option with "=" (no "/" before it).
bool IsKeywordOrOption(const std::string& arg);

// Step 1: the list file and the AVI name are the two parameters that are neither keyword nor
// option, wherever those stand; a third is refused. The list file is looked for in the current
// folder, before any DIR= option changes it.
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

// "--no-window" (in any case, anywhere on the command line) keeps a batch run on the console even
// when a display exists. It is taken out before the other parameters are read, so it is never
// taken for a name.
struct TBatchArgs {
  std::vector<std::string> Args;
  bool NoWindow = false;
};
TBatchArgs SplitBatchArgs(const std::vector<std::string>& args);

// Builds the run's AVI where its progress shows, then closes as the main window closes: the
// settings file is written. True when the build finished (not failed, not cancelled).
using TBatchBuilder =
    std::function<bool(TBatchRun& run, platform::Profile& profile, TStopSignals& stop)>;

// The console builder: progress lines on standard error.
bool BuildOnConsole(TBatchRun& run, platform::Profile& profile, TStopSignals& stop);

// Writes the main window's own settings back as it does when it closes: what the file held, in
// full. The batch copy is never written back.
void SaveClosingSettings(platform::Profile& profile);

// The whole batch mode; args exclude the program name. Returns the exit status. The build runs
// through builder (the console one when none is given).
int RunBatch(const std::vector<std::string>& args, const TBatchBuilder& builder = {});

}  // namespace app
