#include "platform/avifile/save.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "platform/avifile/compressed_stream.h"
#include "platform/avifile/frame_getter.h"
#include "platform/base/cores.h"
#include "platform/vcm/compressors.h"
#include "platform/vcm/dib_format.h"
#include "platform/vcm/encoder_pool.h"

namespace platform {

namespace {

// Audio and other sample streams move in chunks of about this many bytes.
constexpr int32_t kCopyChunkBytes = 1 << 20;

// Reports progress over all streams; each stream counts by its share of positions done.
class Progress {
 public:
  Progress(const AVISAVECALLBACK& cb, size_t streams) : cb_(cb), done_(streams, 0.0) {}
  bool Report(size_t stream, double fraction) {
    done_[stream] = std::clamp(fraction, 0.0, 1.0);
    double sum = 0;
    for (double d : done_) sum += d;
    const int percent = static_cast<int>(sum / static_cast<double>(done_.size()) * 100.0);
    // Every percent passed gets its own call, so none is skipped.
    while (last_ < percent) {
      ++last_;
      if (cb_ && cb_(last_) != 0) return false;
    }
    return true;
  }
  bool Start() { return !cb_ || cb_(0) == 0; }

 private:
  const AVISAVECALLBACK& cb_;
  std::vector<double> done_;
  int last_ = 0;
};

// Writes to the new file's streams in the order they are asked for; a picture still being
// compressed holds back whatever is asked after it.
class OrderedWrites {
 public:
  HRESULT Write(PAVISTREAM dst, int32_t pos, int32_t samples, const uint8_t* data, int32_t size,
                uint32_t flags) {
    if (ops_.empty()) return dst->Write(pos, samples, data, size, flags, nullptr, nullptr);
    Op op{Op::kWrite, dst, pos, samples, flags, {}};
    if (data && size > 0) op.bytes.assign(data, data + size);
    ops_.push_back(std::move(op));
    return AVIERR_OK;
  }
  HRESULT SetFormat(PAVISTREAM dst, int32_t pos, const std::vector<uint8_t>& format) {
    if (ops_.empty())
      return dst->SetFormat(pos, format.data(), static_cast<int32_t>(format.size()));
    ops_.push_back(Op{Op::kFormat, dst, pos, 0, 0, format});
    return AVIERR_OK;
  }
  // A picture for the pool, its packet to be written to `plain` at pos.
  HRESULT Picture(EncoderPool& pool, PAVISTREAM plain, int32_t pos, std::span<const uint8_t> format,
                  std::span<const uint8_t> pixels, bool key) {
    pool_ = &pool;
    const HRESULT hr = pool.Submit(format, pixels, key);
    if (hr != AVIERR_OK) return hr;
    ops_.push_back(Op{Op::kPicture, plain, pos, 1, 0, {}});
    ++pictures_;
    return Drain(pool.Window());
  }
  // Writes what is asked until at most `pictures` pictures wait for their packets.
  HRESULT Drain(size_t pictures) {
    while (!ops_.empty()) {
      Op& op = ops_.front();
      HRESULT hr = AVIERR_OK;
      if (op.kind == Op::kPicture) {
        if (pictures_ <= pictures) break;
        hr = pool_->Take(&packet_);
        --pictures_;
        if (hr == AVIERR_OK)
          hr = op.dst->Write(op.pos, 1, packet_.data.data(),
                             static_cast<int32_t>(packet_.data.size()),
                             packet_.keyFrame ? AVIIF_KEYFRAME : 0, nullptr, nullptr);
      } else if (op.kind == Op::kFormat) {
        hr = op.dst->SetFormat(op.pos, op.bytes.data(), static_cast<int32_t>(op.bytes.size()));
      } else {
        hr = op.dst->Write(op.pos, op.samples, op.bytes.empty() ? nullptr : op.bytes.data(),
                           static_cast<int32_t>(op.bytes.size()), op.flags, nullptr, nullptr);
      }
      ops_.pop_front();
      if (hr != AVIERR_OK) return hr;
    }
    return AVIERR_OK;
  }

