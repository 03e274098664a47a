// The structures and result codes of the AVI file services, laid out as they are on disk.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform {

using FOURCC = uint32_t;

constexpr FOURCC MakeFourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

constexpr FOURCC streamtypeVIDEO = MakeFourCC('v', 'i', 'd', 's');
constexpr FOURCC streamtypeAUDIO = MakeFourCC('a', 'u', 'd', 's');

#pragma pack(push, 1)

struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;  // positive: bottom-up rows
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_ALPHABITFIELDS = 6;  // four masks (alpha last) after a 40-byte header

struct WAVEFORMATEX {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};
static_assert(sizeof(WAVEFORMATEX) == 18);

struct PALETTEENTRY {
  uint8_t peRed;
  uint8_t peGreen;
  uint8_t peBlue;
  uint8_t peFlags;
};
static_assert(sizeof(PALETTEENTRY) == 4);

// Head of a palette-change chunk; bNumEntries PALETTEENTRY follow (0 stands for 256).
struct AVIPALCHANGE {
  uint8_t bFirstEntry;
  uint8_t bNumEntries;
  uint16_t wFlags;
};
static_assert(sizeof(AVIPALCHANGE) == 4);

struct RECT {
  int32_t left, top, right, bottom;
};

#pragma pack(pop)

// Stream information; the name is held in the narrow form (UTF-8) here.
struct AVISTREAMINFO {
  FOURCC fccType = 0;
  FOURCC fccHandler = 0;
  uint32_t dwFlags = 0;
  uint32_t dwCaps = 0;
  uint16_t wPriority = 0;
  uint16_t wLanguage = 0;
  uint32_t dwScale = 0;
  uint32_t dwRate = 0;
  uint32_t dwStart = 0;
  uint32_t dwLength = 0;
  uint32_t dwInitialFrames = 0;
  uint32_t dwSuggestedBufferSize = 0;
  uint32_t dwQuality = 0;
  uint32_t dwSampleSize = 0;
  RECT rcFrame{};
  uint32_t dwEditCount = 0;
  uint32_t dwFormatChangeCount = 0;
  char szName[64] = {};
};

struct AVIFILEINFO {
  uint32_t dwMaxBytesPerSec = 0;
  uint32_t dwFlags = 0;
  uint32_t dwCaps = 0;
  uint32_t dwStreams = 0;
  uint32_t dwSuggestedBufferSize = 0;
  uint32_t dwWidth = 0;
  uint32_t dwHeight = 0;
  uint32_t dwScale = 0;
  uint32_t dwRate = 0;
  uint32_t dwLength = 0;
  uint32_t dwEditCount = 0;
  char szFileType[64] = {};
};

struct AVICOMPRESSOPTIONS {
  FOURCC fccType = 0;
  FOURCC fccHandler = 0;
  uint32_t dwKeyFrameEvery = 0;
  uint32_t dwQuality = 0;
  uint32_t dwBytesPerSecond = 0;
  uint32_t dwFlags = 0;
  void* lpFormat = nullptr;
  uint32_t cbFormat = 0;
  void* lpParms = nullptr;
  uint32_t cbParms = 0;
  uint32_t dwInterleaveEvery = 0;
};

// AVICOMPRESSOPTIONS.dwFlags
constexpr uint32_t AVICOMPRESSF_INTERLEAVE = 0x00000001;
constexpr uint32_t AVICOMPRESSF_DATARATE = 0x00000002;
constexpr uint32_t AVICOMPRESSF_KEYFRAMES = 0x00000004;
constexpr uint32_t AVICOMPRESSF_VALID = 0x00000008;

// Sample flags.
constexpr uint32_t AVIIF_LIST = 0x00000001;
constexpr uint32_t AVIIF_KEYFRAME = 0x00000010;
constexpr uint32_t AVIIF_NOTIME = 0x00000100;

// AVISTREAMINFO.dwFlags
constexpr uint32_t AVISTREAMINFO_DISABLED = 0x00000001;
constexpr uint32_t AVISTREAMINFO_FORMATCHANGES = 0x00010000;

// Open modes.
constexpr uint32_t OF_READ = 0x0000;
constexpr uint32_t OF_WRITE = 0x0001;
constexpr uint32_t OF_CREATE = 0x1000;

// Results: 0 is success, anything else one of these.
using HRESULT = int32_t;
constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT MakeAviErr(uint32_t code) {
  return static_cast<HRESULT>(0x80044000u | code);
}
constexpr HRESULT AVIERR_UNSUPPORTED = MakeAviErr(0x065);
constexpr HRESULT AVIERR_BADFORMAT = MakeAviErr(0x066);
constexpr HRESULT AVIERR_MEMORY = MakeAviErr(0x067);
constexpr HRESULT AVIERR_INTERNAL = MakeAviErr(0x068);
constexpr HRESULT AVIERR_BADFLAGS = MakeAviErr(0x069);
constexpr HRESULT AVIERR_BADPARAM = MakeAviErr(0x06A);
constexpr HRESULT AVIERR_BADSIZE = MakeAviErr(0x06B);
constexpr HRESULT AVIERR_BADHANDLE = MakeAviErr(0x06C);
constexpr HRESULT AVIERR_FILEREAD = MakeAviErr(0x06D);
constexpr HRESULT AVIERR_FILEWRITE = MakeAviErr(0x06E);
constexpr HRESULT AVIERR_FILEOPEN = MakeAviErr(0x06F);
constexpr HRESULT AVIERR_COMPRESSOR = MakeAviErr(0x070);
constexpr HRESULT AVIERR_NOCOMPRESSOR = MakeAviErr(0x071);
constexpr HRESULT AVIERR_READONLY = MakeAviErr(0x072);
constexpr HRESULT AVIERR_NODATA = MakeAviErr(0x073);
constexpr HRESULT AVIERR_BUFFERTOOSMALL = MakeAviErr(0x074);
constexpr HRESULT AVIERR_CANTCOMPRESS = MakeAviErr(0x075);
constexpr HRESULT AVIERR_USERABORT = MakeAviErr(0x0B6);
constexpr HRESULT AVIERR_ERROR = MakeAviErr(0x0B7);

// The four characters of a text (padded with spaces), as the multimedia I/O services make them.
inline FOURCC mmioStringToFOURCC(std::string_view text) {
  char c[4] = {' ', ' ', ' ', ' '};
  for (size_t i = 0; i < 4 && i < text.size() && text[i] != '\0'; ++i) c[i] = text[i];
  return MakeFourCC(c[0], c[1], c[2], c[3]);
}

// The bit counts of a DIB's pixels.
constexpr bool IsDibBitCount(uint32_t bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Bytes per row of a DIB: whole 32-bit words.
constexpr uint64_t DibRowBytes(uint64_t width, uint64_t bitCount) {
  return (width * bitCount + 31) / 32 * 4;
}

// Limits that guard every size read from a file before anything is allocated.
constexpr int32_t kMaxPictureDimension = 32768;
constexpr uint64_t kMaxPixelBlockBytes = 1ull << 30;
constexpr int kMaxAviStreams = 100;                // stream numbers have two decimal digits
constexpr uint32_t kMaxAviFormatBytes = 1u << 20;  // a stream format block
constexpr size_t kMaxAviIndexEntries = 1u << 24;   // samples of one stream

}  // namespace platform
