// libav's log: quiet by default; a capture keeps what concerns the call that made it.
#include "platform/vcm/av_log.h"

#include <gtest/gtest.h>

#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

using platform::LibavLogCapture;

namespace {

// A context to log about: its name in the log is the codec's.
struct Context {
  Context() : ctx(avcodec_alloc_context3(avcodec_find_encoder(AV_CODEC_ID_MJPEG))) {}
  ~Context() { avcodec_free_context(&ctx); }
  AVCodecContext* ctx;
};

}  // namespace

TEST(LibavLog, ACaptureKeepsWarningsAndErrorsOfItsThreadAndOfWhatItWatches) {
  testing::internal::CaptureStderr();
  platform::QuietLibav();
  Context watched, other;
  {
    LibavLogCapture capture;
    capture.Watch(watched.ctx);
    av_log(nullptr, AV_LOG_ERROR, "refused %dx%d\n", 17, 9);
    av_log(watched.ctx, AV_LOG_WARNING, "in two ");
    av_log(watched.ctx, AV_LOG_WARNING, "pieces\n");
    av_log(nullptr, AV_LOG_INFO, "chatter\n");  // below warnings: never kept
    std::thread([&] {
      av_log(other.ctx, AV_LOG_ERROR, "another job's error\n");
      av_log(watched.ctx, AV_LOG_ERROR, "from the codec's worker\n");
    }).join();
    av_log(nullptr, AV_LOG_ERROR, "unfinished");
    EXPECT_EQ(capture.Lines(),
              (std::vector<std::string>{"libav: refused 17x9", "mjpeg: in two pieces",
                                        "mjpeg: from the codec's worker", "libav: unfinished"}));
    {
      LibavLogCapture inner;  // the newest capture on a thread takes that thread's lines
      av_log(nullptr, AV_LOG_ERROR, "\nfor the inner one\n");
      EXPECT_EQ(inner.Lines(), std::vector<std::string>{"libav: for the inner one"});
    }
    EXPECT_EQ(capture.Lines().size(), 4u);
  }
  av_log(nullptr, AV_LOG_ERROR, "nobody listens\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // nothing ever reaches the output
}
