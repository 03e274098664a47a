#include "engine/avi_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/avi_error_text.h"
#include "engine/avi_reader.h"
#include "image/dib_object.h"
#include "platform/avifile/compressed_stream.h"
#include "platform/avifile/save_options.h"
#include "platform/base/text.h"
#include "platform/services/diagnostics.h"
#include "platform/services/services.h"

namespace engine {

using namespace platform;

// ---- TAVIStreams -------------------------------------------------------------------------------

AVICOMPRESSOPTIONS& TAVIStreams::Options(int slot) {
  // A slot outside 0 to 15 makes at() throw; a negative one becomes a huge index in the cast and
  // throws too.
  auto& options = slots_.at(static_cast<size_t>(slot)).options;
  if (!options) options = std::make_unique<AVICOMPRESSOPTIONS>();
  return *options;
}

void TAVIStreams::ReleaseCompressed(int slot) {
  Compressed(slot).reset();
}

void TAVIStreams::ReleaseAll() {
  for (Slot& s : slots_) {
    s.compressed.reset();
    s.plain.reset();
  }
}

// ---- TAVIWriter --------------------------------------------------------------------------------

bool TAVIWriter::OpenFile(const std::string& name) {
  created_.reset();
  auto* slot = file_.put();
  errno = 0;
  const HRESULT r = AVIFileOpen(slot, name, OF_WRITE | OF_CREATE);
  if (r != AVIERR_OK) {
    const int error = errno;
    return Result(r, error != 0 ? std::string(std::strerror(error)) + ": " + name : std::string());
  }
  Result(r);
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0) created_ = Created{name, st.st_dev, st.st_ino};
  return true;
}

// Opening truncated whatever stood under the name, so the file there holds nothing but what this
// build wrote: removing it loses nothing the user had. A file put in its place since is not ours.
void TAVIWriter::DiscardFile() {
  streams_.ReleaseAll();
  file_.reset();  // finishes the file, which closes it
  if (!created_) return;
  struct stat st {};
  // The name alone proves nothing, since another file may have taken it; device and inode together
  // identify the file that OpenFile recorded.
  if (::stat(created_->name.c_str(), &st) == 0 && st.st_dev == created_->device &&
      st.st_ino == created_->inode)
    std::remove(created_->name.c_str());
  created_.reset();
}

bool TAVIWriter::CreateVideoStream(int slot, int32_t width, int32_t rate, int32_t height) {
  StreamInfo = AVISTREAMINFO{};
  StreamInfo.fccType = streamtypeVIDEO;
  // Rate divided by scale gives the frames per second, so with a scale of 1 the rate is the frame
  // rate itself: 24 means 24 frames a second.
  StreamInfo.dwScale = 1;
  StreamInfo.dwRate = static_cast<uint32_t>(rate);
  StreamInfo.rcFrame = {0, 0, width, height};
  return Result(AVIFileCreateStream(file_.get(), streams_.Plain(slot).put(), &StreamInfo));
}

bool TAVIWriter::CreateStream(int slot, AVISTREAMINFO info) {
  if (info.fccType == streamtypeAUDIO) {
    // The info is a by-value copy, so the caller's record keeps its own name. Clearing the field
    // and copying at most one character less than its size keeps the text terminated.
    std::memset(info.szName, 0, sizeof info.szName);
    std::strncpy(info.szName, "Audio Stream", sizeof info.szName - 1);
  }
  return Result(AVIFileCreateStream(file_.get(), streams_.Plain(slot).put(), &info));
}

namespace {

// A paletted picture's format with its colour table filled up to every colour the bit count can
// index (the missing entries black). A palette change may only replace entries of the stream's
// own table, so a first picture with a short table would leave no room for a later picture's
// fuller one; with the whole table in the stream format every later palette fits. Empty when the
// picture needs no filling.
std::vector<uint8_t> WithWholeColourTable(const image::TPackedDIB& picture) {
  const platform::BITMAPINFOHEADER& bi = *picture.Info;
  if (bi.biBitCount == 0 || bi.biBitCount > 8 || bi.biCompression != platform::BI_RGB ||
      bi.biSize != sizeof(platform::BITMAPINFOHEADER))
    return {};
  const uint32_t whole = 1u << bi.biBitCount;
  const uint32_t used = picture.ColorsUsed;
  // The copy below relies on the header being followed directly by four-byte entries, so other
  // layouts are left alone. For example, an 8-bit picture with 16 colours has 40 + 4 * 16 = 104
  // bytes of format; the filled one has 40 + 4 * 256 = 1064, the last 960 of them zero.
  if (used >= whole || picture.InfoSize != static_cast<int32_t>(bi.biSize + 4 * used)) return {};
  std::vector<uint8_t> format(bi.biSize + 4 * whole, 0);
  std::memcpy(format.data(), picture.Info, static_cast<size_t>(picture.InfoSize));
  auto* header = reinterpret_cast<platform::BITMAPINFOHEADER*>(format.data());
  header->biClrUsed = whole;
  if (header->biClrImportant > whole) header->biClrImportant = 0;
  return format;
}

}  // namespace

