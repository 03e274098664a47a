// An AVI or WAVE file in memory: every stream's format and samples, every video frame through the
// frame getter.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/avifile/avifile.h"
#include "platform/avifile/frame_getter.h"

using namespace platform;

namespace {
constexpr int32_t kMaxFrames = 512;  // keeps one input's time bounded
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AviFileRef file;
  if (AVIFileOpenMemory(file.put(), std::string(reinterpret_cast<const char*>(data), size)) !=
      AVIERR_OK)
    return 0;
  AVIFILEINFO fi;
  AVIFileInfo(file.get(), &fi);
  // At most eight streams are tried, and the first index that gives no stream ends the walk.
  for (int32_t n = 0; n < 8; ++n) {
    AviStreamRef owner;
    if (AVIFileGetStream(file.get(), owner.put(), 0, n) != AVIERR_OK) break;
    PAVISTREAM s = owner.get();
    AVISTREAMINFO si;
    AVIStreamInfo(s, &si);
    int32_t fsize = 0;
    // The first call passes no buffer and only learns the size. The format is fetched when that
    // size is above zero and below 1 MiB, so a huge claimed size never becomes an allocation.
    if (AVIStreamReadFormat(s, AVIStreamStart(s), nullptr, &fsize) == AVIERR_OK && fsize > 0 &&
        fsize < (1 << 20)) {
      std::vector<uint8_t> format(static_cast<size_t>(fsize));
      AVIStreamReadFormat(s, AVIStreamStart(s), format.data(), &fsize);
    }
    std::vector<uint8_t> buffer(1 << 16);
    // A stream that starts at 10 and claims 1000 samples is read from 10 up to 522.
    const int32_t start = AVIStreamStart(s), end = start + std::min(AVIStreamLength(s), kMaxFrames);
    for (int32_t pos = start; pos < end;) {
      int32_t bytes = 0, samples = 0;
      HRESULT r = AVIStreamRead(s, pos, 4096, buffer.data(), static_cast<int32_t>(buffer.size()),
                                &bytes, &samples);
      // Without the check on samples, a successful read of nothing would leave pos where it is and
      // the loop would never end.
      if (r != AVIERR_OK || samples <= 0) break;
      if (bytes < 0 || bytes > static_cast<int32_t>(buffer.size())) __builtin_trap();
      pos += samples;
    }
    if (si.fccType == streamtypeVIDEO) {
      if (std::unique_ptr<GetFrame> g = AVIStreamGetFrameOpen(s, nullptr)) {
        // Every position is asked for, even those after a read that broke off above.
        for (int32_t pos = start; pos < end; ++pos) AVIStreamGetFrame(g.get(), pos);
      }
    }
  }
  return 0;
}
