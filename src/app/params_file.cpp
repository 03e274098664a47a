/*
 * Supplies the fixed usage text and passes it to the shared listing writer under the name
 * PARAMS.TXT. The text is kept as a list of lines apart from the writing, so it can be read
 * without touching the disk. Where the file goes and whether it is opened afterwards are left to
 * the caller.
 */
#include "app/params_file.h"

#include "engine/text_listing.h"

namespace app {

// The usage text, from its second line on; the first line names the file itself.
const std::vector<std::string>& UsageLines() {
  // Built on the first call and kept until the program ends, so the reference returned stays valid
  // and later calls cost nothing. Each element is one line of text, and "" is a blank line. The
  // comma after each literal matters: without it the compiler joins two neighbours into a single
  // line and reports nothing. Leading spaces are part of the text and hold the column layout, and
  // a doubled backslash stands for one, so "c:\\files.lst" reads c:\files.lst.
  static const std::vector<std::string> lines = {
      "Reelsmith Parameters",
      "",
      "Usage: ",
      "       REELSMITH.EXE <OPTIONS> <LIST FILE> <AVI FILE TO WRITE>",
      "",
      "<><><><> OPTIONS <><><><>",
      "",
      "Compressors",
      "                 Writes a description of all AVI Compressors available",
      "                 and the parameter code associated with each compressor.",
      "",
      "ShowCompressors",
      "                 Does the same as above and runs the program associated with 'TXT' files.",
      "",
      "Compressor=?",
      "                 Ask for compression.",
      "",
      "Compressor=<CODE>",
      "                 Use the compressor associated with <code>.",
      "                 To get a list of the compressors available see \"Compressors\" above.",
      "",
      "Quality=X",
      "                 Tells Reelsmith to set the compressors quality to X.",
      "                 X can equal any number between 0 and 10000.",
      "",
      "Bits=X",
      "                 Make the AVI using X bits per pixel",
      "                 X can equal one of the following:",
      "                 0: Use the format of the first image.",
      "",
      "                 1: Make a monochrome AVI",
      "                 4: Make a 16 color AVI",
      "                 8: Make a 256 color AVI",
      "                 16: Make a High Color AVI",
      "                 24: Make a True Color AVI",
      "                 32: Make a 32 bit True Color AVI",
      "",
      "                 The default format is high color (16 bit).",
      "",
      "DIR=",
      "                 Change to <directory>.",
      "                 Useful if the images file names",
      "                 in the list file do not contain the path location.",
      "\t\t       (For example, from the dos prompt type ",
      "                 \"dir /B *.TGA\" or \"dir /B *.TGA > Test.lst\".",
      "",
      "Help",
      "                 Write the params.txt file.",
      "",
      "ShowHelp or ? or /?",
      "                 Does the same as above and runs the program associated with 'TXT' files.",
      "",
      "Copyright",
      "                 Displays copyright information.",
      "",
      "<><><><><><><><><><><><><><><><><><><><><><><><><><><>",
      "EXAMPLES:",
      "",
      "",
      "REELSMITH c:\\files.lst c:\\test.avi ",
      "        Creates an AVI File called test.AVI",
      "        and writes the images listed in the c:\\files.lst .",
      "",
      "REELSMITH colors:0 c:\\files.lst c:\\test.avi ",
      "        Creates an AVI File called test.AVI based on the first images format",
      "        and writes the images listed in the c:\\files.lst .",
      "",
      "REELSMITH compressor=msvc quality=2500 c:\\files.lst c:\\test.avi ",
      "        Creates a true color AVI File called test.AVI.",
      "        Sets the compressor to Microsoft Video 1 using quality set at %25",
      "        and writes the images listed in the c:\\files.lst.",
      "",
      "<><><><><><><><><><><><><><><><><><><><><><><><><><><>",
      "",
      "[END]"};
  return lines;
}

// Takes the folder as given and neither chooses nor creates it here, so a caller wanting the usual
// place gets it from ListingFolder first, which also makes the data folder when needed. The open
// flag goes through unchanged, and the returned string is the listing writer's own. Nothing is
// caught here, so a failure thrown by the writer reaches the caller.
std::string WriteParamsFile(const std::string& folder, bool open) {
  return engine::WriteListingFile(folder, "PARAMS.TXT", UsageLines(), open);
}

}  // namespace app