bool TAVIWriter::SetFormatOn(PAVISTREAM stream, const image::TPackedDIB& picture) {
  if (!picture.Info) return Result(AVIERR_BADPARAM);
  // A 40-byte header claiming bit fields names no masks, so no reader knows its pixels. Every
  // picture the loaders make is plain RGB; this keeps a stray one out of the file.
  const uint32_t compression = picture.Info->biCompression;
  if (compression == platform::BI_BITFIELDS || compression == platform::BI_ALPHABITFIELDS)
    return Result(AVIERR_BADFORMAT,
                  "The picture's format has bit fields, which the stream cannot "
                  "carry.");
  const std::vector<uint8_t> whole = WithWholeColourTable(picture);
  const void* info = whole.empty() ? static_cast<const void*>(picture.Info) : whole.data();
  auto set = [&](int32_t size) {
    HRESULT r = AVIStreamSetFormat(stream, Position, info, size);
    return Result(r, r != AVIERR_OK && stream ? stream->LastError() : std::string());
  };
  if (!whole.empty()) return set(static_cast<int32_t>(whole.size()));
  if (set(picture.InfoSize)) return true;
  // Some headers claim a table size of their own: try once more with the size they state.
  int64_t size = int64_t{picture.Info->biSize} + 4 * int64_t{picture.Info->biClrUsed};
  if (size > picture.InfoSize) return false;
  return set(static_cast<int32_t>(size));
}

bool TAVIWriter::SetFormat(int slot, const image::TPackedDIB& picture) {
  return SetFormatOn(streams_.Plain(slot).get(), picture);
}

bool TAVIWriter::SetCompressedFormat(int slot, const image::TPackedDIB& picture) {
  return SetFormatOn(streams_.Compressed(slot).get(), picture);
}

bool TAVIWriter::SetStreamFormat(int slot, int32_t position, const void* format, int32_t size) {
  return Result(AVIStreamSetFormat(streams_.Plain(slot).get(), position, format, size));
}

bool TAVIWriter::WriteOn(PAVISTREAM stream, const image::TPackedDIB& picture) {
  int32_t bytes = 0;
  bool ok = Result(AVIStreamWrite(stream, Position, 1, picture.Bits, picture.BitsSize, WriteFlags,
                                  nullptr, &bytes));
  // A failed write counts as zero bytes, so BytesWritten holds only what succeeded. Position is
  // not touched here; the caller advances it.
  LastBytes = ok ? bytes : 0;
  BytesWritten += LastBytes;
  return ok;
}

bool TAVIWriter::WriteSample(int slot, const image::TPackedDIB& picture) {
  return WriteOn(streams_.Plain(slot).get(), picture);
}

bool TAVIWriter::WriteCompressedSample(int slot, const image::TPackedDIB& picture) {
  return WriteOn(streams_.Compressed(slot).get(), picture);
}

void TAVIWriter::DefaultOptions(int slot) {
  AVICOMPRESSOPTIONS& o = streams_.Options(slot);
  o = AVICOMPRESSOPTIONS{};
  o.fccType = streamtypeVIDEO;
  o.dwFlags = 0x10000;
  o.fccHandler = 0;
  o.dwQuality = 7500;
}

void TAVIWriter::SetCompressorOptions(int slot, const std::string& code, int32_t quality) {
  // The record is cleared in place, so nothing from earlier defaults or an earlier dialog
  // survives. MakeCompressed reads this same record, so the options have to be set before it is
  // called.
  AVICOMPRESSOPTIONS& o = streams_.Options(slot);
  o = AVICOMPRESSOPTIONS{};
  o.fccType = streamtypeVIDEO;
  o.dwFlags = 0x10000;
  o.fccHandler = mmioStringToFOURCC(code);
  o.dwQuality = static_cast<uint32_t>(quality);
}

bool TAVIWriter::AskOptions(Window* owner, bool& cancelled) {
  // Empty slots are skipped, so the two lists are packed and matched by index, not by slot number.
  // The option pointers lead to the slots' own records, so the dialog's choices are there when
  // MakeCompressed runs.
  std::vector<PAVISTREAM> streams;
  std::vector<AVICOMPRESSOPTIONS*> options;
  for (int i = 0; i < TAVIStreams::kSlots; ++i) {
    if (!streams_.Plain(i)) continue;
    streams.push_back(streams_.Plain(i).get());
    options.push_back(&streams_.Options(i));
  }
  if (streams.empty()) return false;
  cancelled = AVISaveOptions(owner, 0, static_cast<int32_t>(streams.size()), streams.data(),
                             options.data()) == 0;
  return true;
}

