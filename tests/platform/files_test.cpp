/*
 * Exercises whole-file reading and writing on real files in a temporary directory. One path is
 * overwritten several times and read back, failures become strings through ErrorText so that exact
 * messages can be compared, and the out-of-room case runs in a forked child whose exit code
 * carries the verdict to the parent.
 */
#include "platform/base/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/text.h"
#include "support/test_support.h"

using platform::FileError;
using platform::ReadWholeFile;
using platform::WriteWholeFile;
using testing_support::TempDir;

namespace {

// The text of the FileError that f throws, or "" when it throws none.
template <typename F>
std::string ErrorText(F f) {
  try {
    f();
  } catch (const FileError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(WholeFiles, BytesRoundTripAndReplaceWhatWasThere) {
  TempDir dir;
  const std::string path = dir.File("a.bin");
  // The 5000 bytes are longer than anything written after them, so a write that did not truncate
  // would leave x bytes at the end and fail the comparison.
  testing_support::WriteFile(path, std::string(5000, 'x'));
  const std::vector<uint8_t> bytes = {0, 255, 13, 10, 26, 0, 'B', 'M'};
  WriteWholeFile(path, bytes);
  EXPECT_EQ(ReadWholeFile(path), bytes);
  WriteWholeFile(path, std::string_view("text\r\n"));
  EXPECT_EQ(testing_support::ReadFile(path), "text\r\n");
  WriteWholeFile(path, std::span<const uint8_t>());
  EXPECT_TRUE(ReadWholeFile(path).empty());
}

TEST(WholeFiles, FailuresThrowFileErrorWithTheirText) {
  TempDir dir;
  const std::string missing = dir.File("missing.bmp");
  EXPECT_EQ(ErrorText([&] { ReadWholeFile(missing); }), "Cannot open file " + missing);
  EXPECT_EQ(ErrorText([&] { ReadWholeFile(dir.Path()); }), "Cannot open file " + dir.Path());
  const std::string nowhere = dir.File("no/such/folder.bmp");
  EXPECT_EQ(ErrorText([&] { WriteWholeFile(nowhere, std::string_view("x")); }),
            "Cannot create file " + nowhere);
}

// A write that runs out of room throws and leaves no half-written file.
TEST(WholeFiles, AShortWriteLeavesNoFileBehind) {
  TempDir dir;
  const std::string path = dir.File("full.bin");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of killing the process
    const rlimit limit{4096, 4096};
    // The limit applies to the whole process, so only the child sets it. The write below asks for
    // 1048576 bytes where 4096 are allowed.
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string text =
        ErrorText([&] { WriteWholeFile(path, std::vector<uint8_t>(1 << 20, 7)); });
    // _exit ends the child here without flushing inherited stdio buffers or running the rest of
    // the tests a second time.
    _exit(text == "Cannot write file " + path && !platform::FileExists(path) ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
