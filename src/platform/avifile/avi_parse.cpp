/*
 * Reads the structure of an AVI or WAVE file into a FileModel that records where the samples of
 * its streams lie, without loading the samples. For AVI, the headers and list ranges are gathered
 * in a Parse record first; the chunk lists are then filled from the OpenDML index, the old idx1
 * index or a walk through the movi lists. Palette changes and lengths come last because they are
 * computed from the finished chunk lists. FormatAt works on the finished model and gives the
 * stream format as it stands at one position.
 */
#include "platform/avifile/avi_parse.h"

#include <algorithm>
#include <cstring>

#include "platform/avifile/avi_layout.h"

namespace platform::riff {
namespace {

constexpr FOURCC kVids = streamtypeVIDEO;
constexpr FOURCC kAuds = streamtypeAUDIO;
constexpr size_t kMaxPaletteChanges = 1u << 16;  // in one file

// Absolute file offsets with an exclusive end; a default Range is empty.
struct Range {
  uint64_t begin = 0, end = 0;
};

// One stream while the file is being read.
struct StreamBuild {
  StreamModel m;
  bool hasHeader = false;
  // Data of the 'indx' chunk without its 8-byte header; it stays empty when the stream has none,
  // and ReadSuperIndex then returns at once.
  Range superIndex;
  bool haveIndex = false;               // samples came from an OpenDML index
  std::vector<uint64_t> paletteChunks;  // header offsets of '##pc' chunks
};

// Every sample, even an empty frame, takes at least a chunk header of 8 bytes in the file, so a
// file holds no more samples than an eighth of its size; indexes that claim more (entries
// pointing into each other) are cut there.
struct Parse {
  explicit Parse(const ByteSource& s)
      : src(s), samplesLeft(std::min<uint64_t>(kMaxAviIndexEntries, s.Size() / 8 + 1)) {}
  const ByteSource& src;
  // One budget for all streams together. A 1,000-byte file gets at most 1000 / 8 + 1 = 126
  // samples.
  uint64_t samplesLeft;
  size_t paletteChangesLeft = kMaxPaletteChanges;
  MainHeader avih{};
  uint32_t dmlhFrames = 0;
  std::vector<StreamBuild> streams;
  std::vector<Range> movis;  // data of every 'movi' list, in file order
  Range idx1;
  bool haveIdx1 = false;
};

// Copies up to sizeof(T) bytes of a chunk into a zeroed T.
template <typename T>
T ReadStruct(const ByteSource& src, const Chunk& c) {
  T out{};
  const size_t n = static_cast<size_t>(std::min<uint64_t>(c.size, sizeof(T)));
  // A chunk shorter than T leaves the tail at zero; a failed read clears the whole struct, so
  // callers see zeros and not a half-filled header.
  if (!src.ReadAt(c.data, &out, n)) std::memset(&out, 0, sizeof(T));
  return out;
}

// Returns at most cap bytes, or an empty string when the read fails. The cap keeps a huge declared
// size from turning into a huge allocation.
std::string ReadBytes(const ByteSource& src, uint64_t offset, uint64_t size, uint64_t cap) {
  std::string out(static_cast<size_t>(std::min(size, cap)), '\0');
  if (!src.ReadAt(offset, out.data(), out.size())) out.clear();
  return out;
}

// Builds one stream from a 'strl' list. Its position in p.streams is the stream number that chunk
// identifiers such as '01wb' refer to, so the stream is added even when its header is missing;
// skipping it would shift the numbers of those after it.
void ParseStrl(Parse& p, const Chunk& list) {
  if (static_cast<int>(p.streams.size()) >= kMaxAviStreams) return;
  StreamBuild s;
  ChunkWalker w(p.src, list.data, list.data + list.size);
  Chunk c;
  while (w.Next(c)) {
    // The first 'strh' and the first 'strf' that yields data win, while a later 'strn' or 'indx'
    // replaces an earlier one.
    if (c.id == kStrh && !s.hasHeader) {
      const auto h = ReadStruct<StreamHeader>(p.src, c);
      AVISTREAMINFO& i = s.m.info;
      i.fccType = h.fccType;
      i.fccHandler = h.fccHandler;
      i.dwFlags = h.dwFlags;
      i.wPriority = h.wPriority;
      i.wLanguage = h.wLanguage;
      i.dwInitialFrames = h.dwInitialFrames;
      i.dwScale = h.dwScale;
      i.dwRate = h.dwRate;
      i.dwStart = h.dwStart;
      i.dwLength = h.dwLength;
      i.dwSuggestedBufferSize = h.dwSuggestedBufferSize;
      i.dwQuality = h.dwQuality;
      i.dwSampleSize = h.dwSampleSize;
      i.rcFrame = RECT{h.rcFrame[0], h.rcFrame[1], h.rcFrame[2], h.rcFrame[3]};
      s.hasHeader = true;
    } else if (c.id == kStrf && s.m.format.empty()) {
      s.m.format = ReadBytes(p.src, c.data, c.size, kMaxAviFormatBytes);
    } else if (c.id == kStrn) {
      // One byte is held back for the terminator written below.
      const std::string name = ReadBytes(p.src, c.data, c.size, sizeof(s.m.info.szName) - 1);
      std::memcpy(s.m.info.szName, name.data(), name.size());
      s.m.info.szName[name.size()] = '\0';
    } else if (c.id == kIndx) {
      s.superIndex = {c.data, c.data + c.size};
    }
  }
  p.streams.push_back(std::move(s));
}

void ParseHdrl(Parse& p, const Chunk& list) {
  ChunkWalker w(p.src, list.data, list.data + list.size);
  Chunk c;
  while (w.Next(c)) {
    if (c.id == kAvih) {
      p.avih = ReadStruct<MainHeader>(p.src, c);
    } else if (c.id == kLIST && c.listType == kStrl) {
      ParseStrl(p, c);
    } else if (c.id == kLIST && c.listType == kOdml) {
      ChunkWalker o(p.src, c.data, c.data + c.size);
      Chunk d;
      while (o.Next(d)) {
        // This count serves only as a fallback for the file length when there is no video stream.
        if (d.id == kDmlh) p.dmlhFrames = ReadStruct<uint32_t>(p.src, d);
      }
    }
  }
}

// Gathers what one RIFF part holds. Headers and idx1 are taken from the first part only, movi
// lists from every part passed in, appended in the order of the calls.
void ParseRiffAvi(Parse& p, const Chunk& riff, bool first) {
  ChunkWalker w(p.src, riff.data, riff.data + riff.size);
  Chunk c;
  while (w.Next(c)) {
    if (first && c.id == kLIST && c.listType == kHdrl) {
      ParseHdrl(p, c);
    } else if (c.id == kLIST && c.listType == kMovi) {
      // A writer that never finished leaves the movi size at zero: the data runs to the end.
      const uint64_t end = c.declared == 0 ? riff.data + riff.size : c.data + c.size;
      p.movis.push_back({c.data, end});
    } else if (first && c.id == kIdx1 && !p.haveIdx1) {
      p.idx1 = {c.data, c.data + c.size};
      p.haveIdx1 = true;
    }
  }
}

// Adds one sample to a stream; false when the stream is full.
bool AddSample(Parse& p, StreamBuild& s, uint64_t offset, uint32_t size, uint32_t flags) {
  const ByteSource& src = p.src;
  if (p.samplesLeft == 0) return false;
  // The budget is charged before the range test, so dropped entries count as well and an index
  // full of bad offsets still comes to an end.
  --p.samplesLeft;
  // A sample reaching past the end of the file cannot be read: a frame keeps its place as an
  // empty frame, audio bytes are dropped.
  if (offset > src.Size() || size > src.Size() - offset) {
    // In a 1,000-byte file, a 20-byte sample at offset 990 has only 10 bytes left and ends up
    // here.
    if (s.m.byteStream) return true;
    size = 0;
    flags = 0;
  }
  s.m.chunks.push_back({offset, size, flags});
  return true;
}

// Adds the samples of one standard index chunk; chunkOffset is the position of its 8-byte chunk
// header, not of its data. A failure partway returns quietly and keeps the samples already added.
void ReadStdIndex(Parse& p, StreamBuild& s, uint64_t chunkOffset) {
  uint8_t head[8 + sizeof(StdIndexHeader)];
  if (!p.src.ReadAt(chunkOffset, head, sizeof(head))) return;
  const uint64_t declared = Get32(head + 4);
  StdIndexHeader h;
  std::memcpy(&h, head + 8, sizeof(h));
  // Fewer than two words per entry cannot hold an offset and a size, and zero words would make the
  // division by stride below fail.
  if (h.bIndexType != AVI_INDEX_OF_CHUNKS || h.wLongsPerEntry < 2) return;
  const uint64_t stride = h.wLongsPerEntry * 4ull;
  const uint64_t start = chunkOffset + sizeof(head);
  // The subtraction relies on the read above having shown that the head lies inside the file;
  // otherwise it would wrap.
  const uint64_t room = std::min(declared, p.src.Size() - (chunkOffset + 8));
  const uint64_t avail = room >= sizeof(StdIndexHeader) ? room - sizeof(StdIndexHeader) : 0;
  // With two words per entry the stride is 8. A chunk that declares 104 bytes has 104 - 24 = 80
  // left for entries, so at most 10 are read, whatever nEntriesInUse says.
  const uint64_t count = std::min<uint64_t>(h.nEntriesInUse, avail / stride);
  std::vector<uint8_t> block;
  constexpr uint64_t kBatch = 4096;
  for (uint64_t done = 0; done < count;) {
    const uint64_t n = std::min(kBatch, count - done);
    block.resize(static_cast<size_t>(n * stride));
    if (!p.src.ReadAt(start + done * stride, block.data(), block.size())) return;
    for (uint64_t k = 0; k < n; ++k) {
      const uint8_t* e = block.data() + k * stride;
      const uint32_t off = Get32(e), size = Get32(e + 4);
      // A size of 0x80000400 is a 1,024-byte sample that is not a key frame; 0x00000400 is the
      // same size as a key frame.
      const uint32_t flags = (size & kStdIndexNotKey) ? 0 : AVIIF_KEYFRAME;
      const uint32_t bytes = size & ~kStdIndexNotKey;
      // The offset already points at the sample data, so no chunk header is added here, unlike in
      // ReadIdx1.
      if (!AddSample(p, s, h.qwBaseOffset + off, bytes, bytes == 0 ? 0 : flags)) return;
    }
    done += n;
  }
}

// OpenDML: the super index names the standard index chunks of the stream.
void ReadSuperIndex(Parse& p, StreamBuild& s) {
  const Range r = s.superIndex;
  if (r.end - r.begin < sizeof(SuperIndexHeader)) return;
  SuperIndexHeader h;
  if (!p.src.ReadAt(r.begin, &h, sizeof(h))) return;
  // ReadStdIndex expects the offset of a chunk header, hence the step back of 8 bytes from the
  // 'indx' data.
  if (h.bIndexType == AVI_INDEX_OF_CHUNKS) {
    // Some writers put a standard index right into 'indx'.
    ReadStdIndex(p, s, r.begin - 8);
    s.haveIndex = !s.m.chunks.empty();
    return;
  }
  if (h.bIndexType != AVI_INDEX_OF_INDEXES || h.wLongsPerEntry < 4) return;
  const uint64_t stride = h.wLongsPerEntry * 4ull;
  const uint64_t count =
      std::min<uint64_t>(h.nEntriesInUse, (r.end - r.begin - sizeof(h)) / stride);
  std::vector<uint8_t> e(static_cast<size_t>(stride));
  uint64_t lastOffset = 0;
  for (uint64_t k = 0; k < count; ++k) {
    if (!p.src.ReadAt(r.begin + sizeof(h) + k * stride, e.data(), e.size())) break;
    const uint64_t offset = Get64(e.data());
    // Offsets of 5000, 9000 and 9000 stop at the third entry. Reading a part twice would add its
    // samples twice.
    if (k > 0 && offset <= lastOffset) break;  // parts only move forward
    lastOffset = offset;
    ReadStdIndex(p, s, offset);
  }
  // An index that gave no samples counts as absent, which leaves the stream open to idx1 or the
  // movi scan.
  s.haveIndex = !s.m.chunks.empty();
}

bool IsPaletteChunk(FOURCC id) {
  return ChunkKind(id) == TwoCC('p', 'c');
}
bool IsIndexChunk(FOURCC id) {
  return ChunkKind(id) == TwoCC('i', 'x');
}

// Fills the streams that have no OpenDML index from the old index. Palette chunks are not samples:
// only their header offsets are noted, for ReadPaletteChanges to read later.
void ReadIdx1(Parse& p) {
  const uint64_t count = (p.idx1.end - p.idx1.begin) / sizeof(OldIndexEntry);
  // Offsets count from the 'movi' form type in most files and from the file start in a few:
  // the first entry tells which.
  uint64_t base = p.movis.empty() ? 0 : p.movis.front().begin - 4;
  // The first entry that names a known stream and is neither a list nor an index settles base for
  // the whole table. With movi data at 2052, base starts at 2048, and an offset of 4 puts the
  // chunk header at 2052.
  bool decided = false;
  std::vector<OldIndexEntry> block;
  constexpr uint64_t kBatch = 4096;
  for (uint64_t done = 0; done < count;) {
    const uint64_t n = std::min(kBatch, count - done);
    block.resize(static_cast<size_t>(n));
    if (!p.src.ReadAt(p.idx1.begin + done * sizeof(OldIndexEntry), block.data(),
                      block.size() * sizeof(OldIndexEntry)))
      return;
    for (const OldIndexEntry& e : block) {
      const int n_stream = StreamOfChunk(e.ckid);
      if (n_stream < 0 || n_stream >= static_cast<int>(p.streams.size())) continue;
      if ((e.dwFlags & AVIIF_LIST) || IsIndexChunk(e.ckid)) continue;
      if (!decided) {
        decided = true;
        uint32_t id = 0;
        // Both readings are tried by looking for the entry's own identifier in the file. Base
        // moves to 0 only when the relative reading fails and the absolute one matches; if neither
        // matches, it stays relative.
        const bool relative = p.src.ReadAt(base + e.dwChunkOffset, &id, 4) && id == e.ckid;
        if (!relative && p.src.ReadAt(e.dwChunkOffset, &id, 4) && id == e.ckid) base = 0;
      }
      StreamBuild& s = p.streams[static_cast<size_t>(n_stream)];
      // This test stands before the palette one, so a stream with an OpenDML index takes nothing
      // from here; ParseAvi can have its palette chunks looked up in the movi lists.
      if (s.haveIndex) continue;
      const uint64_t header = base + e.dwChunkOffset;
      if (IsPaletteChunk(e.ckid)) {
        s.paletteChunks.push_back(header);
        continue;
      }
      // The index entry gives the chunk header, and the data starts 8 bytes later. The result is
      // not tested: once the budget is gone, further entries add no samples, but palette chunks
      // are still noted.
      AddSample(p, s, header + 8, e.dwChunkLength,
                e.dwChunkLength == 0 ? 0 : (e.dwFlags & AVIIF_KEYFRAME));
    }
    done += n;
  }
}

// Walks the movi lists when there is no usable index. Without an index there are no key-frame
// flags either: every sample that is not empty counts as a key frame.
void ScanMovi(Parse& p, const std::vector<bool>& wanted, bool palettesOnly) {
  // The open lists are kept on an explicit stack, one walker per level, so a 'rec ' list is
  // finished before its parent goes on.
  struct Level {
    ChunkWalker walker;
    int depth;
  };
  for (const Range& movi : p.movis) {
    std::vector<Level> stack;
    stack.push_back({ChunkWalker(p.src, movi.begin, movi.end), 0});
    while (!stack.empty()) {
      Chunk c;
      if (!stack.back().walker.Next(c)) {
        stack.pop_back();
        continue;
      }
      if (c.id == kLIST) {
        // 'rec ' lists are entered down to depth 4; deeper ones and other kinds of list are passed
        // over whole.
        if (c.listType == kRec && stack.back().depth < 4)
          stack.push_back({ChunkWalker(p.src, c.data, c.data + c.size), stack.back().depth + 1});
        continue;
      }
      // The break leaves this movi list only; the next one is still walked.
      if (!LooksLikeFourCC(c.id)) break;  // lost in the data: serve what was found so far
      const int n = StreamOfChunk(c.id);
      if (n < 0 || n >= static_cast<int>(p.streams.size()) || IsIndexChunk(c.id)) continue;
      StreamBuild& s = p.streams[static_cast<size_t>(n)];
      if (IsPaletteChunk(c.id)) {
        s.paletteChunks.push_back(c.header);
      } else if (!palettesOnly && wanted[static_cast<size_t>(n)]) {
        const uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(c.size, UINT32_MAX));
        AddSample(p, s, c.data, size, size == 0 ? 0 : AVIIF_KEYFRAME);
      }
    }
  }
}

// Places each palette chunk among the samples by comparing file offsets, so the stream's chunk
// list must be complete before this runs.
void ReadPaletteChanges(Parse& p, StreamBuild& s) {
  if (s.paletteChunks.empty()) return;
  // ReadIdx1 and ScanMovi may both have noted the same chunk, so duplicates are removed. File
  // order also makes the positions ascend, which FormatAt needs in order to stop at the first
  // later change.
  std::sort(s.paletteChunks.begin(), s.paletteChunks.end());
  s.paletteChunks.erase(std::unique(s.paletteChunks.begin(), s.paletteChunks.end()),
                        s.paletteChunks.end());
  std::vector<uint64_t> offsets;
  offsets.reserve(s.m.chunks.size());
  for (const SampleEntry& e : s.m.chunks) offsets.push_back(e.offset);
  const bool sorted = std::is_sorted(offsets.begin(), offsets.end());
  // The binary search below needs ascending offsets. Only this copy is sorted; the stream's own
  // chunks keep their order.
  if (!sorted) std::sort(offsets.begin(), offsets.end());
  // With samples stored at 100, 300 and 500, a palette chunk at 250 gets position 1, the sample at
  // 300. One behind the last sample gets position 3, past the end.
  for (uint64_t header : s.paletteChunks) {
    uint8_t head[8];
    if (!p.src.ReadAt(header, head, 8)) continue;
    const uint64_t size = std::min<uint64_t>(Get32(head + 4), p.src.Size() - (header + 8));
    std::string data = ReadBytes(p.src, header + 8, size, 4 * 257 * 4);
    // The change applies to the first frame stored after it.
    const auto position = static_cast<int32_t>(
        std::upper_bound(offsets.begin(), offsets.end(), header) - offsets.begin());
    size_t at = 0;
    while (data.size() - at >= sizeof(AVIPALCHANGE)) {
      AVIPALCHANGE pc;
      std::memcpy(&pc, data.data() + at, sizeof(pc));
      at += sizeof(pc);
      // A single byte cannot hold 256, so 0 stands for a full table.
      const size_t count = pc.bNumEntries == 0 ? 256 : pc.bNumEntries;
      const size_t have = std::min(count, (data.size() - at) / sizeof(PALETTEENTRY));
      AviPaletteChange change;
      change.position = position;
      change.firstEntry = pc.bFirstEntry;
      // Entries beyond index 255 are dropped: 10 entries from index 250 keep only six. The read
      // position still moves over all that are present, so the next change starts at the right
      // byte.
      for (size_t k = 0; k < have && pc.bFirstEntry + k < 256; ++k) {
        PALETTEENTRY e;
        std::memcpy(&e, data.data() + at + k * sizeof(e), sizeof(e));
        // Palette entries are stored red first and colour tables blue first; converting here lets
        // FormatAt copy them straight into the table.
        change.entries.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
      }
      at += have * sizeof(PALETTEENTRY);
      if (!change.entries.empty()) {
        if (p.paletteChangesLeft == 0) return;
        --p.paletteChangesLeft;
        s.m.paletteChanges.push_back(std::move(change));
      }
      // Fewer entries than announced means the data has run out, so no further change can follow.
      if (have < count) break;
    }
  }
}

// Derives the length and lookup tables from the chunk list. It appends to those tables, so it must
// run once per model, after the last sample has been added. A byte stream needs a sampleSize above
// zero, which both callers ensure before the division.
void Finish(StreamModel& m) {
  if (m.byteStream) {
    // Running byte totals with one extra entry for the end. Chunks of 100, 50 and 200 bytes give
    // 0, 100, 150, 350; at 4 bytes per sample the length is 350 / 4 = 87, the odd bytes being left
    // out.
    m.chunkStart.reserve(m.chunks.size() + 1);
    uint64_t total = 0;
    for (const SampleEntry& e : m.chunks) {
      m.chunkStart.push_back(total);
      total += e.size;
    }
    m.chunkStart.push_back(total);
    m.length = static_cast<int32_t>(std::min<uint64_t>(total / m.sampleSize, INT32_MAX));
  } else {
    m.length = static_cast<int32_t>(m.chunks.size());
    for (size_t k = 0; k < m.chunks.size(); ++k) {
      // An empty frame keeps its position but enters neither list: sizes 500, 0 and 300 give a
      // length of 3 and non-empty positions 0 and 2.
      if (m.chunks[k].size == 0) continue;
      m.nonEmptyPositions.push_back(static_cast<int32_t>(k));
      if (m.chunks[k].flags & AVIIF_KEYFRAME) m.keyPositions.push_back(static_cast<int32_t>(k));
    }
  }
  // The length that can be read, whatever the header claims.
  m.info.dwLength = static_cast<uint32_t>(m.length);
  uint32_t biggest = 0;
  for (const SampleEntry& e : m.chunks) biggest = std::max(biggest, e.size);
  if (m.info.dwSuggestedBufferSize == 0) m.info.dwSuggestedBufferSize = biggest;
}

HRESULT ParseAvi(const ByteSource& src, const Chunk& first, FileModel& model) {
  Parse p(src);
  ParseRiffAvi(p, first, true);
  // Further parts of an OpenDML file follow the first RIFF.
  ChunkWalker top(src, first.data + first.size, src.Size());
  Chunk c;
  while (top.Next(c)) {
    if (c.id == kRIFF && c.listType == kAVIX) ParseRiffAvi(p, c, false);
  }
  if (p.streams.empty()) return AVIERR_BADFORMAT;

  std::vector<bool> wanted(p.streams.size(), false);
  bool needScan = false;
  for (StreamBuild& s : p.streams) {
    s.m.sampleSize = s.m.info.dwSampleSize;
    // Audio with a fixed sample size is addressed by bytes across chunk borders. With a sample
    // size of 0, each chunk counts as one sample, as with video.
    s.m.byteStream = s.m.info.fccType == kAuds && s.m.sampleSize > 0;
    // This has to come before ReadIdx1, which uses haveIndex to leave these streams alone.
    ReadSuperIndex(p, s);
  }
  // idx1 covers only the first part: with more parts it serves streams without an OpenDML index
  // only when there is nothing after the first part.
  const bool oneMovi = p.movis.size() <= 1;
  if (p.haveIdx1 && oneMovi) ReadIdx1(p);
  for (size_t k = 0; k < p.streams.size(); ++k) {
    StreamBuild& s = p.streams[k];
    // Once idx1 has been consulted, a stream it left empty is taken to have no samples and is not
    // scanned for.
    if (!s.haveIndex && s.m.chunks.empty() && !(p.haveIdx1 && oneMovi)) {
      wanted[k] = true;
      needScan = true;
    }
  }
  if (needScan) {
    // A full scan notes palette chunks on its way, so the separate palette search is needed only
    // in the other branch.
    ScanMovi(p, wanted, false);
  } else {
    // Palette changes are not in OpenDML indexes: look for them in the lists when the stream
    // header announces some.
    bool palettes = false;
    for (const StreamBuild& s : p.streams)
      palettes |= s.haveIndex && (s.m.info.dwFlags & AVISTREAMINFO_FORMATCHANGES);
    if (palettes) ScanMovi(p, wanted, true);
  }

  model.streams.clear();
  int32_t videoLength = -1;
  for (StreamBuild& s : p.streams) {
    ReadPaletteChanges(p, s);
    Finish(s.m);
    if (s.m.info.fccType == kVids && videoLength < 0) videoLength = s.m.length;
    // The model is moved out here, so its type and length have to be read before this line.
    model.streams.push_back(std::make_shared<StreamModel>(std::move(s.m)));
  }
  AVIFILEINFO& fi = model.info;
  fi = AVIFILEINFO{};
  fi.dwMaxBytesPerSec = p.avih.dwMaxBytesPerSec;
  fi.dwFlags = p.avih.dwFlags;
  fi.dwStreams = static_cast<uint32_t>(model.streams.size());
  fi.dwSuggestedBufferSize = p.avih.dwSuggestedBufferSize;
  fi.dwWidth = p.avih.dwWidth;
  fi.dwHeight = p.avih.dwHeight;
  // Microseconds per frame over a rate of one million give frames per second: 40000 means 1000000
  // / 40000 = 25.
  fi.dwScale = p.avih.dwMicroSecPerFrame;
  fi.dwRate = 1000000;
  fi.dwLength = videoLength >= 0 ? static_cast<uint32_t>(videoLength)
                                 : std::max(p.avih.dwTotalFrames, p.dmlhFrames);
  std::strcpy(fi.szFileType, "AVI");
  return AVIERR_OK;
}

// Presents a WAVE file as a single audio stream whose whole data chunk is one entry; since the
// stream is addressed by bytes, positions inside that entry can still be reached.
HRESULT ParseWave(const ByteSource& src, const Chunk& riff, FileModel& model) {
  std::string format;
  Range data;
  bool haveData = false;
  ChunkWalker w(src, riff.data, riff.data + riff.size);
  Chunk c;
  while (w.Next(c)) {
    if (c.id == kFmt && format.empty()) {
      format = ReadBytes(src, c.data, c.size, kMaxAviFormatBytes);
    } else if (c.id == kData && !haveData) {
      data = {c.data, c.data + c.size};
      haveData = true;
    }
  }
  // Fourteen bytes reach to the end of nBlockAlign, the last format field used here. A shorter
  // structure than WAVEFORMATEX leaves the remaining fields at zero.
  if (format.size() < 14 || !haveData) return AVIERR_BADFORMAT;
  WAVEFORMATEX wf{};
  std::memcpy(&wf, format.data(), std::min(format.size(), sizeof(wf)));
  // The block size becomes sampleSize, by which Finish divides.
  if (wf.nBlockAlign == 0) return AVIERR_BADFORMAT;

  auto m = std::make_shared<StreamModel>();
  m->format = std::move(format);
  m->byteStream = true;
  m->sampleSize = wf.nBlockAlign;
  // The entry's size field has 32 bits, so longer data is cut there.
  const uint64_t bytes = std::min<uint64_t>(data.end - data.begin, UINT32_MAX);
  m->chunks.push_back({data.begin, static_cast<uint32_t>(bytes), AVIIF_KEYFRAME});
  AVISTREAMINFO& i = m->info;
  i.fccType = kAuds;
  i.dwScale = wf.nBlockAlign;
  i.dwRate = wf.nAvgBytesPerSec;
  i.dwSampleSize = wf.nBlockAlign;
  i.dwQuality = UINT32_MAX;  // the default quality
  i.dwSuggestedBufferSize = wf.nAvgBytesPerSec;
  Finish(*m);
  // Finish replaces a zero buffer size by the largest chunk, which here is the whole data; this
  // puts the byte rate back.
  i.dwSuggestedBufferSize = wf.nAvgBytesPerSec;

  model.info = AVIFILEINFO{};
  model.info.dwStreams = 1;
  model.info.dwMaxBytesPerSec = wf.nAvgBytesPerSec;
  model.info.dwScale = wf.nBlockAlign;
  model.info.dwRate = wf.nAvgBytesPerSec;
  model.info.dwLength = static_cast<uint32_t>(m->length);
  std::strcpy(model.info.szFileType, "WAVE");
  model.streams = {m};
  return AVIERR_OK;
}

}  // namespace