bool TAVIWriter::MakeCompressed(int slot) {
  std::string reason;
  HRESULT r = AVIMakeCompressedStream(streams_.Compressed(slot).put(), streams_.Plain(slot).get(),
                                      &streams_.Options(slot), nullptr, &reason);
  return Result(r, std::move(reason));
}

bool TAVIWriter::ExtendTo(int slot, int32_t length) {
  PAVISTREAM s = streams_.Plain(slot).get();
  // One empty sample at the last index is enough to lengthen the stream. If the last image went to
  // position 10 and 5 flips followed, Position is 15 and the stream holds 11 frames; writing at 14
  // makes it 15.
  if (!s || length <= AVIStreamLength(s)) return true;
  return Result(AVIStreamWrite(s, length - 1, 1, nullptr, 0, 0, nullptr, nullptr));
}

// ---- TWriteVideo -------------------------------------------------------------------------------

TWriteVideo::TWriteVideo(const TBuildProgress& progress) : Progress(progress) {
  // These are defaults only; Open reads Settings, so a caller with its own values must assign them
  // before calling it.
  Settings.FramesPerSecond = 24;
  Settings.KeyFrames = true;
  Settings.DialogOwner = nullptr;
  Settings.AskForCompression = false;
  Settings.UseCompressorCode = false;
  Settings.CompressorCode = "msvc";
  Settings.Quality = 7500;
  writer_.Position = 0;
}

TWriteVideo::~TWriteVideo() {
  if (wroteFrame_)
    writer_.ExtendTo(0, writer_.Position);
  else
    writer_.DiscardFile();
}

void TWriteVideo::Fail(const std::string& message) {
  services().ShowMessage(message);
  // LastReason belongs to the latest writer call, so Fail has to run before another call replaces
  // it.
  if (!writer_.LastReason.empty()) diagnostics().Report(writer_.LastReason);
}

bool TWriteVideo::Open(const std::string& aviName, const image::TPackedDIB& first,
                       bool& cancelled) {
  auto& ui = services();
  if (!writer_.OpenFile(aviName)) {
    ui.ShowMessage("Unable To Open " + aviName);
    return false;
  }
  if (!first.Info || !writer_.CreateVideoStream(0, first.Info->biWidth, Settings.FramesPerSecond,
                                                first.Info->biHeight)) {
    ui.ShowMessage("Unable to Create Video Stream.");
    return false;
  }
  // From here on a false return leaves the created file in place; the destructor removes it, as no
  // frame was written.
  writer_.WriteFlags = Settings.KeyFrames ? AVIIF_KEYFRAME : 0;
  if (Settings.BitsPerPixel < 8) {  // 1- and 4-bit videos are never compressed
    Settings.AskForCompression = false;
    Settings.UseCompressorCode = false;
  }
  bool lastFormat = false;
  if (Settings.UseCompressorCode) {
    writer_.DefaultOptions(0);
    writer_.SetCompressorOptions(0, Settings.CompressorCode, Settings.Quality);
    if (!writer_.MakeCompressed(0)) {
      Fail("Unable to make stream compressed.");
      // Clearing both flags makes Compressing() false, so the build goes on uncompressed: the
      // dialog is skipped and the plain stream gets the format further down.
      Settings.AskForCompression = Settings.UseCompressorCode = false;
    } else {
      lastFormat = writer_.SetCompressedFormat(0, first);
    }
  }
  if (Settings.AskForCompression) {
    writer_.DefaultOptions(0);
    bool userCancelled = false;
    if (!writer_.AskOptions(Settings.DialogOwner, userCancelled)) {
      ui.ShowMessage("Unable to get compression dialog.");
      return false;
    }
    if (userCancelled) {
      // Only ever set to true here, so the caller must pass it in as false. It lets the caller
      // tell a user's cancel, which needs no message, from a failure.
      cancelled = true;
      return false;
    }
    writer_.Streams().ReleaseCompressed(0);  // the dialog's choice replaces the code's
    if (writer_.MakeCompressed(0)) {
      lastFormat = writer_.SetCompressedFormat(0, first);
    } else {
      Fail("Unable to make stream compressed.");
      Settings.AskForCompression = Settings.UseCompressorCode = false;
    }
  }
  if (!Compressing()) lastFormat = writer_.SetFormat(0, first);
  if (!lastFormat) {
    Fail("Unable to Set the Video Stream Format");
    return false;
  }
  return true;
}

