/*
 * Serves a parsed AVI or WAVE file through the AviFile and AviStream interfaces, leaving sample
 * data in the byte source until it is read. OpenReadFile runs ParseFile once and gives the model
 * to a file object; GetStream picks one stream model and wraps it with the same source. Streams
 * answer questions about length, keys and format from the model alone, while Read turns a position
 * into byte offsets and then goes to the source. The model does not change after parsing, so
 * streams can share it, and calls that would write return AVIERR_READONLY.
 */
#include "platform/avifile/avi_read_file.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace platform::riff {
namespace {

// Holds shared references to the source and the model, so a stream stays usable after the file
// object that made it is gone.
class ReadStream final : public AviStream {
 public:
  ReadStream(std::shared_ptr<const ByteSource> src, std::shared_ptr<const StreamModel> m)
      : src_(std::move(src)), m_(std::move(m)) {}

  HRESULT Info(AVISTREAMINFO& info) override {
    info = m_->info;
    return AVIERR_OK;
  }
  HRESULT SetFormat(int32_t, const void*, int32_t) override { return AVIERR_READONLY; }
  HRESULT Write(int32_t, int32_t, const void*, int32_t, uint32_t, int32_t*, int32_t*) override {
    return AVIERR_READONLY;
  }

  HRESULT ReadFormat(int32_t pos, void* format, int32_t* size) override {
    if (size == nullptr) return AVIERR_BADPARAM;
    const std::string f = FormatAt(*m_, pos);
    if (format == nullptr) {
      *size = static_cast<int32_t>(f.size());
      return AVIERR_OK;
    }
    if (*size < 0) return AVIERR_BADPARAM;
    // A short buffer gets a truncated format and still AVIERR_OK; *size then holds the bytes
    // copied. A caller that needs the whole block asks for its size first with a null format.
    const size_t n = std::min(f.size(), static_cast<size_t>(*size));
    std::memcpy(format, f.data(), n);
    *size = static_cast<int32_t>(n);
    return AVIERR_OK;
  }

  HRESULT Read(int32_t pos, int32_t samples, void* buf, int32_t size, int32_t* bytes,
               int32_t* samplesRead) override {
    int32_t b = 0, s = 0;
    const HRESULT r =
        m_->byteStream ? ReadBytes(pos, samples, buf, size, b, s) : ReadChunk(pos, buf, size, b, s);
    // Copied out on failure too: with AVIERR_BUFFERTOOSMALL the byte count tells the caller how
    // much room is needed.
    if (bytes) *bytes = b;
    if (samplesRead) *samplesRead = s;
    return r;
  }

  int32_t Start() override { return 0; }
  int32_t Length() override { return m_->length; }

  HRESULT SampleInfo(int32_t pos, AviSampleInfo& info) override {
    if (pos < 0 || pos >= m_->length) return AVIERR_BADPARAM;
    info = AviSampleInfo{};
    if (m_->byteStream) {
      info.bytes = m_->sampleSize;
      info.flags = AVIIF_KEYFRAME;
      return AVIERR_OK;
    }
    const SampleEntry& e = m_->chunks[static_cast<size_t>(pos)];
    info.bytes = e.size;
    info.flags = e.flags;
    info.empty = e.size == 0;
    return AVIERR_OK;
  }

  int32_t FindSample(int32_t pos, uint32_t flags) override {
    const int32_t len = m_->length;
    if (len <= 0) return -1;
    if (flags & FIND_FROM_START) {
      pos = 0;
      // The direction bits are replaced, so a search from the start runs forward even if FIND_PREV
      // was also given.
      flags = (flags & ~0x0Fu) | FIND_NEXT;
    }
    const bool prev = flags & FIND_PREV;
    // A start outside the stream is pulled in only when the search heads towards it: backward from
    // past the end, forward from before 0. The other two cases find nothing.
    if (prev && pos >= len) pos = len - 1;
    if (!prev && pos < 0) pos = 0;
    if (pos < 0 || pos >= len) return -1;
    const std::vector<int32_t>* list = nullptr;
    std::vector<int32_t> formats;
    if (flags & FIND_FORMAT) {
      // The initial format counts as a change at position 0. The binary searches below need the
      // palette change positions in ascending order.
      formats.push_back(0);
      for (const AviPaletteChange& c : m_->paletteChanges) formats.push_back(c.position);
      list = &formats;
    } else if (m_->byteStream || !(flags & (FIND_KEY | FIND_ANY))) {
      return pos;
    } else {
      list = (flags & FIND_KEY) ? &m_->keyPositions : &m_->nonEmptyPositions;
    }
    if (prev) {
      // Both searches accept pos itself. With key frames 0, 15 and 30, going back from 20 gives
      // 15, going forward gives 30, and from 15 either way gives 15.
      auto it = std::upper_bound(list->begin(), list->end(), pos);
      return it == list->begin() ? -1 : *(it - 1);
    }
    auto it = std::lower_bound(list->begin(), list->end(), pos);
    return it == list->end() ? -1 : *it;
  }

  std::vector<AviPaletteChange> PaletteChanges() override { return m_->paletteChanges; }