 private:
  struct Op {
    enum Kind { kWrite, kFormat, kPicture } kind;
    PAVISTREAM dst;
    int32_t pos, samples;
    uint32_t flags;
    std::vector<uint8_t> bytes;
  };
  std::deque<Op> ops_;
  EncoderPool* pool_ = nullptr;
  size_t pictures_ = 0;
  EncodedFrame packet_;
};

// One stream of the new file, filled from the source's positions start_ .. end_ - 1.
class Job {
 public:
  explicit Job(PAVISTREAM src)
      : start_(src->Start()), next_(start_), end_(start_ + src->Length()) {}
  virtual ~Job() = default;
  // Position in the source up to which the stream has been written.
  int32_t Next() const { return next_; }
  int32_t End() const { return end_; }
  // Writes the samples before `until`.
  virtual HRESULT WriteUntil(int32_t until) = 0;
  // After the last sample: whether the stream came out whole.
  virtual HRESULT Finish() { return AVIERR_OK; }
  int32_t Start() const { return start_; }
  double Fraction() const {
    return end_ <= start_ ? 1.0 : double(next_ - start_) / double(end_ - start_);
  }

 protected:
  int32_t start_, next_, end_;
};

// Copies samples as they are, with their flags, format changes and empty frames.
class CopyJob : public Job {
 public:
  CopyJob(PAVISTREAM src, PAVISTREAM dst, bool video, OrderedWrites& writes)
      : Job(src), src_(src), dst_(dst), video_(video), writes_(writes) {
    for (const auto& c : src->PaletteChanges()) changes_.push_back(c.position);
  }
  HRESULT Begin() {
    std::vector<uint8_t> format;
    if (!ReadWholeFormat(src_, start_, &format)) return AVIERR_BADFORMAT;
    return dst_->SetFormat(0, format.data(), static_cast<int32_t>(format.size()));
  }

  HRESULT WriteUntil(int32_t until) override {
    until = std::min(until, end_);
    while (next_ < until) {
      const int32_t pos = next_;
      if (video_ && std::find(changes_.begin(), changes_.end(), pos) != changes_.end() &&
          pos > start_) {
        std::vector<uint8_t> format;
        if (!ReadWholeFormat(src_, pos, &format)) return AVIERR_BADFORMAT;
        const HRESULT hr = writes_.SetFormat(dst_, pos - start_, format);
        if (hr != AVIERR_OK) return hr;
      }
      int32_t want = video_ ? 1 : until - pos;
      int32_t bytes = 0, samples = 0;
      HRESULT hr = src_->Read(pos, want, nullptr, 0, &bytes, &samples);
      if (hr != AVIERR_OK) return hr;
      if (!video_ && bytes > kCopyChunkBytes && samples > 1) {
        // Fewer samples per pass keep the buffer bounded.
        const int64_t per = std::max<int64_t>(1, bytes / samples);
        want = static_cast<int32_t>(std::max<int64_t>(1, kCopyChunkBytes / per));
        hr = src_->Read(pos, want, nullptr, 0, &bytes, &samples);
        if (hr != AVIERR_OK) return hr;
      }
      if (bytes < 0 || static_cast<uint64_t>(bytes) > kMaxPixelBlockBytes) return AVIERR_BADSIZE;
      buffer_.resize(static_cast<size_t>(bytes));
      int32_t got = 0;
      if (bytes > 0) {
        hr = src_->Read(pos, want, buffer_.data(), bytes, &got, &samples);
        if (hr != AVIERR_OK) return hr;
      }
      if (samples <= 0) return AVIERR_FILEREAD;  // no progress: stop rather than loop
      AviSampleInfo si;
      uint32_t flags = 0;
      if (video_ && src_->SampleInfo(pos, si) == AVIERR_OK) flags = si.flags & AVIIF_KEYFRAME;
      if (!video_ || got > 0 || pos + 1 == end_) {
        hr = writes_.Write(dst_, pos - start_, samples, got > 0 ? buffer_.data() : nullptr, got,
                           flags);
        if (hr != AVIERR_OK) return hr;
      }
      next_ = pos + samples;
    }
    return AVIERR_OK;
  }

