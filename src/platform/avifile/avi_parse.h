// Reading a RIFF AVI or WAVE file into an in-memory description of its streams and samples.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/avifile/avifile.h"
#include "platform/avifile/riff_io.h"

namespace platform::riff {

struct SampleEntry {
  uint64_t offset = 0;  // of the sample's data
  uint32_t size = 0;
  uint32_t flags = 0;  // AVIIF_KEYFRAME
};

struct StreamModel {
  AVISTREAMINFO info;
  std::string format;
  std::vector<SampleEntry> chunks;
  // Audio with a fixed sample size is a run of bytes spread over chunks; chunkStart[i] is the
  // byte count before chunk i (one more element than chunks).
  bool byteStream = false;
  uint32_t sampleSize = 0;
  std::vector<uint64_t> chunkStart;
  int32_t length = 0;
  std::vector<int32_t> keyPositions;       // chunk streams: key frames, ascending
  std::vector<int32_t> nonEmptyPositions;  // chunk streams: samples that are not empty
  std::vector<AviPaletteChange> paletteChanges;
};

struct FileModel {
  AVIFILEINFO info;
  std::vector<std::shared_ptr<const StreamModel>> streams;
};

// AVIERR_OK with the model filled, or AVIERR_BADFORMAT for bytes that are no AVI or WAVE file.
HRESULT ParseFile(const ByteSource& src, FileModel& model);

// The format of a stream at a position: its format block with the palette changes up to pos.
std::string FormatAt(const StreamModel& stream, int32_t pos);

}  // namespace platform::riff
