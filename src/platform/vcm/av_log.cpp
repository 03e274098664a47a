#include "platform/vcm/av_log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace platform {

// The callback is one for the whole process and libav calls it from any thread, so the list of
// captures it feeds is guarded by one lock.
struct LibavLogRouter {
  static LibavLogRouter& Get() {
    static LibavLogRouter router;
    return router;
  }

  static void Callback(void* obj, int level, const char* format, va_list args) {
    if (level > AV_LOG_WARNING) return;  // information and debugging texts are never kept
    LibavLogRouter& r = Get();
    std::lock_guard lock(r.mutex);
    // The newest capture first: it belongs to the call now running.
    auto it = std::find_if(r.captures.rbegin(), r.captures.rend(),
                           [&](const LibavLogCapture* c) { return c->Wants(obj); });
    if (it == r.captures.rend()) return;
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    const AVClass* cls = obj ? *static_cast<AVClass* const*>(obj) : nullptr;
    (*it)->Add(cls && cls->item_name ? cls->item_name(obj) : "libav", text);
  }

  std::mutex mutex;
  std::vector<LibavLogCapture*> captures;
};

void QuietLibav() {
  static std::once_flag once;
  std::call_once(once, [] {
    av_log_set_level(AV_LOG_QUIET);
    av_log_set_callback(&LibavLogRouter::Callback);
  });
}

LibavLogCapture::LibavLogCapture() {
  QuietLibav();
  LibavLogRouter& r = LibavLogRouter::Get();
  std::lock_guard lock(r.mutex);
  r.captures.push_back(this);
}

LibavLogCapture::~LibavLogCapture() {
  LibavLogRouter& r = LibavLogRouter::Get();
  std::lock_guard lock(r.mutex);
  std::erase(r.captures, this);
}

void LibavLogCapture::Watch(const void* obj) {
  if (!obj) return;
  std::lock_guard lock(LibavLogRouter::Get().mutex);
  watched_.push_back(obj);
}

std::vector<std::string> LibavLogCapture::Lines() const {
  std::lock_guard lock(LibavLogRouter::Get().mutex);
  std::vector<std::string> lines = lines_;
  if (!pending_.empty()) lines.push_back(pendingName_ + ": " + pending_);
  return lines;
}

bool LibavLogCapture::Wants(const void* obj) const {
  return thread_ == std::this_thread::get_id() ||
         std::find(watched_.begin(), watched_.end(), obj) != watched_.end();
}

void LibavLogCapture::Add(const char* name, const std::string& text) {
  // libav may send one line in several pieces; the line is the first piece's object's.
  if (pending_.empty()) pendingName_ = name;
  for (char c : text) {
    if (c != '\n') {
      pending_ += c;
      continue;
    }
    if (!pending_.empty()) lines_.push_back(pendingName_ + ": " + pending_);
    pending_.clear();
    pendingName_ = name;
  }
}

std::string LibavErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace platform
