#include "platform/avifile/avifile.h"

#include <cerrno>
#include <memory>
#include <new>

#include "platform/avifile/avi_read_file.h"
#include "platform/avifile/riff_writer.h"

namespace platform {
namespace {

using riff::AviWriter;

// A handle on one stream of the writer that holds no stream state of its own, so several handles
// with the same index see the same length and format.
class WriteStream final : public AviStream {
 public:
  WriteStream(std::shared_ptr<AviWriter> w, int index) : w_(std::move(w)), index_(index) {}

  HRESULT Info(AVISTREAMINFO& info) override {
    w_->Info(index_, info);
    return AVIERR_OK;
  }
  HRESULT SetFormat(int32_t pos, const void* format, int32_t size) override {
    return Guard([&] { return w_->SetFormat(index_, pos, format, size); });
  }
  // The position is ignored: the result is the newest format, with the palette changes made so
  // far.
  HRESULT ReadFormat(int32_t, void* format, int32_t* size) override {
    if (size == nullptr) return AVIERR_BADPARAM;
    const std::string& f = w_->Format(index_);
    if (format == nullptr) {
      *size = static_cast<int32_t>(f.size());
      return AVIERR_OK;
    }
    // A negative buffer size counts as 0, which copies nothing and returns a size of 0.
    const size_t n = std::min(f.size(), static_cast<size_t>(std::max(*size, 0)));
    std::memcpy(format, f.data(), n);
    *size = static_cast<int32_t>(n);
    return AVIERR_OK;
  }
  HRESULT Write(int32_t pos, int32_t samples, const void* buf, int32_t size, uint32_t flags,
                int32_t* samplesWritten, int32_t* bytesWritten) override {
    return Guard([&] {
      return w_->Write(index_, pos, samples, buf, size, flags, samplesWritten, bytesWritten);
    });
  }
  HRESULT Read(int32_t, int32_t, void*, int32_t, int32_t* bytes, int32_t* samples) override {
    if (bytes) *bytes = 0;
    if (samples) *samples = 0;
    return AVIERR_UNSUPPORTED;  // a file being written is read after it is finished
  }
  int32_t Start() override { return 0; }
  int32_t Length() override { return w_->Length(index_); }

 private:
  // Turns running out of memory inside the writer into a result code, so that the exception does
  // not reach the caller of SetFormat or Write.
  template <typename F>
  static HRESULT Guard(F f) {
    try {
      return f();
    } catch (const std::bad_alloc&) {
      return AVIERR_MEMORY;
    }
  }
  // Keeps the writer alive after the WriteFile is released, so writing can go on through the
  // stream alone.
  std::shared_ptr<AviWriter> w_;
  int index_;
};

class WriteFile final : public AviFile {
 public:
  explicit WriteFile(std::shared_ptr<AviWriter> w) : w_(std::move(w)) {}
  HRESULT Info(AVIFILEINFO& info) override {
    w_->FileInfo(info);
    return AVIERR_OK;
  }
  HRESULT GetStream(PAVISTREAM* stream, FOURCC type, int32_t n) override {
    if (stream == nullptr) return AVIERR_BADPARAM;
    *stream = nullptr;
    for (int k = 0; k < w_->StreamCount(); ++k) {
      AVISTREAMINFO info;
      w_->Info(k, info);
      if (type != 0 && info.fccType != type) continue;
      // Only streams of the wanted type count down n: asking for audio with n = 1 skips the first
      // audio stream and returns the second. A type of 0 matches all streams.
      if (n-- == 0) {
        *stream = new WriteStream(w_, k);
        return AVIERR_OK;
      }
    }
    return AVIERR_NODATA;
  }
  HRESULT CreateStream(PAVISTREAM* stream, const AVISTREAMINFO& info) override {
    if (stream == nullptr) return AVIERR_BADPARAM;
    *stream = nullptr;
    // The new stream has no format yet; the caller sets it with SetFormat on the returned handle.
    int index = -1;
    const HRESULT r = w_->AddStream(info, &index);
    if (r != AVIERR_OK) return r;
    *stream = new WriteStream(w_, index);
    return AVIERR_OK;
  }
  HRESULT Finish() override { return w_->Close(); }

