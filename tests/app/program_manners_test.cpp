// What every Linux command answers: --help, --version, a mistyped option, the progress line on
// a terminal, and where the text files go when the program cannot write beside itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/listing_place.h"
#include "app/program_options.h"
#include "app/progress_line.h"
#include "support/media_judge.h"
#include "support/test_support.h"

using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// A list of n small pictures, p0.bmp ...; the list's path.
std::string MakeList(const TempDir& dir, int n) {
  std::string list;
  for (int k = 0; k < n; ++k) {
    const std::string name = dir.File("p" + std::to_string(k) + ".bmp");
    testing_support::WriteBmp(name, 16, 12, 24, [k](int x, int y) {
      return testing_support::Pack({static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 20),
                                    static_cast<uint8_t>(k * 60)});
    });
    list += name + "\n";
  }
  WriteFile(dir.File("list.lst"), list);
  std::filesystem::create_directories(dir.File("config"));
  WriteFile(dir.File("config/Reelsmith.ini"), "[Application]\nSpawn=0\n");
  return dir.File("list.lst");
}

std::vector<std::string> Quiet(const TempDir& dir) {
  return {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_CONFIG_HOME=" + dir.File("config"),
          "XDG_DATA_HOME=" + dir.File("data")};
}

}  // namespace

TEST(ProgramOptions, TheFirstDoubleDashOptionDecides) {
  using app::TProgramOption;
  struct Case {
    std::vector<std::string> args;
    TProgramOption what;
    std::string unknown;
  } cases[] = {
      {{}, TProgramOption::None, ""},
      {{"HELP", "list.lst", "out.avi"}, TProgramOption::None, ""},
      {{"--no-window", "list.lst", "out.avi"}, TProgramOption::None, ""},
      {{"--NO-WINDOW", "QUALITY=5", "a", "b"}, TProgramOption::None, ""},
      {{"--", "a", "b"}, TProgramOption::None, ""},
      {{"-x", "a", "b"}, TProgramOption::None, ""},  // single dashes stay names
      {{"--help"}, TProgramOption::Help, ""},
      {{"-h"}, TProgramOption::Help, ""},
      {{"BITS=8", "--help", "a", "b"}, TProgramOption::Help, ""},
      {{"--version"}, TProgramOption::Version, ""},
      {{"--verbose", "--help"}, TProgramOption::Unknown, "--verbose"},
      {{"--help", "--verbose"}, TProgramOption::Help, ""},
      {{"--quality=5", "a", "b"}, TProgramOption::Unknown, "--quality=5"},
      {{"a", "b", "--nowindow"}, TProgramOption::Unknown, "--nowindow"},
  };
  for (const Case& c : cases) {
    const app::TProgramOptions got = app::ScanProgramOptions(c.args);
    EXPECT_EQ(got.What, c.what) << testing::PrintToString(c.args);
    EXPECT_EQ(got.Unknown, c.unknown) << testing::PrintToString(c.args);
  }
}

TEST(ProgramOptions, HelpAndVersionGoToStandardOutputWithStatus0) {
  TempDir dir;
  std::string out, err;
  for (const char* option : {"--help", "-h"}) {
    EXPECT_EQ(RunProgram({REELSMITH_EXE, option}, &out, &err, dir.Path(), Quiet(dir)), 0);
    EXPECT_TRUE(out.starts_with("Usage: reelsmith")) << out;
    // Every keyword option of the command line is named.
    for (const char* word :
         {"COMPRESSOR=CODE", "COMPRESSOR=?", "QUALITY=N", "BITS=N", "DIR=FOLDER", "--no-window",
          "HELP", "SHOWHELP", "COMPRESSORS", "SHOWCOMPRESSORS", "--version", "Exit status"})
      EXPECT_NE(out.find(word), std::string::npos) << word;
    EXPECT_EQ(err, "");
  }
  EXPECT_EQ(RunProgram({REELSMITH_EXE, "--version"}, &out, &err, dir.Path(), Quiet(dir)), 0);
  EXPECT_EQ(out, std::string("reelsmith ") + REELSMITH_VERSION + "\n");
  EXPECT_EQ(err, "");
  // Neither wrote a settings file nor a usage file.
  EXPECT_FALSE(std::filesystem::exists(dir.File("config")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("data")));
}

