// The header list of a finished AVI: main header, one stream list per stream and, for OpenDML
// files, the super indexes and the extended header.
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/avifile/riff_writer.h"

namespace platform::riff {
namespace {

class Bytes {
 public:
  void Put(const void* p, size_t n) { s_.append(static_cast<const char*>(p), n); }
  void Put32(uint32_t v) { Put(&v, 4); }
  size_t Open(FOURCC id, FOURCC listType = 0) {  // starts a chunk; its size is set by Close
    Put32(id);
    const size_t at = s_.size();
    Put32(0);
    if (listType != 0) Put32(listType);
    return at;
  }
  void Close(size_t at) {
    const uint32_t size = static_cast<uint32_t>(s_.size() - at - 4);
    std::memcpy(s_.data() + at, &size, 4);
    if (size & 1) s_.push_back('\0');
  }
  std::string Take() { return std::move(s_); }

 private:
  std::string s_;
};

int16_t Short(int32_t v) {
  return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}
uint32_t Clamp32(uint64_t v) {
  return static_cast<uint32_t>(std::min<uint64_t>(v, UINT32_MAX));
}

}  // namespace

std::string AviWriter::BuildHeaders(bool openDml) const {
  const Stream* video = nullptr;
  uint64_t bytesPerSecond = 0;
  uint32_t biggest = 0;
  for (const Stream& s : streams_) {
    if (s.video && video == nullptr) video = &s;
    biggest = std::max(biggest, s.maxChunk);
    if (s.info.dwScale == 0) continue;
    const uint64_t perSample = s.byteStream ? s.sampleSize : uint64_t{s.maxChunk} + 8;
    bytesPerSecond += perSample * s.info.dwRate / s.info.dwScale;
  }

  Bytes b;
  const size_t riff = b.Open(kRIFF, kAVI);
  const size_t hdrl = b.Open(kLIST, kHdrl);
  MainHeader avih{};
  if (video != nullptr && video->info.dwRate != 0) {
    avih.dwMicroSecPerFrame = Clamp32(uint64_t{1000000} * video->info.dwScale / video->info.dwRate);
  }
  avih.dwMaxBytesPerSec = Clamp32(bytesPerSecond);
  avih.dwFlags = (hasIdx1_ ? AVIF_HASINDEX : 0) | (openDml ? AVIF_TRUSTCKTYPE : 0);
  avih.dwTotalFrames = video ? Clamp32(static_cast<uint64_t>(video->firstPartLength)) : 0;
  avih.dwStreams = static_cast<uint32_t>(streams_.size());
  avih.dwSuggestedBufferSize = Clamp32(uint64_t{biggest} + 8);
  if (video != nullptr) {
    const RECT& r = video->info.rcFrame;
    avih.dwWidth = static_cast<uint32_t>(std::max(0, r.right - r.left));
    avih.dwHeight = static_cast<uint32_t>(std::max(0, r.bottom - r.top));
    if ((avih.dwWidth == 0 || avih.dwHeight == 0) &&
        video->format.size() >= sizeof(BITMAPINFOHEADER)) {
      BITMAPINFOHEADER bi;
      std::memcpy(&bi, video->format.data(), sizeof(bi));
      avih.dwWidth = static_cast<uint32_t>(std::max(0, bi.biWidth));
      avih.dwHeight = bi.biHeight < 0 ? 0u - static_cast<uint32_t>(bi.biHeight)
                                      : static_cast<uint32_t>(bi.biHeight);
    }
  }
  const size_t avihAt = b.Open(kAvih);
  b.Put(&avih, sizeof(avih));
  b.Close(avihAt);

  for (size_t k = 0; k < streams_.size(); ++k) {
    const Stream& s = streams_[k];
    const size_t strl = b.Open(kLIST, kStrl);
    StreamHeader h{};
    h.fccType = s.info.fccType;
    h.fccHandler = s.info.fccHandler;
    h.dwFlags = s.info.dwFlags | (s.formatChanges ? AVISTREAMINFO_FORMATCHANGES : 0);
    h.wPriority = s.info.wPriority;
    h.wLanguage = s.info.wLanguage;
    h.dwInitialFrames = s.info.dwInitialFrames;
    h.dwScale = s.info.dwScale;
    h.dwRate = s.info.dwRate;
    h.dwStart = s.info.dwStart;
    h.dwLength = Clamp32(static_cast<uint64_t>(s.length));
    h.dwSuggestedBufferSize = std::max(s.info.dwSuggestedBufferSize, s.maxChunk);
    h.dwQuality = s.info.dwQuality;
    h.dwSampleSize = s.info.dwSampleSize;
    h.rcFrame[0] = Short(s.info.rcFrame.left);
    h.rcFrame[1] = Short(s.info.rcFrame.top);
    h.rcFrame[2] = Short(s.info.rcFrame.right);
    h.rcFrame[3] = Short(s.info.rcFrame.bottom);
    const size_t strh = b.Open(kStrh);
    b.Put(&h, sizeof(h));
    b.Close(strh);

    const size_t strf = b.Open(kStrf);
    b.Put(s.format.data(), s.format.size());
    b.Close(strf);

    const size_t name = strnlen(s.info.szName, sizeof(s.info.szName));
    if (name > 0) {
      const size_t strn = b.Open(kStrn);
      b.Put(s.info.szName, name);
      b.Put("", 1);
      b.Close(strn);
    }
    if (openDml) {
      const size_t indx = b.Open(kIndx);
      SuperIndexHeader sh{4,
                          0,
                          AVI_INDEX_OF_INDEXES,
                          static_cast<uint32_t>(s.super.size()),
                          DataId(static_cast<int>(k)),
                          {0, 0, 0}};
      b.Put(&sh, sizeof(sh));
      b.Put(s.super.data(), s.super.size() * sizeof(SuperIndexEntry));
      const SuperIndexEntry unused{0, 0, 0};
      for (size_t e = s.super.size(); e < kSuperIndexEntries; ++e) b.Put(&unused, sizeof(unused));
      b.Close(indx);
    }
    b.Close(strl);
  }
  if (openDml) {
    const size_t odml = b.Open(kLIST, kOdml);
    const size_t dmlh = b.Open(kDmlh);
    b.Put32(video ? Clamp32(static_cast<uint64_t>(video->length)) : 0);  // total frames
    const uint8_t reserved[kDmlhBytes - 4] = {};
    b.Put(reserved, sizeof(reserved));
    b.Close(dmlh);
    b.Close(odml);
  }
  b.Close(hdrl);
  std::string out = b.Take();
  // The first RIFF runs to the end of the first part, past the room this header fills.
  const uint32_t riffSize = Clamp32(firstPartEnd_ - 8);
  std::memcpy(out.data() + riff, &riffSize, 4);
  return out;
}

}  // namespace platform::riff