 private:
  std::shared_ptr<AviWriter> w_;
};

}  // namespace

// Walks one sample at a time in the chosen direction and asks SampleInfo about each, so a search
// may visit the whole stream. Format searches use the list of palette changes instead.
int32_t AviStream::FindSample(int32_t pos, uint32_t flags) {
  const int32_t len = Length();
  if (len <= 0) return -1;
  if (flags & FIND_FROM_START) {
    pos = 0;
    // Clears the direction bits and searches forward from 0: flags 0x18 become 0x11, a search for
    // the next key frame.
    flags = (flags & ~0x0Fu) | FIND_NEXT;
  }
  const bool prev = flags & FIND_PREV;
  const int32_t step = prev ? -1 : 1;
  // A backward search from past the end starts at the last sample, and a forward one from before
  // the start begins at 0. In the other direction such positions find no sample.
  if (prev && pos >= len) pos = len - 1;
  if (!prev && pos < 0) pos = 0;
  if (flags & FIND_FORMAT) {
    // Position 0 counts as a format change although no palette change is recorded there. It is
    // therefore the fallback going backward, and the answer going forward from 0.
    int32_t best = prev ? (pos >= 0 ? 0 : -1) : (pos == 0 ? 0 : -1);
    for (const AviPaletteChange& c : PaletteChanges()) {
      // Relies on the list being in position order: backward keeps the last match, forward stops
      // at the first. With changes at 10 and 30, a search from 25 gives 10 backward and 30
      // forward.
      if (prev ? c.position <= pos : c.position >= pos) {
        if (prev || best < 0) best = c.position;
        if (!prev) break;
      }
    }
    return best;
  }
  for (; pos >= 0 && pos < len; pos += step) {
    AviSampleInfo s;
    // A stream that cannot describe its samples, such as a WriteStream, cannot answer a search for
    // key or non-empty frames. Without those flags the position itself is the answer.
    if (SampleInfo(pos, s) != AVIERR_OK) return (flags & (FIND_KEY | FIND_ANY)) ? -1 : pos;
    // When both flags are set, the same sample must pass both tests.
    if ((flags & FIND_KEY) && !(s.flags & AVIIF_KEYFRAME)) continue;
    if ((flags & FIND_ANY) && s.empty) continue;
    return pos;
  }
  return -1;
}

void AVIFileInit() {}
void AVIFileExit() {}

HRESULT AVIFileOpen(PAVIFILE* file, const std::string& name, uint32_t mode) {
  if (file == nullptr) return AVIERR_BADPARAM;
  *file = nullptr;
  try {
    if (mode & OF_CREATE) {
      auto w = std::make_shared<AviWriter>();
      const HRESULT r = w->Create(name);
      if (r != AVIERR_OK) {
        const int error = errno;
        w.reset();
        errno = error;  // what open said, past the writer's end
        return r;
      }
      *file = new WriteFile(std::move(w));
      return AVIERR_OK;
    }
    if (mode & (OF_WRITE | 0x0002)) return AVIERR_UNSUPPORTED;  // editing in place
    std::shared_ptr<const riff::ByteSource> src = riff::OpenFileSource(name);
    if (!src) return AVIERR_FILEOPEN;
    return riff::OpenReadFile(std::move(src), file);
  } catch (const std::bad_alloc&) {
    return AVIERR_MEMORY;
  }
}

HRESULT AVIFileOpenMemory(PAVIFILE* file, std::string bytes) {
  if (file == nullptr) return AVIERR_BADPARAM;
  *file = nullptr;
  try {
    return riff::OpenReadFile(riff::MakeMemorySource(std::move(bytes)), file);
  } catch (const std::bad_alloc&) {
    return AVIERR_MEMORY;
  }
}

HRESULT AVIFileInfo(PAVIFILE file, AVIFILEINFO* info) {
  if (file == nullptr) return AVIERR_BADHANDLE;
  if (info == nullptr) return AVIERR_BADPARAM;
  return file->Info(*info);
}

// A null stream slot is left for the file object to check, as WriteFile does with AVIERR_BADPARAM.
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, FOURCC type, int32_t n) {
  if (file == nullptr) return AVIERR_BADHANDLE;
  return file->GetStream(stream, type, n);
}