TEST(ProgramOptions, AnUnknownOptionIsOneHintLineAndStatus1BeforeAnyBuild) {
  TempDir dir;
  const std::string list = MakeList(dir, 2);
  std::string out, err;
  EXPECT_EQ(RunProgram({REELSMITH_EXE, "--frobnicate", "HELP", list, dir.File("out.avi")}, &out,
                       &err, dir.Path(), Quiet(dir)),
            1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("--frobnicate"), std::string::npos) << err;
  EXPECT_NE(err.find("--help"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.AVI")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("data")));  // HELP was not carried out
  // The settings file is as it was: the run never got as far as a build.
  EXPECT_EQ(ReadFile(dir.File("config/Reelsmith.ini")), "[Application]\nSpawn=0\n");
  // Alone it is no window start either, with or without a display.
  for (const char* display : {"DISPLAY=", "DISPLAY=:97531"}) {
    std::vector<std::string> env = Quiet(dir);
    env.push_back(display);
    EXPECT_EQ(RunProgram({REELSMITH_EXE, "--frobnicate"}, &out, &err, dir.Path(), env), 1);
    EXPECT_EQ(err, "reelsmith: unknown option --frobnicate; try 'reelsmith --help'.\n");
  }
}

// The decision alone, for the cases a test process cannot make for itself (an installed copy,
// a folder root could write but a user could not).
TEST(ListingPlace, BesideTheProgramOnlyOutsideTheInstallFoldersAndWhenWritable) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("prefix/bin"));
  std::filesystem::create_directory_symlink(dir.File("prefix"), dir.File("link"));
  const std::string bin = dir.File("prefix/bin/");
  struct Case {
    std::string program;
    bool writable;
    std::string dataHome, expected;
  } cases[] = {
      {dir.File("build/"), true, "", dir.File("build/")},
      {dir.File("build/"), false, "", "/home/u/.local/share/Reelsmith/"},
      {bin, true, "", "/home/u/.local/share/Reelsmith/"},  // installed, also for root
      {bin, true, "/data", "/data/Reelsmith/"},
      {dir.File("link/bin/"), true, "", "/home/u/.local/share/Reelsmith/"},  // another spelling
      {dir.File("prefix/bin"), true, "/data/", "/data/Reelsmith/"},
      {dir.File("prefix/"), true, "", dir.File("prefix/")},
  };
  for (const Case& c : cases) {
    app::TListingPlaceInputs in;
    in.ProgramFolder = c.program;
    in.InstalledFolders = {"/usr/bin/", bin};
    in.ProgramFolderWritable = c.writable;
    in.DataHome = c.dataHome;
    in.Home = "/home/u";
    EXPECT_EQ(app::ChooseListingFolder(in), c.expected) << c.program << " " << c.writable;
  }
}

TEST(ListingPlace, TheWrittenFileIsNamedOnStandardError) {
  TempDir dir;
  const std::string exe = dir.File("reelsmith");
  std::filesystem::copy_file(REELSMITH_EXE, exe);
  for (const char* keyword : {"HELP", "COMPRESSORS"}) {
    std::string err;
    ASSERT_EQ(RunProgram({exe, keyword}, nullptr, &err, dir.Path(), Quiet(dir)), 0) << err;
    const std::string file = dir.File(keyword == std::string("HELP") ? "PARAMS.TXT" : "CODECS.TXT");
    EXPECT_NE(err.find("reelsmith: wrote " + file + "\n"), std::string::npos) << err;
    EXPECT_TRUE(ReadFile(file).starts_with("FILE=" + file + "\n"));
  }
}

