#include "platform/avifile/riff_writer.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace platform::riff {
namespace {

constexpr uint64_t kHeaderSpare = 12288;  // room for two or more streams created later
constexpr uint32_t kMaxAudioChunk = 1u << 20;

uint64_t Padded(uint64_t n) {
  return n + (n & 1);
}

bool IsPalette(FOURCC id) {
  return ChunkKind(id) == TwoCC('p', 'c');
}

const BITMAPINFOHEADER* Bitmap(const std::string& format) {
  return format.size() >= sizeof(BITMAPINFOHEADER)
             ? reinterpret_cast<const BITMAPINFOHEADER*>(format.data())
             : nullptr;
}

}  // namespace

AviWriter::~AviWriter() {
  Finish();
}

HRESULT AviWriter::Create(const std::string& path) {
  if (!out_.Create(path)) return AVIERR_FILEOPEN;
  created_ = true;
  return AVIERR_OK;
}

FOURCC AviWriter::DataId(int stream) const {
  const Stream& s = streams_[static_cast<size_t>(stream)];
  if (s.info.fccType == streamtypeAUDIO) return StreamChunkId(stream, 'w', 'b');
  const BITMAPINFOHEADER* bi = s.video ? Bitmap(s.format) : nullptr;
  if (bi != nullptr && bi->biCompression == BI_RGB) return StreamChunkId(stream, 'd', 'b');
  return StreamChunkId(stream, 'd', 'c');
}

uint32_t AviWriter::SamplesIn(const ChunkRecord& c) const {
  if (IsPalette(c.id)) return 0;
  const Stream& s = streams_[static_cast<size_t>(StreamOfChunk(c.id))];
  return s.byteStream ? c.size / s.sampleSize : 1;
}

uint64_t AviWriter::HeaderBytes(const std::vector<Stream>& streams, bool openDml) const {
  uint64_t n = 12 + 12 + 8 + sizeof(MainHeader);
  for (const Stream& s : streams) {
    n += 12 + 8 + sizeof(StreamHeader) + 8 + Padded(s.format.size());
    const size_t name = strnlen(s.info.szName, sizeof(s.info.szName));
    if (name > 0) n += 8 + Padded(name + 1);
    if (openDml) n += 8 + sizeof(SuperIndexHeader) + kSuperIndexEntries * sizeof(SuperIndexEntry);
  }
  if (openDml) n += 12 + 8 + kDmlhBytes;
  return n;
}

HRESULT AviWriter::AddStream(const AVISTREAMINFO& info, int* index) {
  if (!created_) return AVIERR_BADHANDLE;
  if (static_cast<int>(streams_.size()) >= kMaxAviStreams) return AVIERR_UNSUPPORTED;
  Stream s;
  s.info = info;
  s.info.szName[sizeof(s.info.szName) - 1] = '\0';
  s.video = info.fccType == streamtypeVIDEO;
  s.byteStream = info.fccType == streamtypeAUDIO && info.dwSampleSize > 0;
  s.sampleSize = info.dwSampleSize;
  if (started_) {
    std::vector<Stream> more = streams_;
    more.push_back(s);
    if (HeaderBytes(more, true) + 8 > headerRoom_) return AVIERR_UNSUPPORTED;
    indexBytes_ += 32;
  }
  streams_.push_back(std::move(s));
  *index = static_cast<int>(streams_.size()) - 1;
  return AVIERR_OK;
}

void AviWriter::Info(int stream, AVISTREAMINFO& info) const {
  const Stream& s = streams_[static_cast<size_t>(stream)];
  info = s.info;
  info.dwLength = static_cast<uint32_t>(std::min<int64_t>(s.length, UINT32_MAX));
  info.dwSuggestedBufferSize = std::max(info.dwSuggestedBufferSize, s.maxChunk);
  info.dwFormatChangeCount = s.formatChanges;
  if (s.formatChanges > 0) info.dwFlags |= AVISTREAMINFO_FORMATCHANGES;
}

