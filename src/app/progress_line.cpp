#include "app/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "engine/list_files.h"
#include "image/dib_object.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace app {

namespace {

int TerminalColumns(std::FILE* err) {
  winsize size{};
  if (::ioctl(::fileno(err), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// The number at the end of "Adding #12"; -1 without one.
int TrailingNumber(const std::string& text) {
  size_t start = text.size();
  while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
  // At most nine digits are taken, so the value stays below 1000000000 and std::stoi cannot
  // overflow a 32-bit int.
  if (start == text.size() || text.size() - start > 9) return -1;
  return std::stoi(text.substr(start));
}

}  // namespace

TProgressLine::TProgressLine(std::vector<std::string> frames, std::FILE* err, int columns)
    : frames_(std::move(frames)),
      err_(err),
      columns_(columns > 0 ? columns : TerminalColumns(err)),
      start_(std::chrono::steady_clock::now()) {}

TProgressLine::~TProgressLine() {
  Break();
}

engine::TBuildProgress TProgressLine::Controls() {
  return {fileName_, buildNumber_, decode_, comment_, fileSizeLabel_, palette_, gauge_};
}

// A list that cannot be opened gives no frames; Draw then takes the frame number as the total.
std::vector<std::string> TProgressLine::FramesOf(const std::string& listFile) {
  std::vector<std::string> frames;
  engine::TTextListReader reader;
  if (!reader.Open(listFile)) return frames;
  std::string line;
  while (reader.ReadLine(line))
    if (platform::FileExists(line)) frames.push_back(line);
  return frames;
}

void TProgressLine::Label::SetCaption(const std::string& text) {
  // An unchanged text prints nothing, while an empty one is still stored, so the same message can
  // appear again after a clear.
  if (text == text_) return;
  text_ = text;
  if (!text.empty()) line_.Caption(role_, text);
}

void TProgressLine::Gauge::Hide() {
  visible_ = false;
  // The build is over: a size that came after the last frame (the finished file's) is shown.
  if (line_.fileSize_ != line_.drawnSize_) line_.Draw();
  line_.Break();
}

void TProgressLine::Caption(Role role, const std::string& text) {
  switch (role) {
    case Role::BuildNumber:
      if (const int n = TrailingNumber(text); n > 0) {
        frame_ = n;
        Draw();
        return;
      }
      break;
    case Role::FileSize: fileSize_ = text; return;  // shown with the next frame
    case Role::Decode:
      if (text == image::kDecodingJPEGText) return;  // a passing state, not news
      break;
    case Role::Palette:
      if (text.starts_with("New palette at")) return;  // every frame of a palette build
      break;
    case Role::FileName:
    case Role::Comment: break;
  }
  Message(text);
}

void TProgressLine::Message(const std::string& text) {
  const size_t was = drawn_;
  if (was > 0) {
    // Over the progress line, blanking what the message leaves of it.
    std::fputc('\r', err_);
    std::fputs(text.c_str(), err_);
    // With 60 characters on screen and a message of 20, this prints 40 blanks.
    if (text.size() < was) std::fprintf(err_, "%*s", static_cast<int>(was - text.size()), "");
    std::fputc('\n', err_);
    // Cleared before Draw, which would otherwise pad the fresh line for text that is no longer on
    // it.
    drawn_ = 0;
    Draw();
  } else {
    std::fprintf(err_, "%s\n", text.c_str());
    std::fflush(err_);
  }
}

void TProgressLine::Draw() {
  if (frame_ <= 0) return;
  const int total = std::max(static_cast<int>(frames_.size()), frame_);
  const int percent = frame_ * 100 / total;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  char head[64];
  std::snprintf(head, sizeof head, "Frame %d of %d %3d%%", frame_, total, percent);
  std::string rate;
  if (seconds > 0) {  // frames per second since the build began
    char text[32];
    std::snprintf(text, sizeof text, "%.1f fps", frame_ / seconds);
    rate = text;
  }
  std::string file;
  if (frame_ <= static_cast<int>(frames_.size()))
    file = platform::FileNamePart(frames_[static_cast<size_t>(frame_ - 1)]);
  // The line must never wrap, or "\r" would rewrite only its last row: on a narrow terminal the
  // file size goes first, then the name gives way, keeping its end.
  const size_t width = static_cast<size_t>(std::max(columns_ - 1, 20));
  const size_t headSize = std::string(head).size();
  std::string tail = rate.empty() ? "" : "  " + rate;
  const size_t minName = std::min<size_t>(file.size(), 12);
  if (!fileSize_.empty() && headSize + 2 + minName + tail.size() + 2 + fileSize_.size() <= width)
    tail += "  " + fileSize_;
  const size_t fixed = headSize + 2 + tail.size();
  if (fixed + file.size() > width) {
    const size_t room = width > fixed ? width - fixed : 0;
    file = room > 3 ? "..." + file.substr(file.size() - (room - 3)) : std::string();
  }
  std::string line = std::string(head) + (file.empty() ? "" : "  " + file) + tail;
  if (line.size() > width) line.resize(width);
  std::fputc('\r', err_);
  std::fputs(line.c_str(), err_);
  if (line.size() < drawn_) std::fprintf(err_, "%*s", static_cast<int>(drawn_ - line.size()), "");
  std::fflush(err_);
  drawn_ = std::max(line.size(), drawn_);
  drawnSize_ = fileSize_;
}

void TProgressLine::Break() {
  if (drawn_ == 0) return;
  std::fputc('\n', err_);
  std::fflush(err_);
  drawn_ = 0;
}

}  // namespace app
