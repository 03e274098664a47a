// The GNU-style options every Linux program answers: --help, --version and a hint for a mistyped
// one. They are looked at before anything else, so a typo never starts a build.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace app {

// The short usage printed by --help.
std::string HelpText();

// "reelsmith VERSION".
std::string VersionText();

// What the double-dash options of a command line ask for.
enum class TProgramOption { None, Help, Version, Unknown };
struct TProgramOptions {
  TProgramOption What = TProgramOption::None;
  std::string Unknown;  // the unknown option, as given
};

// The first of --help (or -h), --version or an unknown "--" option, in command-line order.
// --no-window and the keywords and NAME=VALUE options are no business of this scan.
TProgramOptions ScanProgramOptions(const std::vector<std::string>& args);

// Answers the scan: the help or version on out (status 0), the hint on err (status 1). Returns
// -1 when the scan found nothing and the run goes on.
int AnswerProgramOptions(const TProgramOptions& options, std::FILE* out = stdout,
                         std::FILE* err = stderr);

}  // namespace app
