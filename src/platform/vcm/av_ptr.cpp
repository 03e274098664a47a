/*
 * Builds a same-size picture converter that works on several threads, with a default thread count
 * kept between 1 and 8.
 */
#include "platform/vcm/av_ptr.h"

#include "platform/base/cores.h"

#include <algorithm>
#include <thread>

extern "C" {
#include <libavutil/opt.h>
}

namespace platform::av {

using platform::UsableCores;

int PictureThreads() {
  return static_cast<int>(std::clamp(UsableCores(), 1u, 8u));
}

SwsPtr MakeThreadedScaler(int width, int height, AVPixelFormat from, AVPixelFormat to, int flags,
                          int threads) {
  SwsPtr s(sws_alloc_context());
  if (!s) return nullptr;
  SwsContext* c = s.get();
  // The options must be set before sws_init_context, which sets up the conversion from them. If
  // that call refuses, s frees the context on return.
  av_opt_set_int(c, "srcw", width, 0);
  av_opt_set_int(c, "srch", height, 0);
  av_opt_set_int(c, "dstw", width, 0);
  av_opt_set_int(c, "dsth", height, 0);
  av_opt_set_int(c, "src_format", from, 0);
  av_opt_set_int(c, "dst_format", to, 0);
  av_opt_set_int(c, "sws_flags", flags, 0);
  av_opt_set_int(c, "threads", threads > 0 ? threads : PictureThreads(), 0);
  if (sws_init_context(c, nullptr, nullptr) < 0) return nullptr;
  return s;
}

}  // namespace platform::av
