#include "engine/compressors.h"

#include "engine/text_listing.h"
#include "platform/base/text.h"
#include "platform/vcm/compressors.h"

namespace engine {

void TCompressors::Refresh() {
  descriptions_.clear();
  codes_.clear();
  entries_.clear();
  Count = 0;
  platform::ICINFO info;
  for (uint32_t i = 0; platform::ICInfo(0, i, &info); ++i) {
    std::string code = platform::FourCCText(info.fccHandler);
    auto ic = platform::ICOpen(info.fccType, info.fccHandler, platform::ICMODE_QUERY);
    if (!ic) continue;  // cannot be opened for a query: left out
    platform::ICINFO details;
    platform::ICGetInfo(ic.get(), &details);
    entries_.push_back(&ic->Entry());
    platform::ICClose(ic);
    descriptions_.push_back(details.szDescription.empty() ? "(Unknown)" : details.szDescription);
    codes_.push_back(code);
    ++Count;
  }
}

void TCompressors::Description(int index, std::string& text) const {
  if (index >= 0 && index < static_cast<int>(descriptions_.size()))
    text = descriptions_[static_cast<size_t>(index)];
}

void TCompressors::Code(int index, std::string& text) const {
  if (index >= 0 && index < static_cast<int>(codes_.size()))
    text = codes_[static_cast<size_t>(index)];
}

bool TCompressors::HasQuality(int index) const {
  return index >= 0 && index < static_cast<int>(entries_.size()) &&
         platform::TakesQuality(*entries_[static_cast<size_t>(index)]);
}

bool TCompressors::Find(const std::string& code) const {
  return !Spelling(code).empty();
}

std::string TCompressors::Spelling(const std::string& code) const {
  // Both sides are upper-cased, so "msvc" finds an entry spelled "MSVC"; of several matches the
  // first wins.
  std::string wanted = platform::UpperCase(code);
  for (const std::string& c : codes_)
    if (platform::UpperCase(c) == wanted) return c;
  return {};
}

std::vector<std::string> CompressorListLines(const TCompressors& catalogue) {
  std::vector<std::string> lines = {
      "",
      "The following is a list of AVI Compressors.",
      "(This list may be different on other computers.)",
      "",
      "To use a compressor with Reelsmith",
      "from the command line, type in the second statement",
      "after the description.",
      "",
      "Please note:",
      "some compressors may not work with Reelsmith.",
      "",
      "[Compressors]",
      "Count=" + std::to_string(catalogue.Count),
      "",
  };
  for (int k = 0; k < catalogue.Count; ++k) {
    // Sections are numbered from 1, the vectors from 0.
    lines.push_back("[" + std::to_string(k + 1) + "]");
    lines.push_back("Description=" + catalogue.Descriptions()[static_cast<size_t>(k)]);
    lines.push_back("compressor=" + catalogue.Codes()[static_cast<size_t>(k)]);
    lines.push_back("");
  }
  lines.push_back("[END]");
  return lines;
}

std::string WriteCompressorList(bool open, const std::string& folder) {
  // Constructing the catalogue queries the drivers anew for each listing.
  TCompressors catalogue;
  return WriteListingFile(folder.empty() ? ProgramFolder() : folder, "CODECS.TXT",
                          CompressorListLines(catalogue), open);
}

}  // namespace engine
