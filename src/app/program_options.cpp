#include "app/program_options.h"

#include "platform/base/text.h"

#ifndef REELSMITH_VERSION
// A build that sets its own value must give a quoted string, because VersionText joins it to a
// std::string.
#define REELSMITH_VERSION "unknown"
#endif

namespace app {

std::string HelpText() {
  return "Usage: reelsmith [LISTFILE | IMAGE]\n"
         "       reelsmith [OPTION]... LISTFILE AVIFILE\n"
         "       reelsmith HELP | SHOWHELP | COMPRESSORS | SHOWCOMPRESSORS\n"
         "\n"
         "Without parameters, or with one list file or image, opens the window.\n"
         "With a list file (one image file name per line) and an AVI name, builds the AVI.\n"
         "Options and keywords may stand anywhere, also after the names; the two other\n"
         "parameters are the names, and a third is refused. A file name holding \"=\" is\n"
         "given with its folder (./a=b.lst).\n"
         "\n"
         "Options (names in any case):\n"
         "  COMPRESSOR=CODE   compress with that four-character code (see COMPRESSORS)\n"
         "  COMPRESSOR=?      ask for the compressor and its options\n"
         "  QUALITY=N         compressor quality, 0 to 10000 (default 7500)\n"
         "  BITS=N            1, 4, 8, 16, 24 or 32 bits per pixel; 0 keeps the first\n"
         "                    image's format (default 24)\n"
         "  DIR=FOLDER        take the names in the list file in FOLDER\n"
         "  --no-window       show the progress here even when a display is there\n"
         "  -h, --help        show this help and exit\n"
         "  --version         show the version and exit\n"
         "\n"
         "Keywords:\n"
         "  HELP              write PARAMS.TXT, the full usage text\n"
         "  SHOWHELP, ?, /?   the same, then open it\n"
         "  COMPRESSORS       write CODECS.TXT, the installed compressors and their codes\n"
         "  SHOWCOMPRESSORS   the same, then open it\n"
         "\n"
         "Exit status: 0 done, 1 the build failed, was cancelled or could not start,\n"
         "2 a file of the run could not be written.\n"
         "See reelsmith(1) for the list file, the settings file and where files go.\n";
}

std::string VersionText() {
  return std::string("reelsmith ") + REELSMITH_VERSION + "\n";
}

// The first match wins: "--foo --help" gives Unknown with "--foo", while "--help --foo" gives
// Help. A single-dash word other than -h passes unnoticed, so "-x" leaves the result at None.
TProgramOptions ScanProgramOptions(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // Only the comparisons use the upper-case copy; an unknown option is handed back in the
    // spelling the user typed.
    const std::string upper = platform::UpperCase(arg);
    if (upper == "--HELP" || upper == "-H") return {TProgramOption::Help, {}};
    if (upper == "--VERSION") return {TProgramOption::Version, {}};
    // Without this case the length test below would report --no-window as unknown.
    if (upper == "--NO-WINDOW") continue;
    // "--" alone has always been an ignored parameter; a longer one is a mistyped option.
    if (arg.size() > 2 && arg.starts_with("--")) return {TProgramOption::Unknown, arg};
  }
  return {};
}

int AnswerProgramOptions(const TProgramOptions& options, std::FILE* out, std::FILE* err) {
  switch (options.What) {
    case TProgramOption::Help: std::fputs(HelpText().c_str(), out); return 0;
    case TProgramOption::Version: std::fputs(VersionText().c_str(), out); return 0;
    case TProgramOption::Unknown:
      std::fprintf(err, "reelsmith: unknown option %s; try 'reelsmith --help'.\n",
                   options.Unknown.c_str());
      return 1;
    case TProgramOption::None: break;
  }
  // Negative, so it cannot be mistaken for the exit statuses 0 and 1 returned above.
  return -1;
}

}  // namespace app