void AviWriter::FileInfo(AVIFILEINFO& info) const {
  info = AVIFILEINFO{};
  info.dwStreams = static_cast<uint32_t>(streams_.size());
  for (const Stream& s : streams_) {
    info.dwSuggestedBufferSize = std::max(info.dwSuggestedBufferSize, s.maxChunk);
    if (s.video && info.dwRate == 0) {
      info.dwWidth = static_cast<uint32_t>(std::max(0, s.info.rcFrame.right - s.info.rcFrame.left));
      info.dwHeight =
          static_cast<uint32_t>(std::max(0, s.info.rcFrame.bottom - s.info.rcFrame.top));
      info.dwScale = s.info.dwScale;
      info.dwRate = s.info.dwRate;
      info.dwLength = static_cast<uint32_t>(std::min<int64_t>(s.length, UINT32_MAX));
    }
  }
  std::strcpy(info.szFileType, "AVI");
}

bool AviWriter::Start() {
  headerRoom_ = (HeaderBytes(streams_, true) + 8 + kHeaderSpare + 4095) / 4096 * 4096;
  started_ = true;
  if (!out_.AppendZeros(static_cast<size_t>(headerRoom_))) return false;
  const uint32_t movi[3] = {kLIST, 4, kMovi};
  if (!out_.Append(movi, sizeof(movi))) return false;
  partStart_ = 0;
  moviHeader_ = headerRoom_;
  partNumber_ = 0;
  partOpen_ = true;
  indexBytes_ = 8 + 32 * streams_.size();
  return true;
}

HRESULT AviWriter::WriteChunk(int stream, FOURCC id, const void* data, uint32_t size,
                              uint32_t flags) {
  if (!created_) return AVIERR_BADHANDLE;
  if (out_.Failed()) return AVIERR_FILEWRITE;
  if (!started_ && !Start()) return AVIERR_FILEWRITE;
  if (!partOpen_) return AVIERR_FILEWRITE;
  const uint64_t need = 8 + Padded(size);
  if (need + 4096 > kPartBytes / 2) return AVIERR_BADSIZE;
  // One record costs at most 16 bytes in idx1 and 8 in a standard index.
  if (!part_.empty() && out_.Position() + need + indexBytes_ + 24 - partStart_ > kPartBytes) {
    if (partNumber_ + 1 >= static_cast<int>(kSuperIndexEntries)) return AVIERR_UNSUPPORTED;
    if (!ClosePart(false) || !OpenPart()) return AVIERR_FILEWRITE;
  }
  const uint64_t header = out_.Position();
  const uint32_t head[2] = {id, size};
  static const uint8_t pad = 0;
  if (!out_.Append(head, sizeof(head)) || !out_.Append(data, size) ||
      ((size & 1) && !out_.Append(&pad, 1)))
    return AVIERR_FILEWRITE;
  part_.push_back({header, id, size, flags});
  indexBytes_ += 24;
  Stream& s = streams_[static_cast<size_t>(stream)];
  if (!IsPalette(id)) s.maxChunk = std::max(s.maxChunk, size);
  return AVIERR_OK;
}

bool AviWriter::WritePartIndexes(bool openDml) {
  std::vector<SuperIndexEntry> added(streams_.size(), SuperIndexEntry{0, 0, 0});
  if (openDml) {
    std::vector<StdIndexEntry> entries;
    for (size_t k = 0; k < streams_.size(); ++k) {
      entries.clear();
      uint64_t duration = 0;
      for (const ChunkRecord& c : part_) {
        if (StreamOfChunk(c.id) != static_cast<int>(k) || IsPalette(c.id)) continue;
        const uint32_t notKey = (c.flags & AVIIF_KEYFRAME) ? 0 : kStdIndexNotKey;
        entries.push_back({static_cast<uint32_t>(c.header + 8 - moviHeader_), c.size | notKey});
        duration += SamplesIn(c);
      }
      if (entries.empty()) continue;
      const int n = static_cast<int>(k);
      const uint64_t at = out_.Position();
      const uint32_t bytes =
          static_cast<uint32_t>(sizeof(StdIndexHeader) + entries.size() * sizeof(StdIndexEntry));
      const uint32_t head[2] = {
          MakeFourCC('i', 'x', static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)),
          bytes};
      StdIndexHeader h{
          2,           0, AVI_INDEX_OF_CHUNKS, static_cast<uint32_t>(entries.size()), DataId(n),
          moviHeader_, 0};
      if (!out_.Append(head, sizeof(head)) || !out_.Append(&h, sizeof(h)) ||
          !out_.Append(entries.data(), entries.size() * sizeof(StdIndexEntry)))
        return false;
      added[k] = {at, bytes + 8, static_cast<uint32_t>(std::min<uint64_t>(duration, UINT32_MAX))};
    }
  }
  if (!out_.Patch32(moviHeader_ + 4, static_cast<uint32_t>(out_.Position() - moviHeader_ - 8)))
    return false;
  if (partNumber_ == 0) {
    std::vector<OldIndexEntry> idx1;
    idx1.reserve(part_.size());
    for (const ChunkRecord& c : part_)
      idx1.push_back({c.id, c.flags, static_cast<uint32_t>(c.header - (moviHeader_ + 8)), c.size});
    const uint32_t head[2] = {kIdx1, static_cast<uint32_t>(idx1.size() * sizeof(OldIndexEntry))};
    if (!out_.Append(head, sizeof(head)) ||
        !out_.Append(idx1.data(), idx1.size() * sizeof(OldIndexEntry)))
      return false;
  } else if (!out_.Patch32(partStart_ + 4,
                           static_cast<uint32_t>(out_.Position() - partStart_ - 8))) {
    return false;
  }
  if (!out_.Flush()) return false;
  for (size_t k = 0; k < streams_.size(); ++k) {
    if (added[k].dwSize != 0) streams_[k].super.push_back(added[k]);
  }
  return true;
}

