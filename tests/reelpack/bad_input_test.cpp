// Sources and targets that go wrong: a disk that fills up, a folder that cannot be written, a
// source cut short, and an OpenDML source whose later parts lie past 4 GiB.
#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "platform/avifile/avi_layout.h"
#include "platform/avifile/avifile.h"
#include "reelpack/fixtures.h"
#include "support/media_judge.h"
#include "support/test_support.h"

namespace {

using namespace platform;
using namespace platform::riff;
using testing_support::ReadFile;

// What prepare sets, a lowered hard limit or another user id, cannot in general be taken back, so
// it has to run in the child and not in the test process. The return value is compared with the
// program's exit status.
int RunPrepared(const std::vector<std::string>& args, const std::string& dir,
                const std::function<void()>& prepare, std::string* err) {
  return reelpack_test::RunReelpack(REELPACK_EXE, args, dir, prepare, nullptr, err);
}

// A directory is listed in no fixed order, so the names are sorted to let a test compare the whole
// folder at once. That way a leftover temporary file fails a test as surely as a missing one.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class BadInput : public ::testing::Test {
 protected:
  std::string F(const std::string& name) const { return dir.File(name); }
  testing_support::TempDir dir;
};

TEST_F(BadInput, ADiskThatFillsUpFailsTheSaveAndLeavesNoFile) {
  REQUIRE_JUDGE("ffmpeg");
  ASSERT_TRUE(reelpack_test::MakeSource(F("src.avi"), 60, 440, 160, 120));
  const std::string before = ReadFile(F("src.avi"));
  testing_support::WriteFile(F("out.avi"), "an older file");
  // Files of this process may grow to 64 KiB: a write past that fails as on a full disk.
  const auto smallDisk = [] {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the
    // process, so the program lives to report it. Both the soft and the hard limit are set.
    const rlimit limit{64 << 10, 64 << 10};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
  for (const char* compressor : {"COMPRESSOR=MSVC", "COMPRESSOR=MJPG", "COMPRESSOR=DIB"}) {
    SCOPED_TRACE(compressor);
    std::string err;
    EXPECT_EQ(RunPrepared({compressor, "src.avi", "out.avi"}, dir.Path(), smallDisk, &err), 1);
    EXPECT_NE(err.find("File Write Error."), std::string::npos) << err;
    // The older out.avi must be gone as well: a failed save leaves neither the previous target nor
    // a partial one.
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"src.avi"});
    EXPECT_EQ(ReadFile(F("src.avi")), before);
  }

  // Room for every frame but not for the last byte, of the indexes written at the end.
  std::string err;
  // This run has no limit and only measures how large the finished file is. The limited run below
  // repeats it with the same source and options, so it needs the same number of bytes.
  ASSERT_EQ(RunPrepared(
                {"src.avi", "whole.avi"}, dir.Path(), [] {}, &err),
            0)
      << err;
  const auto size = static_cast<rlim_t>(std::filesystem::file_size(F("whole.avi")));
  // Removed so that the folder check at the end can expect the source alone.
  std::filesystem::remove(F("whole.avi"));
  const auto allButTheLastByte = [size] {
    ::signal(SIGXFSZ, SIG_IGN);
    // For a file of N bytes, offsets 0 to N - 2 may be written and the byte at N - 1 may not, so
    // the failure comes as late as it can.
    const rlimit limit{size - 1, size - 1};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
  err.clear();
  EXPECT_EQ(RunPrepared({"src.avi", "out.avi"}, dir.Path(), allButTheLastByte, &err), 1) << err;
  EXPECT_NE(err.find("File Write Error."), std::string::npos) << err;
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"src.avi"});
}

TEST_F(BadInput, AFolderThatCannotBeWrittenIsACreateFailure) {
  REQUIRE_JUDGE("ffmpeg");
  ASSERT_TRUE(reelpack_test::MakeSource(F("src.avi"), 5, 0));
  ASSERT_EQ(::mkdir(F("locked").c_str(), 0555), 0);
  // The program runs as somebody who may read the source and not write the folder. Root may
  // write any folder, so a child of root keeps its identity but loses the capabilities that pass
  // over file modes: the modes then hold for it as for any owner. (Becoming another user would
  // not do: that user may not reach a build inside a private home folder.)
  const auto ownerOnly = [] {
    if (::geteuid() != 0) return;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) ::_exit(125);
  };
  const std::string before = ReadFile(F("src.avi"));
  std::string err;
  EXPECT_EQ(RunPrepared({"src.avi", "locked/out.avi"}, dir.Path(), ownerOnly, &err), 2) << err;
  EXPECT_NE(err.find("Unable to create locked/out.avi: Permission denied"), std::string::npos)
      << err;
  EXPECT_EQ(Names(F("locked")), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(F("src.avi")), before);
}

