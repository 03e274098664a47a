// Encoders on worker threads must make the stream one encoder makes, packet for packet.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "platform/vcm/compressors.h"
#include "platform/vcm/encoder_pool.h"
#include "platform/vcm_pictures_test.h"

using namespace platform;
using namespace vcm_test;

namespace {

TEST(EncoderPool, PlansShareOutOnlyWhatSeparateEncodersCodeAlike) {
  const struct {
    AVCodecID codec;
    uint32_t bytesPerSecond;
    int interval;
    unsigned cores;
    unsigned workers;
    int32_t run;
  } cases[] = {
      {AV_CODEC_ID_MJPEG, 0, 12, 4, 4, 1},  // every picture alone
      {AV_CODEC_ID_FFV1, 0, 12, 4, 4, 12},  // whole groups from a key frame
      {AV_CODEC_ID_FFV1, 0, 0, 4, 4, 1},    // every picture a key frame
      {AV_CODEC_ID_MJPEG, 0, 12, 1, 1, 0},  // one core: one encoder
      {AV_CODEC_ID_MJPEG, 0, 12, 2, 2, 1},
      {AV_CODEC_ID_FFV1, 0, 12, 2, 1, 0},       // its slice threads serve two cores
      {AV_CODEC_ID_MJPEG, 50000, 12, 4, 1, 0},  // a data rate is kept over the pictures
      {AV_CODEC_ID_MSVIDEO1, 0, 12, 4, 1, 0},   // pictures built on the ones before
      {AV_CODEC_ID_MPEG4, 0, 12, 4, 1, 0},
  };
  for (const auto& c : cases) {
    const AVCodec* codec = avcodec_find_encoder(c.codec);
    if (!codec) continue;
    SCOPED_TRACE(codec->name);
    EncoderSettings s;
    s.bytesPerSecond = c.bytesPerSecond;
    const EncoderPool::Plan plan =
        EncoderPool::PlanFor(codec, s, c.interval, 64 * 48 * 3, 64 * 48, c.cores);
    EXPECT_EQ(plan.workers, c.workers);
    EXPECT_EQ(plan.run, c.run);
    if (plan.workers > 1) {
      EXPECT_EQ(plan.queued, static_cast<size_t>(plan.run) + 1);
    }
  }
  // Pictures so large that the groups would not fit in memory keep one encoder.
  const AVCodec* ffv1 = avcodec_find_encoder(AV_CODEC_ID_FFV1);
  ASSERT_NE(ffv1, nullptr);
  EXPECT_EQ(EncoderPool::PlanFor(ffv1, {}, 12, size_t{7680} * 4320 * 3, 7680 * 4320, 16).workers,
            1u);
}

// Pictures 0 .. count - 1 through one encoder, then through a pool on `cores`; the packets and
// their key frame flags must agree.
void ExpectSameStream(const char* code, uint32_t keyFrameEvery, unsigned cores, int count) {
  const CompressorEntry* e = Need(code);
  if (!e) return;
  const int w = 64, h = 48;
  const std::vector<uint8_t> format = Format(w, h, 24);
  EncoderSettings s;
  s.quality = 8000;
  s.keyFrameEvery = keyFrameEvery;
  s.threads = 1;
  std::unique_ptr<VideoEncoder> one;
  ASSERT_EQ(VideoEncoder::Open(e->codec, e->fourcc, format, s, &one), AVIERR_OK);
  std::unique_ptr<EncoderPool> pool;
  ASSERT_EQ(EncoderPool::Open(e->codec, e->fourcc, format, s, cores, &pool), AVIERR_OK);
  EXPECT_GT(pool->Shares().workers, 1u);
  EXPECT_EQ(pool->OutputFormat(), one->OutputFormat());
  std::vector<EncodedFrame> fromPool;
  for (int k = 0; k < count; ++k) {
    const std::vector<uint8_t> pixels = Pixels(w, h, 24, k);
    ASSERT_EQ(pool->Submit(format, pixels, false), AVIERR_OK);
    // Taken a few behind, as the save takes them, so that several encoders work at once.
    while (pool->Outstanding() > pool->Window()) {
      fromPool.emplace_back();
      ASSERT_EQ(pool->Take(&fromPool.back()), AVIERR_OK);
    }
  }
  while (pool->Outstanding() > 0) {
    fromPool.emplace_back();
    ASSERT_EQ(pool->Take(&fromPool.back()), AVIERR_OK);
  }
  ASSERT_EQ(fromPool.size(), static_cast<size_t>(count));
  int keys = 0;
  for (int k = 0; k < count; ++k) {
    EncodedFrame packet;
    ASSERT_EQ(one->Encode(Pixels(w, h, 24, k), k == 0, &packet), AVIERR_OK);
    EXPECT_EQ(fromPool[k].data, packet.data) << "picture " << k;
    EXPECT_EQ(fromPool[k].keyFrame, packet.keyFrame) << "picture " << k;
    keys += packet.keyFrame;
  }
  if (keyFrameEvery > 1) {
    EXPECT_LT(keys, count) << "the groups were really groups";
  }
}

TEST(EncoderPool, Ffv1GroupsComeOutAsFromOneEncoder) {
  ExpectSameStream("FFV1", 5, 4, 23);
  ExpectSameStream("FFV1", 0, 6, 30);  // the codec's own interval
}

TEST(EncoderPool, MotionJpegPicturesComeOutAsFromOneEncoder) {
  ExpectSameStream("MJPG", 0, 4, 17);
}

}  // namespace