bool AviWriter::ClosePart(bool last) {
  const bool openDml = !last || partNumber_ > 0;
  if (!WritePartIndexes(openDml)) return false;
  for (const ChunkRecord& c : part_) {
    if (!IsPalette(c.id))
      streams_[static_cast<size_t>(StreamOfChunk(c.id))].committed += SamplesIn(c);
  }
  if (partNumber_ == 0) {
    hasIdx1_ = true;
    firstPartEnd_ = out_.Position();
    for (Stream& s : streams_) s.firstPartLength = s.committed;
  }
  part_.clear();
  partOpen_ = false;
  closedEnd_ = out_.Position();
  return true;
}

bool AviWriter::OpenPart() {
  const uint64_t start = out_.Position();
  const uint32_t head[6] = {kRIFF, 0, kAVIX, kLIST, 4, kMovi};
  if (!out_.Append(head, sizeof(head))) return false;
  partStart_ = start;
  moviHeader_ = start + 12;
  ++partNumber_;
  partOpen_ = true;
  indexBytes_ = 8 + 32 * streams_.size();
  return true;
}

uint64_t AviWriter::ChunkBytesOfAudio(const Stream& s) const {
  // About a second of sound per chunk, a whole number of blocks.
  uint64_t perSecond =
      s.info.dwScale ? uint64_t{s.info.dwRate} * s.sampleSize / s.info.dwScale : kMaxAudioChunk;
  perSecond = std::clamp<uint64_t>(perSecond, s.sampleSize, std::max(kMaxAudioChunk, s.sampleSize));
  return std::max<uint64_t>(perSecond / s.sampleSize, 1) * s.sampleSize;
}

HRESULT AviWriter::FillTo(int stream, int64_t pos) {
  Stream& s = streams_[static_cast<size_t>(stream)];
  while (s.length < pos) {
    // An empty frame: players keep showing the picture before it.
    const HRESULT r = WriteChunk(stream, DataId(stream), nullptr, 0, 0);
    if (r != AVIERR_OK) return r;
    ++s.length;
  }
  return AVIERR_OK;
}

// Every operation ends with its bytes handed to the file, so that a full disk fails the write
// that did not fit rather than a later one; the chunks of one operation go out together.
HRESULT AviWriter::Write(int stream, int32_t pos, int32_t samples, const void* buf, int32_t size,
                         uint32_t flags, int32_t* samplesWritten, int32_t* bytesWritten) {
  const int64_t before = streams_[static_cast<size_t>(stream)].length;
  HRESULT r = WriteSamples(stream, pos, samples, buf, size, flags, samplesWritten, bytesWritten);
  if (r == AVIERR_OK && !out_.Flush()) r = AVIERR_FILEWRITE;
  if (r == AVIERR_FILEWRITE) {
    streams_[static_cast<size_t>(stream)].length = before;
    if (samplesWritten) *samplesWritten = 0;
    if (bytesWritten) *bytesWritten = 0;
  }
  return r;
}