TEST_F(BadInput, ASourceCutShortSavesWhatCanBeReadAndSaysSo) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  ASSERT_TRUE(reelpack_test::MakeSource(F("whole.avi"), 60, 440, 160, 120));
  const std::string whole = ReadFile(F("whole.avi"));
  // Keeping the first half of the bytes loses the later frames and whatever index stood at the end
  // of the file.
  testing_support::WriteFile(F("cut.avi"), whole.substr(0, whole.size() / 2));
  const std::string before = ReadFile(F("cut.avi"));
  std::string err;
  EXPECT_EQ(RunPrepared(
                {"cut.avi", "out.avi"}, dir.Path(), [] {}, &err),
            0)
      << err;
  EXPECT_NE(err.find("cut.avi is cut short: only the frames that are whole can be saved."),
            std::string::npos)
      << err;
  EXPECT_EQ(testing_support::ProbeErrors(F("out.avi")), "");
  const int frames = std::stoi(testing_support::Probe(F("out.avi"), "v:0", "nb_frames"));
  // Frames differ in size, so half the bytes need not hold exactly 30 of the 60 frames; the bounds
  // only ask for a fair part and not all.
  EXPECT_GT(frames, 20);
  EXPECT_LT(frames, 60);
  EXPECT_EQ(ReadFile(F("cut.avi")), before);

  // A whole file says nothing of the kind.
  err.clear();
  EXPECT_EQ(RunPrepared(
                {"whole.avi", "out2.avi"}, dir.Path(), [] {}, &err),
            0)
      << err;
  EXPECT_EQ(err.find("cut short"), std::string::npos) << err;
}

// An OpenDML file of two RIFF parts with three 16x16 frames each; a hole of 4 GiB between the
// parts (nothing written there, so the file takes a few kilobytes of disk).
class SparseOpenDml {
 public:
  static constexpr int kW = 16, kH = 16;
  // 16 * 16 * 3 = 768 bytes. A row takes 48 bytes, already a multiple of four, so the frames need
  // no row padding.
  static constexpr uint32_t kFrameBytes = kW * kH * 3;

