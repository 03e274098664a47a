// The reader takes arbitrary bytes: broken sizes, indexes pointing anywhere, absurd headers and
// files cut short at any byte give an error or what is readable, within the file's own size.
#include <gtest/gtest.h>

#include "platform/avi_test_support.h"

namespace {

using namespace avitest;

// Opens bytes and touches everything a caller can; checks that nothing served is larger than
// the bytes themselves. Returns the open result.
HRESULT Exercise(const std::string& bytes) {
  // Starts null so that the check below can tell that a failed open handed nothing back.
  PAVIFILE raw = nullptr;
  const HRESULT r = AVIFileOpenMemory(&raw, bytes);
  if (r != AVIERR_OK) {
    EXPECT_EQ(raw, nullptr);
    return r;
  }
  AviFileRef f(raw);
  AVIFILEINFO fi;
  EXPECT_EQ(AVIFileInfo(f.get(), &fi), AVIERR_OK);
  // The size of the whole input bounds every count and length below: a header that claims
  // gigabytes must not make the reader promise more than the bytes it was given.
  const uint64_t limit = bytes.size();
  // Streams are taken by number whatever their type, and the first number without one ends the
  // walk.
  for (int n = 0; n < kMaxAviStreams; ++n) {
    AviStreamRef s = GetStream(f.get(), 0, n);
    if (!s) break;
    AVISTREAMINFO info;
    EXPECT_EQ(AVIStreamInfo(s.get(), &info), AVIERR_OK);
    // The -1 shows up in the checks if the call leaves the size unwritten. The size asked for at
    // position 0 then serves as the buffer size for a read at position 5, which in a short stream
    // lies past the last sample and must still give the format.
    int32_t size = -1;
    EXPECT_EQ(AVIStreamReadFormat(s.get(), 0, nullptr, &size), AVIERR_OK);
    EXPECT_GE(size, 0);
    EXPECT_LE(static_cast<uint64_t>(size), limit);
    // The clamp keeps a negative size, already reported above, from turning into a huge
    // allocation.
    std::string fmt(static_cast<size_t>(std::max(size, 0)), '\0');
    EXPECT_EQ(AVIStreamReadFormat(s.get(), 5, fmt.data(), &size), AVIERR_OK);
    const int32_t len = AVIStreamLength(s.get());
    EXPECT_GE(len, 0);
    EXPECT_LE(static_cast<uint64_t>(len), limit);  // a sample costs at least a byte of index
    // Capped at 2000 positions so that a long stream made up by a damaged index doesn't stall the
    // random rounds.
    for (int32_t pos = 0; pos < std::min(len, 2000); ++pos) {
      // The first read has no buffer and only asks for the size. A bytesNeeded still at -1 becomes
      // the largest uint64_t in the cast below and fails the limit check.
      int32_t bytesNeeded = -1, samples = -1;
      EXPECT_EQ(AVIStreamRead(s.get(), pos, 64, nullptr, 0, &bytesNeeded, &samples), AVIERR_OK);
      EXPECT_LE(static_cast<uint64_t>(bytesNeeded), limit);
      std::string buf(static_cast<size_t>(std::max(bytesNeeded, 0)), '\0');
      // The buffer holds just what the size query named. An index may point at bytes that cannot
      // be read, so two errors are accepted besides success; another result would mean that damage
      // came out as something a caller doesn't expect.
      const HRESULT rr = AVIStreamRead(s.get(), pos, 64, buf.data(), bytesNeeded, nullptr, nullptr);
      EXPECT_TRUE(rr == AVIERR_OK || rr == AVIERR_FILEREAD || rr == AVIERR_BUFFERTOOSMALL) << rr;
      AviSampleInfo si;
      s->SampleInfo(pos, si);
    }
    // The results are ignored: which sample is found depends on the damage, and the searches just
    // have to return. The first starts at len, one past the last position.
    AVIStreamFindSample(s.get(), len, FIND_PREV | FIND_KEY);
    AVIStreamFindSample(s.get(), 0, FIND_NEXT | FIND_FORMAT);
    // An 8-bit pixel can name no more than 256 colours.
    for (const AviPaletteChange& c : s->PaletteChanges()) EXPECT_LE(c.entries.size(), 256u);
  }
  return r;
}

// Two frames at rate 10 / scale 1, ten a second, each up to 12 bytes. The sample size of 0 makes
// each chunk one sample.
StrhOnDisk VideoHeader() {
  return StrhOnDisk{streamtypeVIDEO, 0, 0, 0, 0, 0, 1, 10, 0, 2, 12, 0, 0, {0, 0, 2, 2}};
}
// Rate 16000 / scale 2 gives 8000 samples a second. With 2 bytes a sample, the four samples
// announced are the 8 bytes of the "01wb" chunk in SmallAvi.
StrhOnDisk AudioHeader() {
  return StrhOnDisk{streamtypeAUDIO, 0, 0, 0, 0, 0, 2, 16000, 0, 4, 8, 0, 2, {0, 0, 0, 0}};
}
// The picture format that goes with VideoHeader: 2 x 2 pixels of 24 bits, with the same 12 bytes
// as image size.
const BITMAPINFOHEADER kBi{40, 2, 2, 1, 24, BI_RGB, 12, 0, 0, 0, 0};
// Mono 16-bit PCM at 8000 Hz. Its block size of 2 and 16000 bytes a second must agree with the
// sample size and rate in AudioHeader.
const WAVEFORMATEX kWf{1, 1, 8000, 16000, 2, 16, 0};

// `more` goes after the format, which is where the tests put an "indx" chunk.
std::string Strl(const StrhOnDisk& h, const std::string& format, const std::string& more = {}) {
  return List("LIST", "strl", Chunk("strh", Bytes(h)) + Chunk("strf", format) + more);
}

// One 16-byte idx1 entry. The id must have at least four characters, as just four are copied.
std::string Idx1Entry(const char* id, uint32_t flags, uint32_t offset, uint32_t size) {
  return std::string(id, 4) + U32(flags) + U32(offset) + U32(size);
}

// Two video frames and one piece of sound, with an idx1 unless `idx1` says otherwise.
std::string SmallAvi(const std::string& strls, const std::string* idx1 = nullptr,
                     const std::string& avih = std::string(56, '\0')) {
  // The digits in a chunk's id are the number of its stream, so the order of the lists in `strls`
  // decides who owns what: stream 0 has two chunks here and stream 1 has one.
  const std::string movi = Chunk("00db", std::string(12, 'a')) +
                           Chunk("00db", std::string(12, 'b')) + Chunk("01wb", std::string(8, 'w'));
  // Offsets count from the "movi" id, so the first chunk is at 4. Each video chunk takes 8 + 12 =
  // 20 bytes, which puts the next ones at 24 and 44. Changing a chunk's size above means changing
  // these too.
  const std::string index = Idx1Entry("00db", 0x10, 4, 12) + Idx1Entry("00db", 0x10, 24, 12) +
                            Idx1Entry("01wb", 0x10, 44, 8);
  // The default avih is all zero, its stream count included, yet the tests expect the streams to
  // be found: they have to come from the strl lists themselves.
  return List("RIFF", "AVI ",
              List("LIST", "hdrl", Chunk("avih", avih) + strls) + List("LIST", "movi", movi) +
                  Chunk("idx1", idx1 ? *idx1 : index));
}

// Video must come first, because the chunk ids in SmallAvi give it number 0 and the sound number
// 1.
std::string NormalStreams() {
  return Strl(VideoHeader(), Bytes(kBi)) + Strl(AudioHeader(), Bytes(kWf));
}

// The control for the tests below: if the undamaged fixture didn't read as two frames and four
// sound samples, their errors and lengths would say nothing about the damage.
TEST(AviHostileInput, TheFixtureItselfReadsWhole) {
  PAVIFILE raw = nullptr;
  ASSERT_EQ(AVIFileOpenMemory(&raw, SmallAvi(NormalStreams())), AVIERR_OK);
  AviFileRef f(raw);
  AviStreamRef v = GetStream(f.get(), streamtypeVIDEO), a = GetStream(f.get(), streamtypeAUDIO);
  ASSERT_TRUE(v && a);
  EXPECT_EQ(AVIStreamLength(v.get()), 2);
  EXPECT_EQ(AVIStreamLength(a.get()), 4);
}

// Each row is run through Exercise for the general limits, then opened again to compare the number
// of video frames with what the undamaged parts still give.
TEST(AviHostileInput, BrokenStructuresGiveAnErrorOrWhatIsReadable) {
  StrhOnDisk zeroRate = VideoHeader();
  zeroRate.scale = zeroRate.rate = 0;
  // The header claims four billion frames, but the row expects 2, the number of frames the index
  // has.
  StrhOnDisk absurd = VideoHeader();
  absurd.length = 0xFFFFFFFF;
  absurd.scale = 0xFFFFFFFF;
  absurd.buffer = 0xFFFFFFFF;
  absurd.sampleSize = 0xFFFFFFFF;
  // This stream takes number 0 and with it both "00db" chunks. The video behind it becomes number
  // 1 and is left with the single "01wb" chunk, hence the length of 1 in its row: chunks belong to
  // a stream by number, not by the letters after it.
  StrhOnDisk text = VideoHeader();
  text.type = mmioStringToFOURCC("txts");
  // 256 colours would need 1024 bytes after the 40-byte header, and the chunk has none.
  BITMAPINFOHEADER bigTable = kBi;
  bigTable.biBitCount = 8;
  bigTable.biClrUsed = 256;
  std::string absurdAvih(56, '\xFF');
  // One good entry, one with its offset past the end, one with an impossible size and one for a
  // stream 77 that doesn't exist. The frame that can't be reached still counts, so the video
  // length remains 2.
  const std::string outside = Idx1Entry("00db", 0x10, 4, 12) +
                              Idx1Entry("00db", 0x10, 0x7FFFFFF0, 12) +
                              Idx1Entry("01wb", 0x10, 44, 0xFFFFFFF0) + Idx1Entry("77db", 0, 0, 0);
  // A super index that claims 0xFFFFFFFF entries and holds two, one pointing far outside the file
  // and one into its first bytes. Their durations would add up to 6 frames; the row expects the 2
  // of the idx1.
  const std::string hugeIndx = Bytes(uint16_t{4}) + std::string(2, '\0') + U32(0xFFFFFFFF) +
                               "00db" + std::string(12, '\0') + U64(0x7FFFFFFFFFFF) + U32(99) +
                               U32(5) + U64(3) + U32(0xFFFFFFFF) + U32(1);
  std::string riffZero = SmallAvi(NormalStreams());
  // Bytes 4 to 7 are the RIFF size, right after the "RIFF" id.
  std::memset(riffZero.data() + 4, 0, 4);

  const struct {
    const char* what;
    std::string bytes;
    HRESULT open;
    int32_t videoLength;  // -1: no video stream expected
  } cases[] = {
      {"a chunk larger than its list",
       SmallAvi(List("LIST", "strl",
                     Chunk("strh", Bytes(VideoHeader())) + "strf" + U32(0x7FFFFFF0) + Bytes(kBi))),
       AVIERR_OK, 2},
      {"an odd size without its pad byte",
       SmallAvi(List("LIST", "strl",
                     Chunk("strh", Bytes(VideoHeader())) + "strn" + U32(3) + "abc" +
                         Chunk("strf", Bytes(kBi)))),
       AVIERR_OK, 2},
      {"index entries outside the file", SmallAvi(NormalStreams(), &outside), AVIERR_OK, 2},
      {"zero rate and scale", SmallAvi(Strl(zeroRate, Bytes(kBi))), AVIERR_OK, 2},
      {"absurd header values", SmallAvi(Strl(absurd, Bytes(kBi)), nullptr, absurdAvih), AVIERR_OK,
       2},
      {"a colour table longer than its chunk", SmallAvi(Strl(VideoHeader(), Bytes(bigTable))),
       AVIERR_OK, 2},
      {"a stream of unknown type first", SmallAvi(Strl(text, "") + Strl(VideoHeader(), Bytes(kBi))),
       AVIERR_OK, 1},
      {"a super index pointing anywhere",
       SmallAvi(Strl(VideoHeader(), Bytes(kBi), Chunk("indx", hugeIndx))), AVIERR_OK, 2},
      {"a RIFF size of zero", riffZero, AVIERR_OK, 2},
      {"no stream at all", SmallAvi(""), AVIERR_BADFORMAT, -1},
      {"no RIFF form", "RIFX" + std::string(100, '\0'), AVIERR_BADFORMAT, -1},
      {"nothing", "", AVIERR_BADFORMAT, -1},
      {"a wave file with no block size",
       List("RIFF", "WAVE",
            Chunk("fmt ", Bytes(WAVEFORMATEX{1, 1, 8000, 16000, 0, 16, 0})) +
                Chunk("data", std::string(100, 'x'))),
       AVIERR_BADFORMAT, -1},
      {"a wave file whose data runs past the end",
       List("RIFF", "WAVE",
            Chunk("fmt ", Bytes(kWf)) + "data" + U32(0x7FFFFFF0) + std::string(101, 'x')),
       AVIERR_OK, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Exercise(c.bytes), c.open);
    // A refused file has no streams to look at, so the videoLength of such a row is not used.
    if (c.open != AVIERR_OK) continue;
    PAVIFILE raw = nullptr;
    ASSERT_EQ(AVIFileOpenMemory(&raw, c.bytes), AVIERR_OK);
    AviFileRef f(raw);
    AviStreamRef v = GetStream(f.get(), streamtypeVIDEO);
    if (c.videoLength < 0) {
      EXPECT_FALSE(v);
      continue;
    }
    ASSERT_TRUE(v);
    EXPECT_EQ(AVIStreamLength(v.get()), c.videoLength);
  }
}

TEST(AviHostileInput, DetailsOfWhatIsServed) {
  // The name before a pad byte that is missing, and the format after it.
  PAVIFILE raw = nullptr;
  // RIFF pads odd chunks to an even length. Skipping a pad byte here would swallow the "s" of
  // "strf" and lose the format, so a full 40-byte format below shows that the missing byte was
  // noticed.
  ASSERT_EQ(AVIFileOpenMemory(&raw, SmallAvi(List("LIST", "strl",
                                                  Chunk("strh", Bytes(VideoHeader())) + "strn" +
                                                      U32(3) + "abc" + Chunk("strf", Bytes(kBi))))),
            AVIERR_OK);
  AviFileRef f(raw);
  AviStreamRef v = GetStream(f.get(), streamtypeVIDEO);
  ASSERT_TRUE(v);
  AVISTREAMINFO info;
  ASSERT_EQ(AVIStreamInfo(v.get(), &info), AVIERR_OK);
  EXPECT_STREQ(info.szName, "abc");
  int32_t size = 0;
  ASSERT_EQ(AVIStreamReadFormat(v.get(), 0, nullptr, &size), AVIERR_OK);
  EXPECT_EQ(size, 40);

  // A frame whose index entry points outside the file stays in its place, empty.
  const std::string outside = Idx1Entry("00db", 0x10, 4, 12) +
                              Idx1Entry("00db", 0x10, 0x7FFFFFF0, 12) +
                              Idx1Entry("00db", 0x10, 24, 12);
  // `raw` is used again for the new file while `f` still holds the first one.
  ASSERT_EQ(AVIFileOpenMemory(&raw, SmallAvi(NormalStreams(), &outside)), AVIERR_OK);
  AviFileRef g(raw);
  AviStreamRef w = GetStream(g.get(), streamtypeVIDEO);
  ASSERT_TRUE(w);
  // Three index entries make three frames, although the header announces 2.
  ASSERT_EQ(AVIStreamLength(w.get()), 3);
  AviSampleInfo si;
  ASSERT_EQ(w->SampleInfo(1, si), AVIERR_OK);
  EXPECT_TRUE(si.empty);
  std::string frame(12, '\0');
  int32_t bytes = 0;
  // Position 2 is the entry with offset 24, the chunk of "b"s. Dropping the unreachable frame
  // would have moved it to position 1 and put picture and sound out of step.
  ASSERT_EQ(AVIStreamRead(w.get(), 2, 1, frame.data(), 12, &bytes, nullptr), AVIERR_OK);
  EXPECT_EQ(frame, std::string(12, 'b'));
  // A video frame is handed out whole or not at all: 11 bytes for a 12-byte frame is an error, not
  // a shortened read.
  EXPECT_EQ(AVIStreamRead(w.get(), 2, 1, frame.data(), 11, &bytes, nullptr), AVIERR_BUFFERTOOSMALL);
  EXPECT_EQ(AVIStreamRead(w.get(), -1, 1, frame.data(), 12, &bytes, nullptr), AVIERR_BADPARAM);
}

TEST(AviHostileInput, IndexesPointingIntoEachOtherCannotMultiplyTheSamples) {
  // 2000 standard index chunks, each 32 bytes after the one before and each claiming the rest
  // of the file as its entries; a super index names every one of them. Taken at their word they
  // would make eight million samples out of 100 kB.
  constexpr int kBlocks = 2000;
  std::string indx =
      Bytes(uint16_t{4}) + std::string(2, '\0') + U32(kBlocks) + "00db" + std::string(12, '\0');
  // The block offsets depend on the size of everything before them, so room for the super index is
  // first filled with zeros: a 24-byte head and 16 bytes for each block. The real one must have
  // exactly this length when it replaces them below.
  std::string file = SmallAvi(
      Strl(VideoHeader(), Bytes(kBi), Chunk("indx", std::string(24 + kBlocks * 16, '\0'))));
  const size_t blocksAt = file.size();
  for (int k = 0; k < kBlocks; ++k) {
    // What follows this block's 8-byte chunk header up to the end of the file. For k = 0 that is
    // 2000 * 32 - 8 = 63992 bytes, claimed as 7999 entries of 8 bytes; for the last block it is 24
    // bytes, claimed as 3.
    const uint32_t rest = static_cast<uint32_t>((kBlocks - k) * 32 - 8);
    file += std::string("ix00") + U32(rest) + Bytes(uint16_t{2}) + std::string(1, '\0') +
            std::string(1, '\x01') + U32(rest / 8) + "00db" + U64(0) + U32(0);
    // The size in a super index entry includes the chunk header, hence rest + 8.
    indx += U64(blocksAt + 32 * static_cast<uint64_t>(k)) + U32(rest + 8) + U32(rest / 8);
  }
  // The + 8 steps over the id and size of the "indx" chunk to its data.
  file.replace(file.find("indx") + 8, indx.size(), indx);
  PAVIFILE raw = nullptr;
  ASSERT_EQ(AVIFileOpenMemory(&raw, file), AVIERR_OK);
  AviFileRef f(raw);
  AviStreamRef v = GetStream(f.get(), streamtypeVIDEO);
  ASSERT_TRUE(v);
  // The lower bound shows that the blocks really were read. The upper one allows about one sample
  // for every 8 bytes of file, the size of one index entry, however often the blocks overlap.
  EXPECT_GT(AVIStreamLength(v.get()), kBlocks);
  EXPECT_LE(static_cast<uint64_t>(AVIStreamLength(v.get())), file.size() / 8 + 1);
}

// A size that claims more than its list or the file holds is cut to exactly the bytes there:
// not one fewer, and not one more that would fail to read.
TEST(AviHostileInput, SizesPastTheEndKeepExactlyTheBytesThere) {
  // A format chunk running past the end of its stream list, of an odd length.
  const std::string format = Bytes(kBi) + "xyz";
  PAVIFILE raw = nullptr;
  ASSERT_EQ(AVIFileOpenMemory(&raw, SmallAvi(List("LIST", "strl",
                                                  Chunk("strh", Bytes(VideoHeader())) + "strf" +
                                                      U32(0x7FFFFFF0) + format))),
            AVIERR_OK);
  AviFileRef f(raw);
  AviStreamRef v = GetStream(f.get(), streamtypeVIDEO);
  ASSERT_TRUE(v);
  int32_t size = 0;
  ASSERT_EQ(AVIStreamReadFormat(v.get(), 0, nullptr, &size), AVIERR_OK);
  EXPECT_EQ(size, static_cast<int32_t>(format.size()));
  // Eight bytes more than needed, so that a format served too long shows in `size` instead of
  // being cut to fit.
  std::string got(format.size() + 8, '\0');
  size = static_cast<int32_t>(got.size());
  ASSERT_EQ(AVIStreamReadFormat(v.get(), 0, got.data(), &size), AVIERR_OK);
  EXPECT_EQ(got.substr(0, static_cast<size_t>(size)), format);

  // Sound data running past the end of the file, one byte a sample.
  const WAVEFORMATEX byteSamples{1, 1, 8000, 8000, 1, 8, 0};
  std::string sound;
  // Steps of 7 give 101 different byte values, so data shifted by even one byte would not compare
  // equal.
  for (int i = 0; i < 101; ++i) sound.push_back(static_cast<char>(i * 7));
  ASSERT_EQ(AVIFileOpenMemory(
                &raw, List("RIFF", "WAVE",
                           Chunk("fmt ", Bytes(byteSamples)) + "data" + U32(0x7FFFFFF0) + sound)),
            AVIERR_OK);
  AviFileRef w(raw);
  AviStreamRef a = GetStream(w.get(), streamtypeAUDIO);
  ASSERT_TRUE(a);
  ASSERT_EQ(AVIStreamLength(a.get()), 101);
  std::string heard(sound.size(), '\0');
  int32_t bytes = 0, samples = 0;
  ASSERT_EQ(AVIStreamRead(a.get(), 0, 101, heard.data(), static_cast<int32_t>(heard.size()), &bytes,
                          &samples),
            AVIERR_OK);
  EXPECT_EQ(bytes, 101);
  EXPECT_EQ(heard, sound);

  // Index entries before the samples: the last sample ends right at the end of the file and
  // is whole; one byte longer it could not be read and stays an empty frame.
  for (uint32_t last : {12u, 13u}) {
    SCOPED_TRACE(last);
    const std::string movi =
        Chunk("00db", std::string(12, 'a')) + Chunk("00db", std::string(12, 'b'));
    // The second chunk's data is the last 12 bytes of the file; with `last` at 13 the entry
    // reaches one byte beyond.
    const std::string index = Idx1Entry("00db", 0x10, 4, 12) + Idx1Entry("00db", 0x10, 24, last);
    const std::string file =
        List("RIFF", "AVI ",
             List("LIST", "hdrl",
                  Chunk("avih", std::string(56, '\0')) + Strl(VideoHeader(), Bytes(kBi))) +
                 Chunk("idx1", index) + List("LIST", "movi", movi));
    // Checks the fixture: anything after the last sample would make the 13-byte case readable and
    // the test pointless.
    ASSERT_EQ(file.substr(file.size() - 12), std::string(12, 'b'));
    ASSERT_EQ(AVIFileOpenMemory(&raw, file), AVIERR_OK);
    AviFileRef g(raw);
    AviStreamRef s = GetStream(g.get(), streamtypeVIDEO);
    ASSERT_TRUE(s);
    ASSERT_EQ(AVIStreamLength(s.get()), 2);
    AviSampleInfo si;
    ASSERT_EQ(s->SampleInfo(1, si), AVIERR_OK);
    EXPECT_EQ(si.empty, last != 12);
    std::string frame(16, '\0');
    // Reading the empty frame succeeds with 0 bytes. The buffer has room for 13, so its size plays
    // no part in the result.
    ASSERT_EQ(AVIStreamRead(s.get(), 1, 1, frame.data(), 16, &bytes, nullptr), AVIERR_OK);
    EXPECT_EQ(frame.substr(0, static_cast<size_t>(bytes)), last == 12 ? std::string(12, 'b') : "");
  }
}

// Files made by the writer (with a palette change and sound) and by hand (OpenDML), cut at
// every byte and with bytes changed at random.
std::string WriterMadeFile() {
  testing_support::TempDir dir;
  const std::string path = dir.File("w.avi");
  {
    // The inner scope releases the streams and then the file, in reverse order of declaration,
    // before the bytes are read back.
    AviFileRef f = OpenFile(path, OF_WRITE | OF_CREATE);
    std::vector<RGBQUAD> pal(4, RGBQUAD{1, 2, 3, 0});
    AviStreamRef v = CreateVideo(f.get(), VideoInfo(4, 2, 5), BitmapFormat(4, 2, 8, pal));
    WriteSample(v.get(), 0, std::string(8, '\1'), AVIIF_KEYFRAME);
    pal[2] = RGBQUAD{9, 9, 9, 0};
    const std::string changed = BitmapFormat(4, 2, 8, pal);
    // The palette changes at position 2 and the next picture is written there too. Nothing is
    // written at position 1, so the file also has a gap.
    AVIStreamSetFormat(v.get(), 2, changed.data(), static_cast<int32_t>(changed.size()));
    WriteSample(v.get(), 2, std::string(8, '\2'), 0);
    PAVISTREAM s = nullptr;
    AVISTREAMINFO ai;
    ai.fccType = streamtypeAUDIO;
    ai.dwScale = 2;
    ai.dwRate = 16000;
    ai.dwSampleSize = 2;
    AVIFileCreateStream(f.get(), &s, &ai);
    AviStreamRef a(s);
    AVIStreamSetFormat(s, 0, &kWf, sizeof(kWf));
    // 20 samples of 2 bytes, matching the block size in kWf.
    AVIStreamWrite(s, 0, 20, std::string(40, 's').data(), 40, 0, nullptr, nullptr);
  }
  return testing_support::ReadFile(path);
}

TEST(AviHostileInput, FilesCutAtAnyByteOpenOrFailCleanly) {
  const std::string files[] = {WriterMadeFile(), OpenDmlFile("ix00"), SmallAvi(NormalStreams())};
  for (const std::string& whole : files) {
    ASSERT_GT(whole.size(), 100u);
    // The uncut file has to open, or the cuts below would be testing a file that was broken from
    // the start.
    ASSERT_EQ(Exercise(whole), AVIERR_OK);
    // Starts with the empty file. One of 2000 bytes or fewer is cut at every length, as the skip
    // below can't apply to it.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      // The writer's file is mostly header padding: there every 97th cut is enough.
      if (cut > 400 && cut + 2000 < whole.size() && cut % 97 != 0) continue;
      const HRESULT r = Exercise(whole.substr(0, cut));
      ASSERT_TRUE(r == AVIERR_OK || r == AVIERR_BADFORMAT) << cut;
    }
  }
}