 private:
  PAVISTREAM src_, dst_;
  bool video_;
  OrderedWrites& writes_;
  std::vector<int32_t> changes_;
  std::vector<uint8_t> buffer_;
};

// Decodes every picture and writes it again, compressed or as full frames. Pictures for a
// compressor go to a pool of encoders on other threads while the next ones are read.
class RecompressJob : public Job {
 public:
  RecompressJob(PAVISTREAM src, PAVISTREAM plain, PAVISTREAM target, GetFrame* getter,
                OrderedWrites& writes)
      : Job(src), src_(src), plain_(plain), target_(target), getter_(getter), writes_(writes) {
    pooled_ = target != plain && CompressedStreamSettings(target, &entry_, &settings_);
  }

  HRESULT WriteUntil(int32_t until) override {
    until = std::min(until, end_);
    for (; next_ < until; ++next_) {
      const int32_t pos = next_;
      AviSampleInfo si;
      const bool empty = src_->SampleInfo(pos, si) == AVIERR_OK && si.empty;
      if (empty && pos + 1 < end_) continue;  // the writer fills the gap with empty frames
      if (empty) {
        // The stream must stay as long as the source: end it with an empty frame.
        const HRESULT hr = writes_.Write(plain_, pos - start_, 1, nullptr, 0, 0);
        if (hr != AVIERR_OK) return hr;
        continue;
      }
      const std::span<const uint8_t> frame = AVIStreamGetFrame(getter_, pos);
      if (frame.empty()) continue;  // an undecodable frame repeats the previous picture
      const uint8_t* dib = frame.data();
      BITMAPINFOHEADER h;
      std::memcpy(&h, dib, sizeof(h));
      const size_t head = PackedDibPixelOffset({dib, sizeof(h)});
      const size_t pixels = DibStride(h.biWidth, h.biBitCount) * static_cast<size_t>(h.biHeight);
      HRESULT hr = AVIERR_OK;
      const std::span<const uint8_t> format(dib, head);
      if (!opened_) {
        hr = Open(format);
        if (hr != AVIERR_OK) return hr;
        opened_ = true;
        format_.assign(format.begin(), format.end());
      } else if (!std::equal(format.begin(), format.end(), format_.begin(), format_.end())) {
        if (format.size() != format_.size() || std::memcmp(format.data(), format_.data(), 40))
          return AVIERR_BADFORMAT;  // the picture size or depth changed midway
        format_.assign(format.begin(), format.end());
        // The pool's encoders take a new colour table with the pictures it comes with.
        if (!pool_) hr = writes_.SetFormat(target_, pos - start_, format_);
        if (hr != AVIERR_OK) return hr;
      }
      const uint32_t key = first_ ? AVIIF_KEYFRAME : 0;
      if (pool_) {
        hr = writes_.Picture(*pool_, plain_, pos - start_, format, {dib + head, pixels}, first_);
      } else {
        hr = writes_.Write(target_, pos - start_, 1, dib + head, static_cast<int32_t>(pixels), key);
      }
      if (hr != AVIERR_OK) return hr;
      first_ = false;
    }
    return AVIERR_OK;
  }
  HRESULT Finish() override { return opened_ ? AVIERR_OK : AVIERR_BADFORMAT; }

 private:
  HRESULT Open(std::span<const uint8_t> format) {
    if (!pooled_) {
      return target_->SetFormat(0, format.data(), static_cast<int32_t>(format.size()));
    }
    const HRESULT hr =
        EncoderPool::Open(entry_->codec, entry_->fourcc, format, settings_, UsableCores(), &pool_);
    if (hr != AVIERR_OK) return hr;
    const std::vector<uint8_t>& out = pool_->OutputFormat();
    return plain_->SetFormat(0, out.data(), static_cast<int32_t>(out.size()));
  }

