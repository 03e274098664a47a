// The AVI writer behind files opened for writing: streams, samples, palette changes, RIFF parts
// of at most 1 GiB (OpenDML past the first), indexes and headers written when it finishes.
#pragma once

#include <string>
#include <vector>

#include "platform/avifile/avi_layout.h"
#include "platform/avifile/avifile.h"
#include "platform/avifile/file_output.h"

namespace platform::riff {

class AviWriter {
 public:
  // A RIFF part holds at most this many bytes (the first one with its headers and 'idx1').
  static constexpr uint64_t kPartBytes = 1ull << 30;
  static constexpr uint32_t kSuperIndexEntries = 256;  // parts per stream: 256 GiB

  AviWriter() = default;
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;
  ~AviWriter();  // finishes the file

  HRESULT Create(const std::string& path);
  // Finishes the file now: AVIERR_FILEWRITE when not all of it reached the disk (the file then
  // ends with what fitted). Writes after it fail.
  HRESULT Close();

  int StreamCount() const { return static_cast<int>(streams_.size()); }
  HRESULT AddStream(const AVISTREAMINFO& info, int* index);
  void Info(int stream, AVISTREAMINFO& info) const;
  void FileInfo(AVIFILEINFO& info) const;
  const std::string& Format(int stream) const {
    return streams_[static_cast<size_t>(stream)].current;
  }
  int32_t Length(int stream) const { return static_cast<int32_t>(streams_[stream].length); }

  HRESULT SetFormat(int stream, int32_t pos, const void* format, int32_t size);
  HRESULT Write(int stream, int32_t pos, int32_t samples, const void* buf, int32_t size,
                uint32_t flags, int32_t* samplesWritten, int32_t* bytesWritten);

 private:
  struct Stream {
    AVISTREAMINFO info;
    std::string format;   // as set at position 0: the stream's format on disk
    std::string current;  // with the palette changes so far
    bool video = false;
    bool byteStream = false;  // audio with a fixed sample size
    uint32_t sampleSize = 0;
    int64_t length = 0;
    int64_t committed = 0;  // samples in closed parts
    int64_t firstPartLength = 0;
    uint32_t maxChunk = 0;
    uint32_t formatChanges = 0;
    std::vector<SuperIndexEntry> super;
  };
  // Every chunk of the open part, in file order.
  struct ChunkRecord {
    uint64_t header;
    FOURCC id;
    uint32_t size;
    uint32_t flags;
  };

  FOURCC DataId(int stream) const;
  uint32_t SamplesIn(const ChunkRecord& c) const;
  uint64_t HeaderBytes(const std::vector<Stream>& streams, bool openDml) const;
  std::string BuildHeaders(bool openDml) const;
  bool Start();
  HRESULT WriteChunk(int stream, FOURCC id, const void* data, uint32_t size, uint32_t flags);
  HRESULT FillTo(int stream, int64_t pos);
  HRESULT WriteSamples(int stream, int32_t pos, int32_t samples, const void* buf, int32_t size,
                       uint32_t flags, int32_t* samplesWritten, int32_t* bytesWritten);
  HRESULT PaletteChange(int stream, int32_t pos, const void* format, int32_t size);
  bool WritePartIndexes(bool openDml);
  bool ClosePart(bool last);
  bool OpenPart();
  uint64_t ChunkBytesOfAudio(const Stream& s) const;
  bool Finish();  // whether every sample, index and header reached the file
  void Recover();

  FileOutput out_;
  std::vector<Stream> streams_;
  std::vector<ChunkRecord> part_;
  bool created_ = false;
  bool started_ = false;  // data writing has begun: the header room is fixed
  bool hasIdx1_ = false;
  uint64_t headerRoom_ = 0;
  int partNumber_ = 0;
  uint64_t partStart_ = 0;   // offset of the part's RIFF header
  uint64_t moviHeader_ = 0;  // offset of the part's movi LIST header
  uint64_t firstPartEnd_ = 0;
  uint64_t indexBytes_ = 0;  // index bytes the open part will need when it closes
  bool partOpen_ = false;    // a movi list is open for chunks
  uint64_t closedEnd_ = 0;   // end of the file after the last part that closed completely
};

}  // namespace platform::riff