 private:
  HRESULT ReadChunk(int32_t pos, void* buf, int32_t size, int32_t& bytes, int32_t& samples) {
    if (pos < 0) return AVIERR_BADPARAM;
    if (pos >= m_->length) return AVIERR_OK;  // the end: nothing more to read
    const SampleEntry& e = m_->chunks[static_cast<size_t>(pos)];
    if (e.size > static_cast<uint32_t>(INT32_MAX)) return AVIERR_BADSIZE;
    bytes = static_cast<int32_t>(e.size);
    samples = 1;
    // A null buffer is a size query: the chunk's size and one sample are reported without reading.
    if (buf == nullptr) return AVIERR_OK;
    if (size < bytes) {
      samples = 0;
      return AVIERR_BUFFERTOOSMALL;
    }
    if (!src_->ReadAt(e.offset, buf, e.size)) {
      bytes = samples = 0;
      return AVIERR_FILEREAD;
    }
    return AVIERR_OK;
  }

  HRESULT ReadBytes(int32_t pos, int32_t samples, void* buf, int32_t size, int32_t& bytesOut,
                    int32_t& samplesOut) {
    if (pos < 0) return AVIERR_BADPARAM;
    if (pos >= m_->length) return AVIERR_OK;
    const uint64_t ss = m_->sampleSize;
    uint64_t n = static_cast<uint64_t>(m_->length - pos);
    if (samples > 0) n = std::min<uint64_t>(n, static_cast<uint64_t>(samples));
    // Keeps the byte total within int32_t. The division relies on a byte stream having a nonzero
    // sampleSize.
    n = std::min<uint64_t>(n, INT32_MAX / ss);
    if (buf != nullptr) {
      // Only whole samples are delivered: a 10-byte buffer with 4-byte samples takes 2. If not
      // even one fits, the size of one sample is reported.
      n = std::min<uint64_t>(n, static_cast<uint64_t>(std::max(size, 0)) / ss);
      if (n == 0) {
        bytesOut = static_cast<int32_t>(ss);
        return AVIERR_BUFFERTOOSMALL;
      }
    }
    uint64_t at = static_cast<uint64_t>(pos) * ss;
    const uint64_t total = n * ss;
    if (buf != nullptr) {
      auto* out = static_cast<uint8_t*>(buf);
      // Finds the last chunk starting at or before the byte, which also steps over empty chunks.
      // With chunks of 10 and 6 bytes, chunkStart is 0, 10, 16; sample 2 of 4 bytes starts at byte
      // 8, so k is 0, 2 bytes come from chunk 0 and the rest from chunk 1.
      size_t k =
          static_cast<size_t>(std::upper_bound(m_->chunkStart.begin(), m_->chunkStart.end(), at) -
                              m_->chunkStart.begin() - 1);
      for (uint64_t left = total; left > 0; ++k) {
        if (k >= m_->chunks.size()) return AVIERR_FILEREAD;
        const SampleEntry& e = m_->chunks[k];
        const uint64_t inChunk = at - m_->chunkStart[k];
        const uint64_t take = std::min<uint64_t>(left, e.size - inChunk);
        if (take > 0 && !src_->ReadAt(e.offset + inChunk, out, static_cast<size_t>(take)))
          return AVIERR_FILEREAD;
        out += take;
        at += take;
        left -= take;
      }
    }
    bytesOut = static_cast<int32_t>(total);
    samplesOut = static_cast<int32_t>(n);
    return AVIERR_OK;
  }

  std::shared_ptr<const ByteSource> src_;
  std::shared_ptr<const StreamModel> m_;
};

class ReadFile final : public AviFile {
 public:
  ReadFile(std::shared_ptr<const ByteSource> src, FileModel model)
      : src_(std::move(src)), model_(std::move(model)) {}

  HRESULT Info(AVIFILEINFO& info) override {
    info = model_.info;
    return AVIERR_OK;
  }
  HRESULT GetStream(PAVISTREAM* stream, FOURCC type, int32_t n) override {
    if (stream == nullptr) return AVIERR_BADPARAM;
    *stream = nullptr;
    for (const auto& s : model_.streams) {
      if (type != 0 && s->info.fccType != type) continue;
      // n counts only the streams that pass the type filter, so type audio with n 1 means the
      // second audio stream.
      if (n-- == 0) {
        *stream = new ReadStream(src_, s);
        return AVIERR_OK;
      }
    }
    return AVIERR_NODATA;
  }
  HRESULT CreateStream(PAVISTREAM* stream, const AVISTREAMINFO&) override {
    if (stream) *stream = nullptr;
    return AVIERR_READONLY;
  }

 private:
  std::shared_ptr<const ByteSource> src_;
  FileModel model_;
};

}  // namespace

HRESULT OpenReadFile(std::shared_ptr<const ByteSource> src, PAVIFILE* file) {
  *file = nullptr;
  FileModel model;
  const HRESULT r = ParseFile(*src, model);
  if (r != AVIERR_OK) return r;
  *file = new ReadFile(std::move(src), std::move(model));
  return AVIERR_OK;
}

}  // namespace platform::riff