bool TWriteVideo::WriteFrame(const image::TPackedDIB& picture, bool paletteChanged) {
  const int32_t pos = writer_.Position;
  // The new palette must be set before the picture is written, so that both apply from the same
  // position. A refused palette is only shown as a status; the picture is still written.
  if (paletteChanged) {
    bool ok =
        Compressing() ? writer_.SetCompressedFormat(0, picture) : writer_.SetFormat(0, picture);
    image::ShowStatus(&Progress.PaletteLabel,
                      ok ? "New palette at #" + std::to_string(pos)
                         : "Unable to add new palette at " + std::to_string(pos));
  }
  bool ok =
      Compressing() ? writer_.WriteCompressedSample(0, picture) : writer_.WriteSample(0, picture);
  if (!ok) {
    image::ShowStatus(&Progress.CommentLabel, "Error writing image #" + std::to_string(pos));
  } else {
    wroteFrame_ = true;
  }
  // Counts the picture bytes written so far, without headers, palettes or audio, in units of 1000:
  // 2345678 bytes show as 2345KB.
  image::ShowStatus(&Progress.FileSizeLabel,
                    "File Size: " + std::to_string(writer_.BytesWritten / 1000) + "KB");
  return ok;
}

bool TWriteVideo::WriteAudio(const std::string& fileName) {
  std::string detail;
  HRESULT code = AVIERR_OK;
  TAVIReader reader;
  AVISTREAMINFO info{};
  std::vector<uint8_t> format;
  // Each failing step returns through this helper, which keeps the text and code for the single
  // message at the end.
  auto fail = [&](std::string d, HRESULT c) {
    detail = std::move(d);
    code = c;
    return false;
  };
  auto copy = [&]() -> bool {
    if (!FileExists(fileName)) return fail(fileName + " not Found. ", AVIERR_ERROR);
    if (!reader.Open(fileName)) return fail("Unable to open " + fileName, AVIERR_ERROR);
    if (!reader.HasAudio) return fail(" Audio not found in " + fileName, AVIERR_ERROR);
    PAVISTREAM source = reader.AudioStream.get();
    if (HRESULT r = AVIStreamInfo(source, &info); r != AVIERR_OK)
      return fail("Unable to get Wave Information.", r);
    if (!writer_.CreateStream(1, info))
      return fail("Unable to create wave stream.", writer_.LastResult);
    int32_t size = 0;
    // The first call, without a buffer, asks only for the size; the second fills a buffer of that
    // size.
    HRESULT r = AVIStreamReadFormat(source, 0, nullptr, &size);
    if (r == AVIERR_OK && size > 0) {
      format.assign(static_cast<size_t>(size), 0);
      r = AVIStreamReadFormat(source, 0, format.data(), &size);
    }
    // A successful call that reports no format bytes has a zero code, so a bad-format code stands
    // in for it in the message.
    if (r != AVIERR_OK || size <= 0)
      return fail("Unable to get the wave format.", r ? r : AVIERR_BADFORMAT);
    if (!writer_.SetStreamFormat(1, 0, format.data(), size))
      return fail("Unable to set the wave format.", writer_.LastResult);

    // The samples move in bounded pieces; a read that delivers nothing ends the copy.
    const int64_t blockBytes = std::max<uint32_t>(info.dwSampleSize, 1);
    // A piece is about 1 MiB: with 4-byte samples it is 262144 samples. A sample size of 0 counts
    // as 1, and a sample larger than 1 MiB still moves one at a time.
    const int32_t piece = static_cast<int32_t>(std::max<int64_t>(1, (1 << 20) / blockBytes));
    std::vector<uint8_t> buffer(static_cast<size_t>(piece * blockBytes));
    PAVISTREAM target = writer_.Streams().Plain(1).get();
    const int32_t end = AVIStreamStart(source) + static_cast<int32_t>(info.dwLength);
    // The source may start above zero while the target starts at 0: with a start of 100 and a
    // length of 500, reading runs from 100 to 600 and writing from 0 to 500.
    int32_t readPos = AVIStreamStart(source), writePos = 0;
    while (readPos < end) {
      int32_t bytes = 0, samples = 0;
      r = AVIStreamRead(source, readPos, std::min(piece, end - readPos), buffer.data(),
                        static_cast<int32_t>(buffer.size()), &bytes, &samples);
      if (r != AVIERR_OK) return fail("Unable to get the Wave Data.", r);
      if (samples <= 0) break;
      r = AVIStreamWrite(target, writePos, samples, buffer.data(), bytes, 0, nullptr, nullptr);
      if (r != AVIERR_OK) return fail("Unable to write Wave Data.", r);
      readPos += samples;
      writePos += samples;
    }
    return true;
  };
  if (copy()) return true;
  const std::string indent(18, ' ');
  services().ShowMessage("Error Writing Audio to AVI File.\nMore information: \n" + indent +
                         detail + "\n" + indent + AVIErrorText(code));
  return false;
}

}  // namespace engine