HRESULT AviWriter::WriteSamples(int stream, int32_t pos, int32_t samples, const void* buf,
                                int32_t size, uint32_t flags, int32_t* samplesWritten,
                                int32_t* bytesWritten) {
  if (samplesWritten) *samplesWritten = 0;
  if (bytesWritten) *bytesWritten = 0;
  Stream& s = streams_[static_cast<size_t>(stream)];
  if (size < 0 || (size > 0 && buf == nullptr) || pos < -1) return AVIERR_BADPARAM;
  if (pos == -1) pos = static_cast<int32_t>(s.length);
  if (pos < s.length) return AVIERR_BADPARAM;  // samples are only appended
  if (s.byteStream) {
    if (pos != s.length) return AVIERR_BADPARAM;
    uint64_t n = static_cast<uint64_t>(size) / s.sampleSize;
    if (samples > 0) n = std::min<uint64_t>(n, static_cast<uint64_t>(samples));
    if (n == 0) return AVIERR_BADSIZE;
    if (s.length + static_cast<int64_t>(n) > INT32_MAX) return AVIERR_BADSIZE;
    const uint64_t total = n * s.sampleSize, chunk = ChunkBytesOfAudio(s);
    const auto* p = static_cast<const uint8_t*>(buf);
    for (uint64_t done = 0; done < total;) {
      const uint64_t take = std::min(chunk, total - done);
      const HRESULT r =
          WriteChunk(stream, DataId(stream), p + done, static_cast<uint32_t>(take), AVIIF_KEYFRAME);
      if (r != AVIERR_OK) return r;
      done += take;
      s.length += static_cast<int64_t>(take / s.sampleSize);
      if (samplesWritten) *samplesWritten += static_cast<int32_t>(take / s.sampleSize);
      if (bytesWritten) *bytesWritten += static_cast<int32_t>(take);
    }
    return AVIERR_OK;
  }
  if (static_cast<uint64_t>(pos) >= kMaxAviIndexEntries) return AVIERR_BADPARAM;
  HRESULT r = FillTo(stream, pos);
  if (r != AVIERR_OK) return r;
  r = WriteChunk(stream, DataId(stream), buf, static_cast<uint32_t>(size), flags & AVIIF_KEYFRAME);
  if (r != AVIERR_OK) return r;
  s.length = pos + 1;
  if (samplesWritten) *samplesWritten = 1;
  if (bytesWritten) *bytesWritten = size;
  return AVIERR_OK;
}

HRESULT AviWriter::SetFormat(int stream, int32_t pos, const void* format, int32_t size) {
  if (format == nullptr || size <= 0 || pos < 0) return AVIERR_BADPARAM;
  if (static_cast<uint32_t>(size) > kMaxAviFormatBytes) return AVIERR_BADSIZE;
  Stream& s = streams_[static_cast<size_t>(stream)];
  if (s.format.empty() || (s.length == 0 && pos == 0 && s.formatChanges == 0)) {
    std::string f(static_cast<const char*>(format), static_cast<size_t>(size));
    if (started_) {
      std::vector<Stream> changed = streams_;
      changed[static_cast<size_t>(stream)].format = f;
      if (HeaderBytes(changed, true) + 8 > headerRoom_) return AVIERR_UNSUPPORTED;
    }
    s.format = f;
    s.current = std::move(f);
    return AVIERR_OK;
  }
  const HRESULT r = PaletteChange(stream, pos, format, size);
  if (r == AVIERR_OK && !out_.Flush()) return AVIERR_FILEWRITE;
  return r;
}

