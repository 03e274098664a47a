#include "support/riff_walker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace testing_support {
namespace {

enum class Context { Plain, Movi, Rec };

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// ##dc, ##db, ##wb, ##pc: the chunks that carry samples or palette changes.
bool IsDataChunk(const std::string& id) {
  if (!IsDigit(id[0]) || !IsDigit(id[1])) return false;
  const std::string kind = id.substr(2);
  return kind == "dc" || kind == "db" || kind == "wb" || kind == "pc";
}

bool IsStdIndex(const std::string& id) {
  return id[0] == 'i' && id[1] == 'x' && IsDigit(id[2]) && IsDigit(id[3]);
}

class Walker {
 public:
  Walker(const std::string& path, RiffWalk& walk) : in_(path, std::ios::binary), walk_(walk) {}

  bool Open() { return static_cast<bool>(in_); }

  void File(uint64_t fileSize) {
    uint64_t pos = 0;
    while (pos < fileSize) {
      uint32_t size = 0;
      std::string id, form;
      if (fileSize - pos < 12 || !Header(pos, id, size) || !Text(pos + 8, form)) {
        if (pos > 0) Fault(pos, "bytes after the last RIFF part");
        return;
      }
      if (id != "RIFF") {
        if (pos == 0) return;  // not a RIFF file: nothing to judge
        Fault(pos, "'" + id + "' where a RIFF part should begin");
        return;
      }
      const bool first = walk_.forms.empty();
      if (!first && walk_.forms.front() == "AVI " && form != "AVIX")
        Fault(pos, "a later part of an AVI has the form '" + form + "'");
      walk_.forms.push_back(form);
      const uint64_t end = pos + 8 + size;
      if (size < 4 || end > fileSize) {
        Fault(pos, "the RIFF part's size " + std::to_string(size) + " runs past the file's end");
        return;
      }
      List(pos + 12, end, Context::Plain);
      pos = end + (size & 1);
    }
    if (pos != fileSize) Fault(pos, "the last RIFF part's pad byte is missing");
  }

 private:
  // The children of a list fill [begin, end) exactly, each padded to an even size.
  void List(uint64_t begin, uint64_t end, Context context) {
    uint64_t pos = begin;
    while (pos < end) {
      if (pos & 1) {
        Fault(pos, "a chunk at an odd offset (the pad byte before it is missing?)");
        return;
      }
      std::string id;
      uint32_t size = 0;
      if (end - pos < 8 || !Header(pos, id, size)) {
        Fault(pos, std::to_string(end - pos) + " bytes at a list's end that are no chunk");
        return;
      }
      if (pos + 8 + size > end) {
        Fault(pos, "'" + id + "' of " + std::to_string(size) + " bytes overruns its list");
        return;
      }
      if (id == "LIST") {
        std::string type;
        if (size < 4 || !Text(pos + 8, type)) {
          Fault(pos, "a LIST too short for its type");
          return;
        }
        Context inner = Context::Plain;
        if (type == "strl") streamType_.clear();
        if (type == "movi" && context == Context::Plain) {
          inner = Context::Movi;
        } else if (type == "rec " && context == Context::Movi) {
          inner = Context::Rec;
        } else if (context != Context::Plain) {
          Fault(pos, "a LIST '" + type + "' inside 'movi'");
        }
        List(pos + 12, pos + 8 + size, inner);
      } else if (context == Context::Plain && id == "strh" && size >= 4) {
        Text(pos + 8, streamType_);
      } else if (context == Context::Plain && id == "strf" && streamType_ == "vids") {
        VideoFormat(pos, size);
      } else if (context != Context::Plain) {
        const bool valid = IsDataChunk(id) || (context == Context::Movi && IsStdIndex(id));
        if (!valid) Fault(pos, "'" + id + "' is no chunk of a 'movi' list");
        walk_.movi.push_back({id, pos, size});
      }
      pos += 8 + uint64_t{size} + (size & 1);
    }
    if (pos != end) Fault(end, "the last chunk's pad byte lies outside its list");
  }

  // A video stream's format is a BITMAPINFOHEADER whose compression no reader takes as bit
  // fields: the program writes every picture as plain RGB (or as a codec's own format).
  void VideoFormat(uint64_t pos, uint32_t size) {
    unsigned char h[20];  // up to the compression
    if (size < sizeof h || !Read(pos + 8, h, sizeof h)) return;
    const uint32_t compression = uint32_t{h[16]} | (uint32_t{h[17]} << 8) |
                                 (uint32_t{h[18]} << 16) | (uint32_t{h[19]} << 24);
    if (compression == 3 || compression == 6)
      Fault(pos, "a video format ('strf', " + std::to_string(size) + " bytes) with compression " +
                     std::to_string(compression) +
                     (compression == 3 ? " (BI_BITFIELDS)" : " (BI_ALPHABITFIELDS)"));
  }

  bool Header(uint64_t pos, std::string& id, uint32_t& size) {
    unsigned char b[8];
    if (!Read(pos, b, sizeof b)) return false;
    id.assign(reinterpret_cast<const char*>(b), 4);
    size = uint32_t{b[4]} | (uint32_t{b[5]} << 8) | (uint32_t{b[6]} << 16) | (uint32_t{b[7]} << 24);
    return true;
  }

  bool Text(uint64_t pos, std::string& text) {
    char b[4];
    if (!Read(pos, b, sizeof b)) return false;
    text.assign(b, 4);
    return true;
  }

  bool Read(uint64_t pos, void* buf, size_t n) {
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(pos));
    in_.read(static_cast<char*>(buf), static_cast<std::streamsize>(n));
    return static_cast<size_t>(in_.gcount()) == n;
  }

  void Fault(uint64_t pos, const std::string& what) {
    walk_.faults.push_back("at " + std::to_string(pos) + ": " + what);
  }

  std::ifstream in_;
  RiffWalk& walk_;
  std::string streamType_;  // of the 'strl' list being walked: "vids", "auds", ...
};

}  // namespace

RiffWalk WalkRiff(const std::string& path) {
  RiffWalk walk;
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(path, error);
  if (error) return walk;
  Walker walker(path, walk);
  if (walker.Open()) walker.File(size);
  return walk;
}

std::string ExpectWellFormedRiff(const std::string& path, std::source_location where) {
  std::string faults;
  for (const std::string& f : WalkRiff(path).faults) faults += f + "\n";
  if (!faults.empty())
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << path << " is not a well-formed RIFF file:\n"
        << faults;
  return faults;
}

}  // namespace testing_support
