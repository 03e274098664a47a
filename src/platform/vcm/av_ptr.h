// Owning pointers for the libav objects this layer uses.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace platform::av {

struct CodecContextDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;

// A converter between two pictures of one size that cuts each picture into slices for several
// threads (PictureThreads() when threads is 0); use it with sws_scale_frame. Null when
// libswscale refuses the formats.
SwsPtr MakeThreadedScaler(int width, int height, AVPixelFormat from, AVPixelFormat to, int flags,
                          int threads = 0);

// Threads for one picture conversion or one encoder: the machine's cores, at most 8.
int PictureThreads();

}  // namespace platform::av