HRESULT AVIFileCreateStream(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFO* info) {
  if (file == nullptr) return AVIERR_BADHANDLE;
  if (info == nullptr) return AVIERR_BADPARAM;
  return file->CreateStream(stream, *info);
}

HRESULT AVIStreamInfo(PAVISTREAM stream, AVISTREAMINFO* info) {
  if (stream == nullptr) return AVIERR_BADHANDLE;
  if (info == nullptr) return AVIERR_BADPARAM;
  return stream->Info(*info);
}

HRESULT AVIStreamSetFormat(PAVISTREAM stream, int32_t pos, const void* format, int32_t size) {
  if (stream == nullptr) return AVIERR_BADHANDLE;
  return stream->SetFormat(pos, format, size);
}

HRESULT AVIStreamReadFormat(PAVISTREAM stream, int32_t pos, void* format, int32_t* size) {
  if (stream == nullptr) return AVIERR_BADHANDLE;
  return stream->ReadFormat(pos, format, size);
}

HRESULT AVIStreamWrite(PAVISTREAM stream, int32_t pos, int32_t samples, const void* buf,
                       int32_t size, uint32_t flags, int32_t* samplesWritten,
                       int32_t* bytesWritten) {
  if (stream == nullptr) return AVIERR_BADHANDLE;
  return stream->Write(pos, samples, buf, size, flags, samplesWritten, bytesWritten);
}

HRESULT AVIStreamRead(PAVISTREAM stream, int32_t pos, int32_t samples, void* buf, int32_t size,
                      int32_t* bytes, int32_t* samplesRead) {
  if (stream == nullptr) return AVIERR_BADHANDLE;
  return stream->Read(pos, samples, buf, size, bytes, samplesRead);
}

// Asks for the size first, then reads into a buffer of that size. The limit is checked before
// anything is allocated, and the final resize keeps only the bytes that the second call reported.
bool ReadWholeFormat(PAVISTREAM stream, int32_t pos, std::vector<uint8_t>* format) {
  int32_t size = 0;
  if (!stream || stream->ReadFormat(pos, nullptr, &size) != AVIERR_OK || size <= 0 ||
      static_cast<uint64_t>(size) > kMaxPixelBlockBytes)
    return false;
  format->assign(static_cast<size_t>(size), 0);
  if (stream->ReadFormat(pos, format->data(), &size) != AVIERR_OK || size <= 0) return false;
  format->resize(static_cast<size_t>(size));
  return true;
}

// These calls have no result code, so a null handle shows as -1, which no valid start or length
// uses.
int32_t AVIStreamStart(PAVISTREAM stream) {
  return stream ? stream->Start() : -1;
}
int32_t AVIStreamLength(PAVISTREAM stream) {
  return stream ? stream->Length() : -1;
}
int32_t AVIStreamFindSample(PAVISTREAM stream, int32_t pos, uint32_t flags) {
  return stream ? stream->FindSample(pos, flags) : -1;
}
// Also false for a null handle and wherever SampleInfo fails, so false does not prove that a
// sample exists at pos.
bool AVIStreamIsKeyFrame(PAVISTREAM stream, int32_t pos) {
  AviSampleInfo s;
  return stream && stream->SampleInfo(pos, s) == AVIERR_OK && (s.flags & AVIIF_KEYFRAME);
}
}  // namespace platform