HRESULT ParseFile(const ByteSource& src, FileModel& model) {
  uint8_t head[12];
  if (!src.ReadAt(0, head, sizeof(head)) || Get32(head) != kRIFF) return AVIERR_BADFORMAT;
  Chunk first;
  first.id = kRIFF;
  first.listType = Get32(head + 8);
  first.declared = Get32(head + 4);
  first.data = 12;
  // Streaming writers leave the RIFF size at 0 or all ones: the file then ends the form.
  const uint64_t room = src.Size() - 12;
  // The declared size includes the 4-byte form type. A 1,008-byte file normally declares 1,000,
  // which leaves 996 bytes of chunks from offset 12, the same as room; a larger claim is cut to
  // room.
  first.size = first.declared == 0 || first.declared == UINT32_MAX
                   ? room
                   : std::min<uint64_t>(first.declared >= 4 ? first.declared - 4 : 0, room);
  if (first.listType == kAVI) return ParseAvi(src, first, model);
  if (first.listType == kWAVE) return ParseWave(src, first, model);
  return AVIERR_BADFORMAT;
}

// Replays the palette changes up to and including pos on a copy of the format, so the stream keeps
// its initial colours and any position can be asked for in any order.
std::string FormatAt(const StreamModel& stream, int32_t pos) {
  std::string f = stream.format;
  if (stream.paletteChanges.empty() || f.size() < sizeof(BITMAPINFOHEADER)) return f;
  BITMAPINFOHEADER bi;
  std::memcpy(&bi, f.data(), sizeof(bi));
  // A biSize below the plain header's size is raised to it, so colours are never written over
  // header fields.
  const uint64_t tableAt = std::max<uint64_t>(bi.biSize, sizeof(bi));
  if (tableAt >= f.size()) return f;
  // A 104-byte format with a 40-byte header has room for (104 - 40) / 4 = 16 colours; changes to
  // higher indexes are ignored.
  const uint64_t colours = (f.size() - tableAt) / sizeof(RGBQUAD);
  for (const AviPaletteChange& c : stream.paletteChanges) {
    if (c.position > pos) break;
    for (size_t k = 0; k < c.entries.size(); ++k) {
      const uint64_t index = c.firstEntry + k;
      if (index >= colours) break;
      std::memcpy(f.data() + tableAt + index * sizeof(RGBQUAD), &c.entries[k], sizeof(RGBQUAD));
    }
  }
  return f;
}

}  // namespace platform::riff