TEST(AviHostileInput, RandomlyChangedBytesNeverCrash) {
  const std::string files[] = {WriterMadeFile(), OpenDmlFile("00ix"), SmallAvi(NormalStreams())};
  // A fixed seed gives the same changes in each run, so a failing round can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat quickly, the lowest simply alternating, and the %
    // below would pick them up; the shift drops them.
    return seed >> 8;
  };
  for (const std::string& whole : files) {
    // The interesting bytes: headers at the start, chunks and indexes at the end.
    std::vector<size_t> where;
    for (size_t k = 0; k < whole.size(); ++k)
      if (k < 600 || k + 1200 > whole.size()) where.push_back(k);
    for (int round = 0; round < 1500; ++round) {
      std::string bytes = whole;
      const int changes = 1 + static_cast<int>(next() % 4);
      for (int c = 0; c < changes; ++c) {
        const size_t at = where[next() % where.size()];
        // One change in three writes 0xFF, which turns a size, count or offset into a huge or
        // negative one far more often than random values do.
        bytes[at] = static_cast<char>(next() % 3 == 0 ? 0xFF : next());
      }
      const HRESULT r = Exercise(bytes);
      ASSERT_TRUE(r == AVIERR_OK || r == AVIERR_BADFORMAT) << round;
    }
  }
}

}  // namespace
