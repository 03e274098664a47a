/*
 * Talks to the user over plain C streams when there are no windows: messages, questions, status
 * lines and a percentage go to one output stream, and answers come from an input stream. The
 * streams are borrowed: nothing here closes them, so they must outlive the objects that use them.
 * Each method flushes what it wrote before it waits or returns, so a prompt or half-drawn line
 * shows at once.
 */
#include "platform/services/console_services.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace platform {

ConsoleServices::ConsoleServices(std::FILE* err, std::FILE* in) : err_(err), in_(in) {}

void ConsoleServices::ShowMessage(const std::string& text) {
  std::fprintf(err_, "%s\n", text.c_str());
  std::fflush(err_);
}

Answer ConsoleServices::Ask(const std::string& text) {
  std::fprintf(err_, "%s\n", text.c_str());
  // The test looks at the input, not at err_, so a run with piped input gets Abort even when its
  // messages reach a terminal.
  if (!in_ || !isatty(fileno(in_))) {
    std::fprintf(err_, "(no terminal to answer: Abort)\n");
    std::fflush(err_);
    return Answer::Abort;
  }
  for (;;) {
    std::fprintf(err_, "[y]es, [n]o, [a]bort, a[l]l? ");
    std::fflush(err_);
    char line[64];
    // End of input or a read error counts as Abort; without this return the loop would prompt
    // forever.
    if (!std::fgets(line, sizeof line, in_)) return Answer::Abort;
    switch (std::tolower(static_cast<unsigned char>(line[0]))) {
      case 'y': return Answer::Yes;
      case 'n': return Answer::No;
      case 'a': return Answer::Abort;
      case 'l': return Answer::All;
      default: break;
    }
  }
}

void ConsoleServices::Beep() {
  if (isatty(fileno(err_))) {
    std::fputc('\a', err_);
    std::fflush(err_);
  }
}

bool ConsoleServices::OpenWithDefaultApp(const std::string& path) {
  return SpawnDefaultApp(path);
}

ConsoleStatusText::ConsoleStatusText(std::string name, std::FILE* err)
    : name_(std::move(name)), err_(err) {}

void ConsoleStatusText::SetCaption(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  // An empty text is stored but not printed, so "A", "", "A" prints A twice while "A", "A" prints
  // it once.
  if (text.empty()) return;
  if (name_.empty()) {
    std::fprintf(err_, "%s\n", text.c_str());
  } else {
    std::fprintf(err_, "%s: %s\n", name_.c_str(), text.c_str());
  }
  std::fflush(err_);
}

ConsoleGauge::ConsoleGauge(std::FILE* err) : err_(err), tty_(isatty(fileno(err)) != 0) {}

ConsoleGauge::~ConsoleGauge() {
  EndLine();
}

void ConsoleGauge::SetProgress(int percent) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  // lineOpen_ is part of the test so that a first call with 0, equal to the initial percent_,
  // still draws.
  if (percent == percent_ && lineOpen_) return;
  percent_ = percent;
  if (!tty_ || !visible_) return;
  std::fprintf(err_, "\r%3d%%", percent_);
  std::fflush(err_);
  lineOpen_ = true;
}

void ConsoleGauge::Hide() {
  visible_ = false;
  EndLine();
}

void ConsoleGauge::EndLine() {
  if (!lineOpen_) return;
  std::fputc('\n', err_);
  std::fflush(err_);
  lineOpen_ = false;
}

bool SpawnDefaultApp(const std::string& path) {
  // Passed as one argument, never through a shell, so no file name can run a command.
  std::string program = "xdg-open", file = path;  // the spawn wants writable strings
  std::vector<char*> argv{program.data(), file.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) return false;
  // xdg-open hands the file over and returns at once; reap it so no zombie is left.
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  return (x && *x) || (w && *w);
}

}  // namespace platform