  explicit SparseOpenDml(const std::string& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  ~SparseOpenDml() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The frame numbered k: every byte k * 40 + its place in the frame.
  static std::string Frame(int k) {
    std::string f(kFrameBytes, '\0');
    // Frame 0 holds the values 0 to 6, frame 1 holds 40 to 46 and frame 5 holds 200 to 206. No two
    // of the six share a value, so a frame read from the wrong place cannot compare equal.
    for (uint32_t i = 0; i < kFrameBytes; ++i) f[i] = static_cast<char>(k * 40 + i % 7);
    return f;
  }
  // Offsets and sizes are known only after the data is laid out, so each list header is written
  // over space skipped earlier, and the second super index entry goes back into the first part at
  // the very end. Returns false if the file did not open or any write failed.
  bool Write() {
    if (fd_ < 0) return false;
    const uint64_t superAt = WriteFirstPart();
    at_ = Align(at_);
    // The hole: two JUNK chunks of 2 GiB whose data is never written.
    for (int i = 0; i < 2; ++i) {
      // A chunk's size field has 32 bits and cannot say 4 GiB, hence two chunks. Together they
      // move at_ on by 2 * (2^31 + 8) = 4294967312 bytes, which puts the second RIFF part past
      // 2^32 wherever the first one ended.
      Header(at_, MakeFourCC('J', 'U', 'N', 'K'), 0x80000000u);
      at_ += 8 + 0x80000000ull;
    }
    const uint64_t riff = at_;
    at_ += 12;
    const uint64_t movi = at_;
    at_ += 12;
    const uint64_t index = WriteFrames(3, movi + 8);
    // The size in a header leaves out its own first 8 bytes, the id and the size, but counts the
    // 4-byte type that follows them.
    Header(movi, kLIST, static_cast<uint32_t>(at_ - movi - 8), kMovi);
    Header(riff, kRIFF, static_cast<uint32_t>(at_ - riff - 8), kAVIX);
    // The super index names both parts' standard indexes.
    const SuperIndexEntry second{index, 8 + sizeof(StdIndexHeader) + 3 * sizeof(StdIndexEntry), 3};
    // Skips the chunk header, the index header and the first entry to reach the second slot, which
    // was written as zeros with the first part.
    Put(superAt + 8 + sizeof(SuperIndexHeader) + sizeof(SuperIndexEntry), &second, sizeof(second));
    return ok_;
  }
  // The last index ends at at_, so after Write this is also the file's length.
  uint64_t Size() const { return at_; }

 private:
  static uint64_t Align(uint64_t v) { return (v + 1) & ~uint64_t{1}; }
  void Put(uint64_t at, const void* data, size_t n) {
    // Once a write fails or comes up short, ok_ stays false and later calls write nothing, so
    // callers need to look only at the end result.
    ok_ = ok_ && ::pwrite(fd_, data, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
  }
  void Header(uint64_t at, FOURCC id, uint32_t size, FOURCC type = 0) {
    // A type of 0 makes a plain chunk header of 8 bytes; any other type makes the 12-byte header
    // of a RIFF or LIST.
    const uint32_t h[3] = {id, size, type};
    Put(at, h, type ? 12 : 8);
  }
  // Copies the struct's bytes as they lie in memory, so T must match the file layout. No pad byte
  // is added, so its size must be even to keep the next chunk aligned.
  template <typename T>
  void Chunk(FOURCC id, const T& data) {
    Header(at_, id, sizeof(T));
    Put(at_ + 8, &data, sizeof(T));
    at_ += 8 + sizeof(T);
  }
  // Frames first .. first + 2 at at_, then their standard index; returns the index's offset.
  uint64_t WriteFrames(int first, uint64_t base) {
    StdIndexEntry entries[3];
    for (int k = 0; k < 3; ++k) {
      Header(at_, MakeFourCC('0', '0', 'd', 'b'), kFrameBytes);
      Put(at_ + 8, Frame(first + k).data(), kFrameBytes);
      // Offsets count from base to the frame's data, not to its chunk header. With base at movi +
      // 8 and the first chunk at movi + 12, the three entries are 12, 788 and 1564. Being
      // relative, they fit in 32 bits even past 4 GiB.
      entries[k] = {static_cast<uint32_t>(at_ + 8 - base), kFrameBytes};
      at_ += 8 + kFrameBytes;
    }
    const uint64_t index = at_;
    StdIndexHeader h{2, 0, AVI_INDEX_OF_CHUNKS, 3, MakeFourCC('0', '0', 'd', 'b'), base, 0};
    Header(at_, MakeFourCC('i', 'x', '0', '0'), sizeof(h) + sizeof(entries));
    Put(at_ + 8, &h, sizeof(h));
    Put(at_ + 8 + sizeof(h), entries, sizeof(entries));
    at_ += 8 + sizeof(h) + sizeof(entries);
    return index;
  }
  // RIFF 'AVI ' with the headers and the first three frames; returns the super index's offset.
  uint64_t WriteFirstPart() {
    at_ = 12;
    const uint64_t hdrl = at_;
    at_ += 12;
    MainHeader avih{};
    avih.dwMicroSecPerFrame = 100000;
    // The main header counts the frames of the first RIFF part only, while dwLength in the stream
    // header below covers all six.
    avih.dwTotalFrames = 3;
    avih.dwStreams = 1;
    avih.dwWidth = kW;
    avih.dwHeight = kH;
    Chunk(kAvih, avih);
    const uint64_t strl = at_;
    at_ += 12;
    StreamHeader strh{};
    strh.fccType = streamtypeVIDEO;
    strh.dwScale = 1;
    // 10 / 1 frames a second agrees with the 100000 microseconds per frame above.
    strh.dwRate = 10;
    strh.dwLength = 6;
    strh.dwSuggestedBufferSize = kFrameBytes;
    strh.rcFrame[2] = kW;
    strh.rcFrame[3] = kH;
    Chunk(kStrh, strh);
    BITMAPINFOHEADER bi{};
    bi.biSize = sizeof(bi);
    bi.biWidth = kW;
    bi.biHeight = kH;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    bi.biSizeImage = kFrameBytes;
    Chunk(kStrf, bi);
    const uint64_t superAt = at_;
    struct {
      SuperIndexHeader h;
      SuperIndexEntry e[2];
    } super{};
    super.h = {4, 0, AVI_INDEX_OF_INDEXES, 2, MakeFourCC('0', '0', 'd', 'b'), {}};
    // Both entries are still zero here; writing the chunk now reserves their room, so that filling
    // them in later moves nothing.
    Chunk(kIndx, super);
    Header(strl, kLIST, static_cast<uint32_t>(at_ - strl - 8), kStrl);
    Header(hdrl, kLIST, static_cast<uint32_t>(at_ - hdrl - 8), kHdrl);
    const uint64_t movi = at_;
    at_ += 12;
    const uint64_t index = WriteFrames(0, movi + 8);
    Header(movi, kLIST, static_cast<uint32_t>(at_ - movi - 8), kMovi);
    Header(0, kRIFF, static_cast<uint32_t>(at_ - 8), kAVI);
    const SuperIndexEntry first{index, 8 + sizeof(StdIndexHeader) + 3 * sizeof(StdIndexEntry), 3};
    Put(superAt + 8 + sizeof(SuperIndexHeader), &first, sizeof(first));
    return superAt;
  }

  int fd_ = -1;
  // The offset of the next chunk. Writes name their own position, so headers can be filled in
  // behind it without moving it.
  uint64_t at_ = 0;
  bool ok_ = true;
};

TEST_F(BadInput, AnOpenDmlSourcePastFourGigabytesIsReadWhole) {
  REQUIRE_JUDGE("ffprobe");
  SparseOpenDml source(F("big.avi"));
  ASSERT_TRUE(source.Write());
  ASSERT_GT(source.Size(), uint64_t{1} << 32);
  struct stat st;
  ASSERT_EQ(::stat(F("big.avi").c_str(), &st), 0);
  // st_blocks counts units of 512 bytes, so this asks for less than 1 MiB on disk for a file of
  // over 4 GiB.
  ASSERT_LT(st.st_blocks * 512, 1 << 20) << "the file system keeps no holes";

  // Every frame reads back, the last three from past 4 GiB.
  AviFileRef file;
  ASSERT_EQ(AVIFileOpen(file.put(), F("big.avi"), OF_READ), AVIERR_OK);
  AviStreamRef video;
  ASSERT_EQ(AVIFileGetStream(file.get(), video.put(), streamtypeVIDEO, 0), AVIERR_OK);
  ASSERT_EQ(AVIStreamLength(video.get()), 6);
  for (int k = 0; k < 6; ++k) {
    std::string got(SparseOpenDml::kFrameBytes, '\0');
    int32_t bytes = 0, samples = 0;
    ASSERT_EQ(AVIStreamRead(video.get(), k, 1, got.data(), static_cast<int32_t>(got.size()), &bytes,
                            &samples),
              AVIERR_OK);
    EXPECT_EQ(got, SparseOpenDml::Frame(k)) << k;
  }
  // Both references are let go before the program opens the same file.
  file.reset();
  video.reset();

  std::string err;
  EXPECT_EQ(RunPrepared(
                {"COMPRESSOR=FFV1", "big.avi", "out.avi"}, dir.Path(), [] {}, &err),
            0)
      << err;
  EXPECT_EQ(testing_support::ProbeErrors(F("out.avi")), "");
  EXPECT_EQ(testing_support::Probe(F("out.avi"), "v:0", "nb_frames"), "6");
  struct stat after;
  ASSERT_EQ(::stat(F("big.avi").c_str(), &after), 0);
  EXPECT_EQ(static_cast<uint64_t>(after.st_size), source.Size()) << "the source is left alone";
  // st was taken before anything read the file, so an equal modification time, down to the
  // nanosecond, shows that neither the reads above nor the save wrote to it.
  EXPECT_EQ(after.st_mtim.tv_sec, st.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
}

}  // namespace
