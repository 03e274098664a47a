// libav's log. Nothing libav logs reaches the program's output: corrupt input is expected, and
// the program says in its own words what failed. While a capture lives, though, what libav logs
// on the capturing thread, or about an object the capture watches, is kept in it, so that a
// codec's refusal can be explained in libav's words.
#pragma once

#include <string>
#include <thread>
#include <vector>

namespace platform {

// Routes libav's log to the captures (once per process); every use of libav calls it first.
void QuietLibav();

class LibavLogCapture {
 public:
  LibavLogCapture();
  ~LibavLogCapture();
  LibavLogCapture(const LibavLogCapture&) = delete;
  LibavLogCapture& operator=(const LibavLogCapture&) = delete;

  // Also keeps what is logged about obj (a codec context, its private data) on other threads,
  // such as a codec's own workers.
  void Watch(const void* obj);
  // The warnings and errors kept so far, one line each as "name: text", where name is the
  // logging object's (a codec's, a scaler's).
  std::vector<std::string> Lines() const;

 private:
  friend struct LibavLogRouter;
  // Called with the router's lock held.
  bool Wants(const void* obj) const;
  void Add(const char* name, const std::string& text);

  std::thread::id thread_ = std::this_thread::get_id();
  std::vector<const void*> watched_;
  std::vector<std::string> lines_;
  std::string pending_;  // a line libav has not finished yet
  std::string pendingName_;
};

// A line for an error code of libav ("Invalid argument").
std::string LibavErrorText(int code);

}  // namespace platform
