// A strict walk over the chunks of a RIFF file, stricter than any reader: players forgive a
// missing pad byte or a size that does not add up, so only a walk like this one notices them.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <vector>

namespace testing_support {

// One chunk of a 'movi' list (or of a 'rec ' list in it), in file order.
struct MoviChunk {
  std::string id;       // e.g. "00dc", "01wb", "ix00"
  uint64_t offset = 0;  // of the chunk's identifier
  uint32_t size = 0;
};

struct RiffWalk {
  std::vector<std::string> faults;  // empty for a well-formed file
  std::vector<std::string> forms;   // the form of each RIFF part: "AVI ", "AVIX", "WAVE"
  std::vector<MoviChunk> movi;      // every part's 'movi' children, 'rec ' lists opened
};

// Walks the file: every chunk at an even offset, every size inside its parent and the sizes of
// each list's children (with their pad bytes) adding up to the list, the RIFF parts filling the
// file (an 'AVI ' part first, 'AVIX' parts after it), and every child of a 'movi' list a data
// chunk (##dc, ##db, ##wb, ##pc), a standard index (ix##) or a 'rec ' list of data chunks. The
// format ('strf') of every video stream ('vids') is read back too: a BITMAPINFOHEADER with the
// compression BI_BITFIELDS (3) or BI_ALPHABITFIELDS (6) is a fault, since no picture the program
// writes has masks.
// A file that does not begin with "RIFF" (or is missing) gives no faults and no parts.
RiffWalk WalkRiff(const std::string& path);

// A test failure at `where`, naming the file and its faults, when the walk finds any. RunProgram
// calls it for every file it hands to ffprobe or ffmpeg, so each file a test judges is walked.
// Returns the faults, one a line ("" when there are none).
std::string ExpectWellFormedRiff(const std::string& path,
                                 std::source_location where = std::source_location::current());

}  // namespace testing_support
