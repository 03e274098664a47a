#include "support/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "support/riff_walker.h"

extern char** environ;

namespace testing_support {

TempDir::TempDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/reelsmith-test-XXXXXX";
  if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
  path_ = base;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ScreenshotPath(const std::string& name) {
  const std::filesystem::path folder =
      std::filesystem::path(REELSMITH_BINARY_DIR) / "test-screenshots";
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {
std::string Drain(int fd) {
  std::string s;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  return s;
}

// The files a judge is asked about: ffmpeg's inputs, and any existing file ffprobe is given.
std::vector<std::string> JudgedFiles(const std::vector<std::string>& argv,
                                     const std::string& workdir) {
  std::vector<std::string> files;
  if (argv.empty()) return files;
  const std::string program = std::filesystem::path(argv[0]).filename().string();
  if (program != "ffmpeg" && program != "ffprobe") return files;
  for (size_t i = 1; i < argv.size(); ++i) {
    if (program == "ffmpeg" && argv[i - 1] != "-i") continue;
    std::filesystem::path p(argv[i]);
    if (p.is_relative() && !workdir.empty()) p = std::filesystem::path(workdir) / p;
    std::error_code error;
    if (std::filesystem::is_regular_file(p, error)) files.push_back(p.string());
  }
  return files;
}
}  // namespace

int RunProgram(const std::vector<std::string>& argv, std::string* out, std::string* err,
               const std::string& workdir, const std::vector<std::string>& env,
               std::source_location where) {
  // Players forgive a RIFF file's faults of layout; every file judged is also walked strictly.
  for (const std::string& file : JudgedFiles(argv, workdir)) ExpectWellFormedRiff(file, where);
  // Output goes to temporary files so that large outputs cannot block the child.
  std::string outName = std::filesystem::temp_directory_path().string() + "/reelsmith-out-XXXXXX";
  std::string errName = std::filesystem::temp_directory_path().string() + "/reelsmith-err-XXXXXX";
  int outFd = mkstemp(outName.data()), errFd = mkstemp(errName.data());
  if (outFd < 0 || errFd < 0) throw std::runtime_error("mkstemp failed");
  unlink(outName.c_str());
  unlink(errName.c_str());
  // The child reports a failed exec through this pipe; a successful one closes it unwritten.
  int execFds[2];
  if (pipe2(execFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  pid_t pid = fork();
  if (pid == 0) {
    close(execFds[0]);
    dup2(outFd, 1);
    dup2(errFd, 2);
    int nullFd = open("/dev/null", O_RDONLY);
    dup2(nullFd, 0);
    if (!workdir.empty() && chdir(workdir.c_str()) != 0) _exit(127);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    const int error = errno;
    if (write(execFds[1], &error, sizeof error) != sizeof error) _exit(126);
    _exit(127);
  }
  close(execFds[1]);
  int execError = 0;
  const bool execFailed = read(execFds[0], &execError, sizeof execError) == sizeof execError;
  close(execFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  lseek(outFd, 0, SEEK_SET);
  lseek(errFd, 0, SEEK_SET);
  if (out) *out = Drain(outFd);
  if (err) *err = Drain(errFd);
  close(outFd);
  close(errFd);
  // Only a name looked up on PATH is an installed tool; a path names one of our own programs.
  if (execFailed && execError == ENOENT && argv[0].find('/') == std::string::npos)
    Installed(false, argv[0], where);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveProgram(const std::string& name) {
  return RunProgram({"sh", "-c", "command -v \"$0\" >/dev/null", name}) == 0;
}

bool MissingFails() {
  const char* ci = std::getenv("CI");
  const char* required = std::getenv("REELSMITH_REQUIRE_JUDGES");
  return (ci && std::string_view(ci) == "true") || (required && std::string_view(required) == "1");
}

namespace {
// GTEST_SKIP and GTEST_FAIL_AT return from the function they are in; here that is only this one,
// so the test goes on. A skip leaves it reported skipped unless something in it fails; the failure
// is fatal, so that a missing judge found in SetUp keeps the test body from running.
void RecordMissing(const std::string& name, const std::source_location& where) {
  if (MissingFails())
    GTEST_FAIL_AT(where.file_name(), static_cast<int>(where.line()))
        << name << " not installed (required when CI=true or REELSMITH_REQUIRE_JUDGES=1)";
  else
    GTEST_SKIP() << name << " not installed";
}
}  // namespace

bool Installed(bool present, const std::string& name, std::source_location where) {
  if (!present) RecordMissing(name, where);
  return present;
}

bool HaveJudges(std::initializer_list<const char*> programs, std::source_location where) {
  for (const char* p : programs)
    if (!Installed(HaveProgram(p), p, where)) return false;
  return true;
}

}  // namespace testing_support