namespace {

// The progress line's output for a build the way the engine reports it.
std::string Drive(int frames, int columns, const std::vector<std::string>& names,
                  const std::string& message = {}) {
  std::FILE* file = std::tmpfile();
  {
    app::TProgressLine line(names, file, columns);
    engine::TBuildProgress c = line.Controls();
    c.FileNameLabel.SetCaption("Building out.AVI");
    c.CommentLabel.SetCaption("Writing Images.");
    for (int k = 1; k <= frames; ++k) {
      c.DecodeLabel.SetCaption("Decoding JPEG file.");
      c.DecodeLabel.SetCaption("");
      c.PaletteLabel.SetCaption("New palette at #" + std::to_string(k - 1));
      c.BuildNumberLabel.SetCaption("Adding #" + std::to_string(k));
      c.FileSizeLabel.SetCaption("File Size: " + std::to_string(k * 3) + "KB");
      if (k == 2 && !message.empty()) c.CommentLabel.SetCaption(message);
    }
    c.BuildGauge.Hide();
  }
  std::string text;
  std::rewind(file);
  for (int ch; (ch = std::fgetc(file)) != EOF;) text += static_cast<char>(ch);
  std::fclose(file);
  return text;
}

}  // namespace

TEST(ProgressLine, OneLineRewrittenWithFrameTotalPercentFileAndRate) {
  const std::string text =
      Drive(3, 80, {"/pics/alpha.bmp", "/pics/beta.bmp", "/pics/gamma.jpg"}, "Can't find x.bmp");
  // The messages before the first frame are lines of their own.
  ASSERT_TRUE(text.starts_with("Building out.AVI\nWriting Images.\n")) << text;
  EXPECT_NE(text.find("\rFrame 1 of 3  33%  alpha.bmp"), std::string::npos) << text;
  EXPECT_NE(text.find("\rFrame 2 of 3  66%  beta.bmp"), std::string::npos) << text;
  EXPECT_NE(text.find("\rFrame 3 of 3 100%  gamma.jpg"), std::string::npos) << text;
  EXPECT_NE(text.find("File Size: 6KB"), std::string::npos) << text;  // the size of frame 2
  // A message in between replaces the line and the line comes back under it.
  const auto message = text.find("\rCan't find x.bmp");
  ASSERT_NE(message, std::string::npos) << text;
  const std::string rest = text.substr(message + 1, text.find('\n', message) - message - 1);
  EXPECT_EQ(rest.find_first_not_of(' ', 16), std::string::npos) << rest;  // blanked, no more
  EXPECT_EQ(text.substr(text.find('\n', message) + 1, 7), "\rFrame ");
  // Neither the palette nor the decoding state is news; no colours or other escapes.
  EXPECT_EQ(text.find("New palette"), std::string::npos);
  EXPECT_EQ(text.find("Decoding"), std::string::npos);
  EXPECT_EQ(text.find('\033'), std::string::npos);
  EXPECT_TRUE(text.ends_with("\n"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;  // 2 before, 1 message, end
}

TEST(ProgressLine, ALongNameGivesWayOnANarrowTerminal) {
  const std::string name = "/p/" + std::string(100, 'n') + "-tail.bmp";
  const std::string text = Drive(2, 50, {name, name});
  std::vector<std::string> drawn;
  for (size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at + 1))
    drawn.push_back(text.substr(at + 1, text.find_first_of("\r\n", at + 1) - at - 1));
  // Two frames, and the last once more with the size that came after it.
  ASSERT_EQ(drawn.size(), 3u) << text;
  for (const std::string& line : drawn) {
    EXPECT_LE(line.size(), 49u) << line;  // never wraps
    EXPECT_TRUE(line.starts_with("Frame ")) << line;
  }
  EXPECT_NE(drawn[1].find("-tail.bmp"), std::string::npos) << drawn[1];  // the end is kept
}

namespace {

// Runs the program on a pseudo-terminal in dir: what the terminal showed, and the exit status.
std::string OnATerminal(const TempDir& dir, const std::vector<std::string>& args, int* status) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return "forkpty failed";
  if (pid == 0) {
    if (chdir(dir.Path().c_str()) != 0) _exit(126);
    for (const std::string& e : Quiet(dir)) putenv(strdup(e.c_str()));
    std::vector<char*> argv{const_cast<char*>(REELSMITH_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(REELSMITH_EXE, argv.data());
    _exit(127);
  }
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(master);
  int wait = 0;
  waitpid(pid, &wait, 0);
  *status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return text;
}

}  // namespace

// The real program on a pseudo-terminal, as a user at a console sees it.
TEST(ProgressLine, ABuildOnATerminalUpdatesOneLine) {
  TempDir dir;
  const std::string list = MakeList(dir, 4);
  int status = -1;
  const std::string text = OnATerminal(dir, {"--no-window", list, "out"}, &status);
  EXPECT_EQ(status, 0) << text;
  EXPECT_NE(text.find("\rFrame 1 of 4  25%  p0.bmp"), std::string::npos) << text;
  EXPECT_NE(text.find("\rFrame 4 of 4 100%  p3.bmp"), std::string::npos) << text;
  EXPECT_NE(text.find(" fps"), std::string::npos) << text;
  EXPECT_EQ(text.find("Adding #"), std::string::npos) << text;  // the plain lines are gone
  EXPECT_EQ(text.find('\033'), std::string::npos) << text;
  EXPECT_TRUE(std::filesystem::exists(dir.File("out.AVI")));
}

// A note the build writes itself (JPEG images decoded to 256 colours) while the line is open
// starts on a line of its own, and the progress line comes back under it.
TEST(ProgressLine, TheBuildsOwnNoteStartsOnALineOfItsOwn) {
  REQUIRE_JUDGE("ffmpeg");
  TempDir dir;
  MakeList(dir, 2);
  ASSERT_EQ(RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=16x12",
                        "-frames:v", "1", dir.File("photo.jpg")}),
            0);
  WriteFile(dir.File("list.lst"), "p0.bmp\nphoto.jpg\np1.bmp\n");
  int status = -1;
  const std::string text = OnATerminal(dir, {"list.lst", "out"}, &status);
  EXPECT_EQ(status, 0) << text;
  const auto note = text.find("JPEG images are decoded to 256 colours");
  ASSERT_NE(note, std::string::npos) << text;
  ASSERT_GT(note, 0u);
  EXPECT_EQ(text[note - 1], '\n') << text;
  EXPECT_LT(text.find("\rFrame 1 of 3"), note) << text;
  EXPECT_NE(text.find("\rFrame 3 of 3 100%  p1.bmp", note), std::string::npos) << text;
}

