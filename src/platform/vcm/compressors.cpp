#include "platform/vcm/compressors.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/vcm/av_log.h"
#include "platform/vcm/dib_format.h"
#include "platform/vcm/encoder.h"

namespace platform {

// The first character sits in the lowest byte: 0x34363248 gives "H264". A zero byte ends the text
// early.
std::string FourCCText(FOURCC code) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
    if (c == '\0') break;
    s += c;
  }
  return s;
}

FOURCC UpperFourCC(FOURCC code) {
  FOURCC r = 0;
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<unsigned char>((code >> (8 * i)) & 0xFF);
    r |= static_cast<FOURCC>(std::toupper(c)) << (8 * i);
  }
  return r;
}

namespace {

bool Printable(FOURCC code) {
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<unsigned char>((code >> (8 * i)) & 0xFF);
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// The size of one key frame of these pixels at this quality; 0 when the encoder fails.
size_t EncodedSize(const AVCodec* codec, FOURCC fourcc, int width, int height,
                   std::span<const uint8_t> pixels, int32_t quality) {
  std::vector<uint8_t> format = MakePackedDib(width, height, 24, {});
  std::span<const uint8_t> header(format.data(), sizeof(BITMAPINFOHEADER));
  std::unique_ptr<VideoEncoder> enc;
  EncoderSettings settings;
  settings.quality = quality;
  if (VideoEncoder::Open(codec, fourcc, header, settings, &enc) != AVIERR_OK) return 0;
  EncodedFrame packet;
  if (enc->Encode(pixels, true, &packet) != AVIERR_OK) return 0;
  return packet.data.size();
}

// An encoder counts as installed when it opens and turns a picture into a packet at once.
// Some codecs accept only a few sizes, so a handful of common ones are tried; the one that
// worked is kept for TakesQuality.
bool WorksHere(const AVCodec* codec, FOURCC fourcc, CompressorEntry& entry) {
  static const int kSizes[][2] = {{64, 64}, {176, 144}, {352, 288}, {720, 576}, {720, 480}};
  for (const auto& size : kSizes) {
    const std::vector<uint8_t> grey(DibStride(size[0], 24) * size[1], 0x80);
    if (EncodedSize(codec, fourcc, size[0], size[1], grey, 7500) == 0) continue;
    entry.probeWidth = size[0];
    entry.probeHeight = size[1];
    return true;
  }
  return false;
}

std::vector<CompressorEntry> Enumerate() {
  const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
  // Candidates per codec: the codec's default encoder first, then other software encoders,
  // hardware ones last.
  std::map<int, std::vector<const AVCodec*>> byCodec;
  void* it = nullptr;
  while (const AVCodec* c = av_codec_iterate(&it)) {
    if (c->type != AVMEDIA_TYPE_VIDEO || !av_codec_is_encoder(c)) continue;
    if (c->id == AV_CODEC_ID_RAWVIDEO) continue;  // uncompressed is no compressor
    if (c->capabilities & AV_CODEC_CAP_EXPERIMENTAL) continue;
    byCodec[c->id].push_back(c);
  }
  std::vector<CompressorEntry> list;
  std::set<FOURCC> taken;  // codes compared without case; the first codec that works keeps it
  for (auto& [id, encoders] : byCodec) {
    const FOURCC fourcc = av_codec_get_tag(tags, static_cast<AVCodecID>(id));
    if (fourcc == 0 || !Printable(fourcc) || taken.count(UpperFourCC(fourcc))) continue;
    const AVCodec* preferred = avcodec_find_encoder(static_cast<AVCodecID>(id));
    std::stable_sort(encoders.begin(), encoders.end(), [&](const AVCodec* a, const AVCodec* b) {
      auto rank = [&](const AVCodec* c) {
        if (c == preferred) return 0;
        return (c->capabilities & (AV_CODEC_CAP_HARDWARE | AV_CODEC_CAP_HYBRID)) ? 2 : 1;
      };
      return rank(a) < rank(b);
    });
    for (const AVCodec* c : encoders) {
      CompressorEntry e;
      if (!WorksHere(c, fourcc, e)) continue;
      e.fourcc = fourcc;
      e.code = FourCCText(fourcc);
      e.description = c->long_name ? c->long_name : "";
      e.codec = c;
      e.encoder = c->name;
      list.push_back(std::move(e));
      taken.insert(UpperFourCC(fourcc));
      break;
    }
  }
  std::sort(list.begin(), list.end(), [](const CompressorEntry& a, const CompressorEntry& b) {
    const FOURCC ua = UpperFourCC(a.fourcc), ub = UpperFourCC(b.fourcc);
    const std::string ta = FourCCText(ua), tb = FourCCText(ub);
    if (ta != tb) return ta < tb;
    return std::string_view(a.codec->name) < std::string_view(b.codec->name);
  });
  return list;
}

}  // namespace

const std::vector<CompressorEntry>& InstalledCompressors() {
  // The log is silenced before the trials, where refusals are expected. The static is built once,
  // even when several threads call, and is const, so pointers to its entries stay valid.
  static const std::vector<CompressorEntry> list = [] {
    QuietLibav();
    return Enumerate();
  }();
  return list;
}

bool TakesQuality(const CompressorEntry& entry) {
  // Asked for by the compression dialog only, so builds and the catalogue do not pay for the
  // two encodes; the answer is kept per entry (the list never changes).
  static std::mutex lock;
  static std::map<const CompressorEntry*, bool> known;
  const std::lock_guard<std::mutex> hold(lock);
  if (const auto it = known.find(&entry); it != known.end()) return it->second;
  const int width = entry.probeWidth, height = entry.probeHeight;
  bool takes = false;
  if (entry.codec && width > 0 && height > 0) {
    // A noisy picture at the lowest and at the highest quality comes out in two sizes for the
    // quantiser and constant-quality codecs, not for the lossless ones or those without one.
    std::vector<uint8_t> noise(DibStride(width, 24) * static_cast<size_t>(height));
    uint32_t seed = 1;
    for (uint8_t& byte : noise) {
      seed = seed * 1664525u + 1013904223u;
      byte = static_cast<uint8_t>(seed >> 24);
    }
    const size_t worst = EncodedSize(entry.codec, entry.fourcc, width, height, noise, 0);
    const size_t best = EncodedSize(entry.codec, entry.fourcc, width, height, noise, 10000);
    takes = worst != 0 && best != 0 && worst != best;
  }
  known.emplace(&entry, takes);
  return takes;
}

const CompressorEntry* FindCompressor(FOURCC code) {
  const FOURCC wanted = UpperFourCC(code);
  for (const CompressorEntry& e : InstalledCompressors())
    if (UpperFourCC(e.fourcc) == wanted) return &e;
  return nullptr;
}

namespace {

void FillInfo(const CompressorEntry& e, ICINFO* info) {
  info->fccType = ICTYPE_VIDEO;
  info->fccHandler = e.fourcc;
  info->szName = e.encoder;
  info->szDescription = e.description;
}

}  // namespace

bool ICInfo(FOURCC fccType, uint32_t index, ICINFO* info) {
  // A type of 0 matches too. A caller can count index up from 0 until false comes back; info is
  // left untouched then.
  if (fccType != 0 && fccType != ICTYPE_VIDEO) return false;
  const auto& list = InstalledCompressors();
  if (index >= list.size()) return false;
  FillInfo(list[index], info);
  return true;
}

std::unique_ptr<Compressor> ICOpen(FOURCC fccType, FOURCC fccHandler, uint32_t mode) {
  (void)mode;  // every compressor here can be queried and used to compress
  if (fccType != 0 && fccType != ICTYPE_VIDEO && fccType != streamtypeVIDEO) return nullptr;
  const CompressorEntry* e = FindCompressor(fccHandler);
  if (!e) return nullptr;
  return std::make_unique<Compressor>(*e);
}

bool ICGetInfo(const Compressor* ic, ICINFO* info) {
  if (!ic || !info) return false;
  FillInfo(ic->Entry(), info);
  return true;
}

// Taking a reference leaves the caller's pointer null, so a second close does nothing.
void ICClose(std::unique_ptr<Compressor>& ic) {
  ic.reset();
}

}  // namespace platform