// A later format may differ from the stream's only in its colour table; the difference is
// stored as a palette-change chunk before the frame at pos.
HRESULT AviWriter::PaletteChange(int stream, int32_t pos, const void* format, int32_t size) {
  Stream& s = streams_[static_cast<size_t>(stream)];
  const BITMAPINFOHEADER* bi = s.video ? Bitmap(s.current) : nullptr;
  if (bi == nullptr || bi->biBitCount > 8 || static_cast<size_t>(size) != s.current.size())
    return AVIERR_UNSUPPORTED;
  const size_t tableAt = std::max<size_t>(bi->biSize, sizeof(BITMAPINFOHEADER));
  if (tableAt > s.current.size()) return AVIERR_UNSUPPORTED;
  const size_t colours = std::min<size_t>((s.current.size() - tableAt) / 4, 256);
  const size_t tableEnd = tableAt + colours * 4;
  const auto* now = reinterpret_cast<const uint8_t*>(s.current.data());
  const auto* next = static_cast<const uint8_t*>(format);
  constexpr size_t kClrImportant = offsetof(BITMAPINFOHEADER, biClrImportant);
  for (size_t k = 0; k < s.current.size(); ++k) {
    const bool table = k >= tableAt && k < tableEnd;
    const bool important = k >= kClrImportant && k < kClrImportant + 4;
    if (!table && !important && now[k] != next[k]) return AVIERR_UNSUPPORTED;
  }
  size_t first = colours, last = 0;
  for (size_t c = 0; c < colours; ++c) {
    if (std::memcmp(now + tableAt + 4 * c, next + tableAt + 4 * c, 3) != 0) {
      first = std::min(first, c);
      last = c;
    }
  }
  if (first == colours) return AVIERR_OK;  // the same colours
  if (pos < s.length) return AVIERR_BADPARAM;
  HRESULT r = FillTo(stream, pos);
  if (r != AVIERR_OK) return r;
  const size_t count = last - first + 1;
  std::string chunk(sizeof(AVIPALCHANGE) + count * sizeof(PALETTEENTRY), '\0');
  const AVIPALCHANGE head{static_cast<uint8_t>(first), static_cast<uint8_t>(count & 0xFF), 0};
  std::memcpy(chunk.data(), &head, sizeof(head));
  for (size_t c = 0; c < count; ++c) {
    const uint8_t* q = next + tableAt + 4 * (first + c);  // blue, green, red
    const PALETTEENTRY e{q[2], q[1], q[0], 0};
    std::memcpy(chunk.data() + sizeof(head) + c * sizeof(e), &e, sizeof(e));
  }
  r = WriteChunk(stream, StreamChunkId(stream, 'p', 'c'), chunk.data(),
                 static_cast<uint32_t>(chunk.size()), AVIIF_NOTIME);
  if (r != AVIERR_OK) return r;
  std::memcpy(s.current.data() + tableAt + 4 * first, next + tableAt + 4 * first, count * 4);
  ++s.formatChanges;
  return AVIERR_OK;
}

void AviWriter::Recover() {
  const uint64_t durable = out_.Durable();
  if (!partOpen_) {
    out_.Truncate(closedEnd_);
    return;
  }
  while (!part_.empty() && part_.back().header + 8 + part_.back().size > durable) part_.pop_back();
  uint64_t cut = moviHeader_ + 12;
  if (!part_.empty()) {
    const ChunkRecord& c = part_.back();
    cut = c.header + 8 + c.size;
    if ((c.size & 1) && cut + 1 <= durable) ++cut;
  }
  cut = std::min(cut, durable);
  for (size_t k = 0; k < streams_.size(); ++k) streams_[k].length = streams_[k].committed;
  for (const ChunkRecord& c : part_) {
    if (!IsPalette(c.id)) streams_[static_cast<size_t>(StreamOfChunk(c.id))].length += SamplesIn(c);
  }
  out_.Truncate(cut);
  if (ClosePart(true)) return;
  // No room left even for the index: the sizes still let a reader walk the chunks.
  out_.Truncate(cut);
  out_.Patch32(moviHeader_ + 4, static_cast<uint32_t>(cut - moviHeader_ - 8));
  if (partNumber_ == 0) {
    hasIdx1_ = false;
    firstPartEnd_ = cut;
    for (Stream& s : streams_) s.firstPartLength = s.length;
  } else {
    out_.Patch32(partStart_ + 4, static_cast<uint32_t>(cut - partStart_ - 8));
    for (Stream& s : streams_) s.length = s.committed;
  }
}

bool AviWriter::Finish() {
  if (!created_) return false;
  bool ok = !out_.Failed() && (started_ || Start());
  ok = ok && ClosePart(true);
  if (!ok) Recover();
  std::string headers = BuildHeaders(partNumber_ > 0);
  if (headers.size() + 8 <= headerRoom_) {
    const uint32_t junk[2] = {kJUNK, static_cast<uint32_t>(headerRoom_ - headers.size() - 8)};
    headers.append(reinterpret_cast<const char*>(junk), sizeof(junk));
    ok = out_.Patch(0, headers.data(), headers.size()) && ok;
  } else {
    ok = false;
  }
  out_.Close();
  created_ = false;
  return ok;
}

HRESULT AviWriter::Close() {
  return Finish() ? AVIERR_OK : AVIERR_FILEWRITE;
}

}  // namespace platform::riff