// The last line of a console build shows the finished file's size, headers and indexes included,
// on a terminal (the progress line drawn once more) and into a pipe alike.
TEST(ProgressLine, TheLastLineShowsTheFinishedFilesSize) {
  TempDir dir;
  const std::string list = MakeList(dir, 4);
  int status = -1;
  const std::string terminal = OnATerminal(dir, {"--no-window", list, "tty"}, &status);
  ASSERT_EQ(status, 0) << terminal;
  std::string piped;
  ASSERT_EQ(RunProgram({REELSMITH_EXE, list, "pipe"}, nullptr, &piped, dir.Path(), Quiet(dir)), 0)
      << piped;
  auto shown = [&](const char* name) {
    return "File Size: " + std::to_string(std::filesystem::file_size(dir.File(name)) / 1000) + "KB";
  };
  // The terminal turns "\n" into "\r\n".
  ASSERT_TRUE(terminal.ends_with("\r\n")) << terminal;
  const std::string last = terminal.substr(terminal.rfind('\r', terminal.size() - 3) + 1);
  EXPECT_TRUE(last.starts_with("Frame 4 of 4 100%")) << last;
  EXPECT_TRUE(last.ends_with("  " + shown("tty.AVI") + "\r\n")) << last;
  EXPECT_TRUE(piped.ends_with("\n" + shown("pipe.AVI") + "\n")) << piped;
}
