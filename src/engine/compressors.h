// The catalogue of installed compressors: descriptions and four-character codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
struct CompressorEntry;
}

namespace engine {

class TCompressors {
 public:
  TCompressors() { Refresh(); }

  void Refresh();
  int32_t Count = 0;

  // Entry index, or the caller's text left as it was for an index past the list.
  void Description(int index, std::string& text) const;
  void Code(int index, std::string& text) const;
  const std::vector<std::string>& Descriptions() const { return descriptions_; }
  const std::vector<std::string>& Codes() const { return codes_; }
  // Whether the entry's quality setting changes what it writes; false past the list.
  bool HasQuality(int index) const;

  // True when some code equals code, both compared upper-cased.
  bool Find(const std::string& code) const;
  // The code as the catalogue spells it, or "" when there is none.
  std::string Spelling(const std::string& code) const;

 private:
  std::vector<std::string> descriptions_;
  std::vector<std::string> codes_;
  std::vector<const platform::CompressorEntry*> entries_;  // entries of the installed list
};

// The lines of CODECS.TXT after its first ("FILE=") line.
std::vector<std::string> CompressorListLines(const TCompressors& catalogue);

// Writes CODECS.TXT beside the program (and opens it when asked); throws platform::FileError.
std::string WriteCompressorList(bool open, const std::string& folder = {});

}  // namespace engine