  PAVISTREAM src_, plain_, target_;
  GetFrame* getter_;
  OrderedWrites& writes_;
  bool pooled_ = false;
  const CompressorEntry* entry_ = nullptr;
  EncoderSettings settings_;
  std::unique_ptr<EncoderPool> pool_;
  bool opened_ = false, first_ = true;
  std::vector<uint8_t> format_;
};

// The whole samples of `audio` that play during `frames` frames of `video`. Exact in integers:
// a group of frames often ends exactly on a sample (14 frames at 10 a second are 15435 samples
// at 11025 Hz), and a product of doubles can land just short of it.
int64_t WholeSamplesIn(int64_t frames, const AVISTREAMINFO& video, const AVISTREAMINFO& audio) {
  if (frames <= 0) return 0;
  const uint64_t rate = std::max<uint32_t>(video.dwRate, 1);
  const uint64_t scale = std::max<uint32_t>(audio.dwScale, 1);
  uint64_t played = 0;
  if (!__builtin_mul_overflow(static_cast<uint64_t>(frames), uint64_t{video.dwScale}, &played) &&
      !__builtin_mul_overflow(played, uint64_t{audio.dwRate}, &played))
    return static_cast<int64_t>(played / (rate * scale));
  return static_cast<int64_t>(
      std::floor(double(frames) * video.dwScale / double(rate) * audio.dwRate / double(scale)));
}

}  // namespace

HRESULT AVISaveV(const std::string& file, void* handler, const AVISAVECALLBACK& callback,
                 int32_t count, PAVISTREAM* streams, AVICOMPRESSOPTIONS** options) {
  (void)handler;
  if (count <= 0 || !streams) return AVIERR_BADPARAM;
  for (int32_t i = 0; i < count; ++i)
    if (!streams[i]) return AVIERR_BADPARAM;

  AviFileRef out;  // released last, which finishes the file
  HRESULT hr = AVIFileOpen(out.put(), file, OF_WRITE | OF_CREATE);
  if (hr != AVIERR_OK) return hr;

  std::vector<AviStreamRef> refs;  // released after the jobs
  OrderedWrites writes;
  std::vector<std::unique_ptr<GetFrame>> getters;
  std::vector<std::unique_ptr<Job>> jobs;
  int video = -1;
  std::vector<uint32_t> interleave(static_cast<size_t>(count), 0);
  for (int32_t i = 0; i < count; ++i) {
    AVISTREAMINFO info;
    hr = streams[i]->Info(info);
    if (hr != AVIERR_OK) return hr;
    const AVICOMPRESSOPTIONS* opt = options ? options[i] : nullptr;
    const bool isVideo = info.fccType == streamtypeVIDEO;
    const bool recompress = isVideo && opt && opt->fccHandler != 0;
    if (isVideo && video < 0) video = i;
    if (!isVideo && opt && (opt->dwFlags & AVICOMPRESSF_INTERLEAVE) && opt->dwInterleaveEvery)
      interleave[static_cast<size_t>(i)] = opt->dwInterleaveEvery;

    AVISTREAMINFO created = info;
    created.dwLength = 0;
    created.dwStart = 0;
    created.dwSuggestedBufferSize = 0;
    if (recompress)
      created.fccHandler = opt->fccHandler == kUncompressedHandler ? 0 : opt->fccHandler;
    AviStreamRef plain;
    hr = out->CreateStream(plain.put(), created);
    if (hr != AVIERR_OK) return hr;
    if (!recompress) {
      auto job = std::make_unique<CopyJob>(streams[i], plain.get(), isVideo, writes);
      hr = job->Begin();
      if (hr != AVIERR_OK) return hr;
      jobs.push_back(std::move(job));
      refs.push_back(std::move(plain));
      continue;
    }
    PAVISTREAM target = plain.get();
    AviStreamRef compressed;
    if (opt->fccHandler != kUncompressedHandler) {
      hr = AVIMakeCompressedStream(compressed.put(), plain.get(), opt, nullptr);
      if (hr != AVIERR_OK) return hr;
      target = compressed.get();
    }
    std::unique_ptr<GetFrame> g = AVIStreamGetFrameOpen(streams[i], nullptr);
    if (!g) return AVIERR_BADFORMAT;
    jobs.push_back(
        std::make_unique<RecompressJob>(streams[i], plain.get(), target, g.get(), writes));
    getters.push_back(std::move(g));
    refs.push_back(std::move(compressed));
    refs.push_back(std::move(plain));
  }

  Progress progress(callback, jobs.size());
  if (!progress.Start()) return AVIERR_USERABORT;
  auto step = [&](size_t i, int32_t until) -> HRESULT {
    const HRESULT r = jobs[i]->WriteUntil(until);
    if (r != AVIERR_OK) return r;
    return progress.Report(i, jobs[i]->Fraction()) ? AVIERR_OK : AVIERR_USERABORT;
  };

  std::vector<bool> done(jobs.size(), false);
  auto writeAll = [&]() -> HRESULT {
    // Interleaved streams follow the video, group of frames by group of frames; the rest go
    // one after another.
    uint32_t every = 0;
    for (uint32_t n : interleave)
      if (n && (!every || n < every)) every = n;
    if (video >= 0) {
      AVISTREAMINFO vinfo;
      streams[video]->Info(vinfo);
      Job& v = *jobs[static_cast<size_t>(video)];
      while (v.Next() < v.End()) {
        hr =
            step(static_cast<size_t>(video),
                 every ? static_cast<int32_t>(std::min<int64_t>(v.End(), int64_t{v.Next()} + every))
                       : v.Next() + 1);
        if (hr != AVIERR_OK) return hr;
        if (!every) continue;
        // The audio that plays until the end of the frames written so far.
        for (int32_t i = 0; i < count; ++i) {
          if (!interleave[static_cast<size_t>(i)]) continue;
          AVISTREAMINFO ainfo;
          streams[i]->Info(ainfo);
          Job& a = *jobs[static_cast<size_t>(i)];
          const int64_t samples = WholeSamplesIn(v.Next() - v.Start(), vinfo, ainfo);
          const int32_t until =
              static_cast<int32_t>(std::min<int64_t>(a.End(), int64_t{a.Start()} + samples));
          hr = step(static_cast<size_t>(i), until);
          if (hr != AVIERR_OK) return hr;
        }
      }
      done[static_cast<size_t>(video)] = true;
    }
    for (size_t i = 0; i < jobs.size(); ++i) {
      if (done[i]) continue;
      while (jobs[i]->Next() < jobs[i]->End()) {
        const int32_t next = jobs[i]->Next();
        hr = step(i, next + std::max<int32_t>(1, (jobs[i]->End() - jobs[i]->Start()) / 100));
        if (hr != AVIERR_OK) return hr;
        if (jobs[i]->Next() == next) return AVIERR_FILEREAD;
      }
    }
    return AVIERR_OK;
  };
  hr = writeAll();
  // What was asked before a cancel still goes into the file, which then ends there.
  if (hr == AVIERR_OK || hr == AVIERR_USERABORT) {
    const HRESULT written = writes.Drain(0);
    if (written != AVIERR_OK) return written;
  }
  if (hr == AVIERR_USERABORT) out->Finish();  // a shorter file is what a cancel leaves
  if (hr != AVIERR_OK) return hr;
  for (size_t i = 0; i < jobs.size(); ++i) {
    hr = jobs[i]->Finish();
    if (hr != AVIERR_OK) return hr;  // no picture of the source could be decoded
  }
  // The indexes go last: a disk that fills up with them fails the save like any other write.
  hr = out->Finish();
  if (hr != AVIERR_OK) return hr;
  for (size_t i = 0; i < jobs.size(); ++i) progress.Report(i, 1.0);
  return AVIERR_OK;
}

}  // namespace platform
