// On-disk headers of RIFF AVI files (AVI 1.0 and the OpenDML extension).
#pragma once

#include <cstdint>

#include "platform/avifile/riff_io.h"
#include "platform/base/avi_types.h"

namespace platform::riff {

#pragma pack(push, 1)

struct MainHeader {  // 'avih'
  uint32_t dwMicroSecPerFrame;
  uint32_t dwMaxBytesPerSec;
  uint32_t dwPaddingGranularity;
  uint32_t dwFlags;
  uint32_t dwTotalFrames;  // frames of the first RIFF part only
  uint32_t dwInitialFrames;
  uint32_t dwStreams;
  uint32_t dwSuggestedBufferSize;
  uint32_t dwWidth;
  uint32_t dwHeight;
  uint32_t dwReserved[4];
};
static_assert(sizeof(MainHeader) == 56);

struct StreamHeader {  // 'strh'
  FOURCC fccType;
  FOURCC fccHandler;
  uint32_t dwFlags;
  uint16_t wPriority;
  uint16_t wLanguage;
  uint32_t dwInitialFrames;
  uint32_t dwScale;
  uint32_t dwRate;
  uint32_t dwStart;
  uint32_t dwLength;
  uint32_t dwSuggestedBufferSize;
  uint32_t dwQuality;
  uint32_t dwSampleSize;
  int16_t rcFrame[4];  // left, top, right, bottom
};
static_assert(sizeof(StreamHeader) == 56);

struct OldIndexEntry {  // one entry of 'idx1'
  FOURCC ckid;
  uint32_t dwFlags;
  uint32_t dwChunkOffset;  // of the chunk header, from the 'movi' form type (or the file start)
  uint32_t dwChunkLength;
};
static_assert(sizeof(OldIndexEntry) == 16);

struct SuperIndexHeader {   // 'indx' data, followed by nEntriesInUse entries
  uint16_t wLongsPerEntry;  // 4
  uint8_t bIndexSubType;    // 0
  uint8_t bIndexType;       // AVI_INDEX_OF_INDEXES
  uint32_t nEntriesInUse;
  FOURCC dwChunkId;
  uint32_t dwReserved[3];
};
static_assert(sizeof(SuperIndexHeader) == 24);

struct SuperIndexEntry {
  uint64_t qwOffset;    // of the standard index chunk header
  uint32_t dwSize;      // of that chunk, header included
  uint32_t dwDuration;  // samples it indexes
};
static_assert(sizeof(SuperIndexEntry) == 16);

struct StdIndexHeader {     // 'ix##' data, followed by nEntriesInUse entries
  uint16_t wLongsPerEntry;  // 2
  uint8_t bIndexSubType;    // 0
  uint8_t bIndexType;       // AVI_INDEX_OF_CHUNKS
  uint32_t nEntriesInUse;
  FOURCC dwChunkId;
  uint64_t qwBaseOffset;
  uint32_t dwReserved3;
};
static_assert(sizeof(StdIndexHeader) == 24);

struct StdIndexEntry {
  uint32_t dwOffset;  // of the chunk data, from qwBaseOffset
  uint32_t dwSize;    // bit 31 set: not a key frame
};
static_assert(sizeof(StdIndexEntry) == 8);

#pragma pack(pop)

constexpr uint8_t AVI_INDEX_OF_INDEXES = 0x00;
constexpr uint8_t AVI_INDEX_OF_CHUNKS = 0x01;
constexpr uint32_t kStdIndexNotKey = 0x80000000u;

// avih flags
constexpr uint32_t AVIF_HASINDEX = 0x00000010;
constexpr uint32_t AVIF_MUSTUSEINDEX = 0x00000020;
constexpr uint32_t AVIF_ISINTERLEAVED = 0x00000100;
constexpr uint32_t AVIF_TRUSTCKTYPE = 0x00000800;

constexpr uint32_t kDmlhBytes = 248;  // 'dmlh': total frames, then reserved words

constexpr FOURCC kAVI = MakeFourCC('A', 'V', 'I', ' ');
constexpr FOURCC kAVIX = MakeFourCC('A', 'V', 'I', 'X');
constexpr FOURCC kWAVE = MakeFourCC('W', 'A', 'V', 'E');
constexpr FOURCC kHdrl = MakeFourCC('h', 'd', 'r', 'l');
constexpr FOURCC kAvih = MakeFourCC('a', 'v', 'i', 'h');
constexpr FOURCC kStrl = MakeFourCC('s', 't', 'r', 'l');
constexpr FOURCC kStrh = MakeFourCC('s', 't', 'r', 'h');
constexpr FOURCC kStrf = MakeFourCC('s', 't', 'r', 'f');
constexpr FOURCC kStrn = MakeFourCC('s', 't', 'r', 'n');
constexpr FOURCC kIndx = MakeFourCC('i', 'n', 'd', 'x');
constexpr FOURCC kOdml = MakeFourCC('o', 'd', 'm', 'l');
constexpr FOURCC kDmlh = MakeFourCC('d', 'm', 'l', 'h');
constexpr FOURCC kMovi = MakeFourCC('m', 'o', 'v', 'i');
constexpr FOURCC kRec = MakeFourCC('r', 'e', 'c', ' ');
constexpr FOURCC kIdx1 = MakeFourCC('i', 'd', 'x', '1');
constexpr FOURCC kFmt = MakeFourCC('f', 'm', 't', ' ');
constexpr FOURCC kData = MakeFourCC('d', 'a', 't', 'a');

// '00dc', '01wb', 'ix00', '00ix', '00pc': the stream number in a chunk identifier.
// Returns -1 when the identifier names no stream.
int StreamOfChunk(FOURCC id);
// The two letters after (or before) the stream number: 'dc', 'db', 'wb', 'pc', 'ix'.
uint16_t ChunkKind(FOURCC id);
constexpr uint16_t TwoCC(char a, char b) {
  return static_cast<uint16_t>(static_cast<uint8_t>(a) | (static_cast<uint8_t>(b) << 8));
}
FOURCC StreamChunkId(int stream, char a, char b);  // '##ab'

}  // namespace platform::riff
