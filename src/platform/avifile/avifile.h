// AVI file services: RIFF AVI files (AVI 1.0 and OpenDML) written and read through
// reference-counted file and stream objects, and RIFF WAVE files read as a file with one audio
// stream.
//
// Every operation returns AVIERR_OK (0) or one of the AVIERR codes of avi_types.h.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/avi_types.h"

namespace platform {

class AviStream;
class AviFile;
using PAVIFILE = AviFile*;
using PAVISTREAM = AviStream*;

// What one sample of a stream is (AviStream::SampleInfo).
struct AviSampleInfo {
  int64_t bytes = 0;   // size of the sample's chunk; 0 for an empty frame
  uint32_t flags = 0;  // AVIIF_KEYFRAME when it is a key frame
  bool empty = false;  // an empty frame: players keep showing the previous picture
};

// A palette change recorded in the stream: from `position` on, colours firstEntry ..
// firstEntry + entries.size() - 1 of the format's colour table are replaced.
struct AviPaletteChange {
  int32_t position = 0;
  uint8_t firstEntry = 0;
  std::vector<RGBQUAD> entries;
};

// Search flags of AviStream::FindSample.
constexpr uint32_t FIND_NEXT = 0x0001;        // at or after the position
constexpr uint32_t FIND_PREV = 0x0004;        // at or before the position
constexpr uint32_t FIND_FROM_START = 0x0008;  // the first one from the stream's start
constexpr uint32_t FIND_KEY = 0x0010;         // a key frame
constexpr uint32_t FIND_ANY = 0x0020;         // a sample that is not empty
constexpr uint32_t FIND_FORMAT = 0x0040;      // a format (palette) change, or position 0

template <typename T>
class AviRef;

// Intrusive reference count shared by files and streams: created with one reference, which the
// creator hands to an AviRef. Only AviRef takes and drops references.
class AviRefCounted {
 public:
  AviRefCounted() = default;
  AviRefCounted(const AviRefCounted&) = delete;
  AviRefCounted& operator=(const AviRefCounted&) = delete;

 protected:
  virtual ~AviRefCounted() = default;

 private:
  template <typename T>
  friend class AviRef;
  void AddRef() { ++refs_; }
  void Release() {
    if (--refs_ == 0) delete this;
  }
  std::atomic<uint32_t> refs_{1};
};

// One stream of an AVI file. A compressing stream implements this over a plain one.
class AviStream : public AviRefCounted {
 public:
  virtual HRESULT Info(AVISTREAMINFO& info) = 0;
  // At position 0: the stream's format. Later: a format change; only a change of the colour
  // table is supported (recorded as a palette change), anything else is AVIERR_UNSUPPORTED.
  virtual HRESULT SetFormat(int32_t pos, const void* format, int32_t size) = 0;
  // The format in effect at pos (palette changes up to pos applied). With format == nullptr only
  // *size is set to the size needed; otherwise *size is the buffer's size on entry and the bytes
  // copied on return (a short buffer gets the first *size bytes).
  virtual HRESULT ReadFormat(int32_t pos, void* format, int32_t* size) = 0;
  // Writes `samples` samples at pos (pos -1: at the end). Video: one frame per call; audio: a
  // whole number of blocks. Positions skipped before pos become empty frames.
  virtual HRESULT Write(int32_t pos, int32_t samples, const void* buf, int32_t size, uint32_t flags,
                        int32_t* samplesWritten, int32_t* bytesWritten) = 0;
  // Reads up to `samples` samples from pos into buf (samples <= 0: as many as fit). With
  // buf == nullptr, *bytes and *samplesRead tell what a read would deliver. Video reads one
  // frame (chunk) per call; an empty frame reads as 0 bytes and 1 sample. At the end a read
  // delivers 0 samples. AVIERR_BUFFERTOOSMALL when not even one sample fits.
  virtual HRESULT Read(int32_t pos, int32_t samples, void* buf, int32_t size, int32_t* bytes,
                       int32_t* samplesRead) = 0;
  // Positions count from the stream's first sample, so Start() is 0 (the header's delay stays
  // in AVISTREAMINFO::dwStart). Length() and dwLength of a stream read from a file are what
  // its index (or its chunks) hold, whatever its header claims.
  virtual int32_t Start() = 0;
  virtual int32_t Length() = 0;

