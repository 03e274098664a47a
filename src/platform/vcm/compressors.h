// The video compression manager: the compressors installed on this machine are the libavcodec
// video encoders that have an AVI FOURCC and that really open here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/avi_types.h"

struct AVCodec;

namespace platform {

constexpr FOURCC ICTYPE_VIDEO = MakeFourCC('v', 'i', 'd', 'c');

// Open modes of ICOpen.
constexpr uint32_t ICMODE_COMPRESS = 1;
constexpr uint32_t ICMODE_DECOMPRESS = 2;
constexpr uint32_t ICMODE_QUERY = 4;

// What a compressor tells about itself.
struct ICINFO {
  FOURCC fccType = 0;         // ICTYPE_VIDEO
  FOURCC fccHandler = 0;      // its four-character code as AVI files carry it
  std::string szName;         // libavcodec's encoder name, e.g. "msvideo1"
  std::string szDescription;  // libavcodec's description, e.g. "Microsoft Video-1"
};

// One installed compressor.
struct CompressorEntry {
  FOURCC fourcc = 0;
  std::string code;  // the four characters of fourcc
  std::string description;
  std::string encoder;  // libavcodec's encoder name
  const AVCodec* codec = nullptr;
  int probeWidth = 0;  // a picture size the encoder was seen to take
  int probeHeight = 0;
};

// Every installed compressor, sorted by code (case-insensitively), then by encoder name. Built
// on first use by opening each candidate encoder once; the list does not change afterwards.
const std::vector<CompressorEntry>& InstalledCompressors();

// Whether the entry's quality setting changes what it writes; lossless codecs and a few others
// (Microsoft Video 1) have no quality to set. Found out on first asking (two small encodes).
bool TakesQuality(const CompressorEntry& entry);

// The compressor with this code, compared without regard to case; nullptr when none.
const CompressorEntry* FindCompressor(FOURCC code);

// The four characters of a code, stopping at the first zero byte.
std::string FourCCText(FOURCC code);
// The code with ASCII letters upper-cased.
FOURCC UpperFourCC(FOURCC code);

// An open compressor (ICOpen); closed by destroying it (ICClose).
class Compressor {
 public:
  explicit Compressor(const CompressorEntry& entry) : entry_(&entry) {}
  const CompressorEntry& Entry() const { return *entry_; }

 private:
  const CompressorEntry* entry_;
};

// Compressor number `index` (from 0) of the type (0 or ICTYPE_VIDEO: any); false past the end.
bool ICInfo(FOURCC fccType, uint32_t index, ICINFO* info);
// The compressor with this handler code (any case); nullptr when there is none of that type.
std::unique_ptr<Compressor> ICOpen(FOURCC fccType, FOURCC fccHandler, uint32_t mode);
bool ICGetInfo(const Compressor* ic, ICINFO* info);
void ICClose(std::unique_ptr<Compressor>& ic);

}  // namespace platform