  // Size and flags of the sample at pos; AVIERR_BADPARAM outside the stream.
  virtual HRESULT SampleInfo(int32_t pos, AviSampleInfo& info) {
    (void)pos;
    (void)info;
    return AVIERR_UNSUPPORTED;
  }
  // The nearest position matching flags (FIND_* above), or -1 when there is none.
  virtual int32_t FindSample(int32_t pos, uint32_t flags);
  // Every palette change of the stream, in position order.
  virtual std::vector<AviPaletteChange> PaletteChanges() { return {}; }
  // Why the last call that failed did, in the words of the library that refused it (a codec's,
  // one line each); empty when there is nothing to add to the result code.
  virtual std::string LastError() const { return {}; }
};

// An AVI (or WAVE) file.
class AviFile : public AviRefCounted {
 public:
  virtual HRESULT Info(AVIFILEINFO& info) = 0;
  // The n-th stream of a type (0: of any type); AVIERR_NODATA when there is none. The stream
  // comes with a reference for the caller's AviStreamRef.
  virtual HRESULT GetStream(PAVISTREAM* stream, FOURCC type, int32_t n) = 0;
  // A new stream with exactly the header values given; files opened for writing only.
  virtual HRESULT CreateStream(PAVISTREAM* stream, const AVISTREAMINFO& info) = 0;
  // A file opened for writing is finished now rather than when its last owner goes:
  // AVIERR_FILEWRITE when not all of it reached the disk (it then ends with what fitted).
  // Writes after it fail. Files opened for reading: AVIERR_OK.
  virtual HRESULT Finish() { return AVIERR_OK; }
};

// The owner of a file or stream reference: a copy shares the object and the last owner to go
// releases it. A file being written is finished on disk when its file owners and the owners of
// all its streams are gone.
template <typename T>
class AviRef {
 public:
  AviRef() = default;
  AviRef(std::nullptr_t) {}  // an empty owner, as a null pointer converts
  // Takes over a reference the caller holds (as an open or create call hands it out).
  explicit AviRef(T* adopted) : p_(adopted) {}
  // A reference of its own to an object somebody else owns.
  static AviRef Share(T* borrowed) {
    if (borrowed) borrowed->AddRef();
    return AviRef(borrowed);
  }
  AviRef(const AviRef& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  AviRef(AviRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  AviRef& operator=(AviRef other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~AviRef() { reset(); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const AviRef& a, std::nullptr_t) { return a.p_ == nullptr; }
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  // The slot an open or create call writes its new reference to; what was held is released.
  T** put() {
    reset();
    return &p_;
  }
  // Gives the reference up unreleased, to hand it out through an out parameter.
  [[nodiscard]] T* detach() { return std::exchange(p_, nullptr); }

 private:
  T* p_ = nullptr;
};
using AviFileRef = AviRef<AviFile>;
using AviStreamRef = AviRef<AviStream>;

// Services start and end (they keep no global state; every call is valid in between).
void AVIFileInit();
void AVIFileExit();

// mode OF_READ (0) opens an existing AVI or WAVE file; OF_WRITE | OF_CREATE (0x1001) creates
// or replaces an AVI, finished on disk when the file and all its streams are released. When the
// file cannot be created, errno tells why.
HRESULT AVIFileOpen(PAVIFILE* file, const std::string& name, uint32_t mode);
// Reads a file held in memory (for parsers fed with bytes).
HRESULT AVIFileOpenMemory(PAVIFILE* file, std::string bytes);
HRESULT AVIFileInfo(PAVIFILE file, AVIFILEINFO* info);
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, FOURCC type, int32_t n);
HRESULT AVIFileCreateStream(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFO* info);

HRESULT AVIStreamInfo(PAVISTREAM stream, AVISTREAMINFO* info);
HRESULT AVIStreamSetFormat(PAVISTREAM stream, int32_t pos, const void* format, int32_t size);
HRESULT AVIStreamReadFormat(PAVISTREAM stream, int32_t pos, void* format, int32_t* size);
// The whole format in effect at pos; false when there is none, or one past kMaxPixelBlockBytes.
bool ReadWholeFormat(PAVISTREAM stream, int32_t pos, std::vector<uint8_t>* format);
HRESULT AVIStreamWrite(PAVISTREAM stream, int32_t pos, int32_t samples, const void* buf,
                       int32_t size, uint32_t flags, int32_t* samplesWritten,
                       int32_t* bytesWritten);
HRESULT AVIStreamRead(PAVISTREAM stream, int32_t pos, int32_t samples, void* buf, int32_t size,
                      int32_t* bytes, int32_t* samplesRead);
int32_t AVIStreamStart(PAVISTREAM stream);
int32_t AVIStreamLength(PAVISTREAM stream);
int32_t AVIStreamFindSample(PAVISTREAM stream, int32_t pos, uint32_t flags);
bool AVIStreamIsKeyFrame(PAVISTREAM stream, int32_t pos);

}  // namespace platform
