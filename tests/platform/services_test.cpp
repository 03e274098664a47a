/*
 * Tests the console, scripted and diagnostic service implementations by comparing the text they
 * write or the calls they record. Output goes to temporary files that Contents reads back whole,
 * so wording, indentation and line count are all checked. Where a test goes through services() or
 * diagnostics(), a scoped guard decides which object receives the calls.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/services/console_services.h"
#include "platform/services/diagnostics.h"
#include "support/scripted_services.h"

namespace {
// Flushes before rewinding so that buffered output is included. c is an int because a char could
// not tell the byte 0xFF from EOF.
std::string Contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(c));
  return s;
}
}  // namespace

TEST(ConsoleServices, MessagesAndStatusChangesAreLinesAndNobodyAnswersWithoutATerminal) {
  std::FILE* err = std::tmpfile();
  std::FILE* in = std::tmpfile();  // a file, not a terminal
  std::fputs("y\n", in);
  std::rewind(in);
  platform::ConsoleServices console(err, in);
  console.ShowMessage("Initialization failed.");
  // A "y" is waiting in the input, yet the answer is Abort: input that is not a terminal does not
  // count as a reply.
  EXPECT_EQ(console.Ask("Overwrite a.bmp?"), platform::Answer::Abort);

  platform::ConsoleStatusText label("CommentLabel", err);
  label.SetCaption("Writing Images.");
  label.SetCaption("Writing Images.");  // unchanged: no second line
  label.SetCaption("Writing Audio.");
  EXPECT_EQ(label.Caption(), "Writing Audio.");

  platform::ConsoleGauge gauge(err);  // not a terminal: no percentage lines
  gauge.SetProgress(50);
  // The value is kept even though nothing was printed for it; the full text comparison below would
  // show any stray line.
  EXPECT_EQ(gauge.Progress(), 50);

  std::string text = Contents(err);
  EXPECT_EQ(text,
            "Initialization failed.\nOverwrite a.bmp?\n(no terminal to answer: Abort)\n"
            "CommentLabel: Writing Images.\nCommentLabel: Writing Audio.\n");
  std::fclose(err);
  std::fclose(in);
}

TEST(ScriptedServices, RecordsCallsAndAnswersFromTheQueue) {
  platform::ScriptedServices ui;
  platform::ScopedServices scope(ui);
  ui.answers = {platform::Answer::Yes, platform::Answer::All};
  int pumped = 0;
  ui.onProcessMessages = [&] { ++pumped; };
  // This reaches ui through the installed seam, so the calls below also prove that the scope
  // routes them there.
  auto& s = platform::services();
  EXPECT_EQ(s.Ask("one"), platform::Answer::Yes);
  EXPECT_EQ(s.Ask("two"), platform::Answer::All);
  // The third question is still recorded, which is why the count of asks below is 3 with only two
  // answers queued.
  EXPECT_EQ(s.Ask("three"), platform::Answer::Abort);  // queue empty
  s.ProcessMessages();
  s.Beep();
  EXPECT_TRUE(s.OpenWithDefaultApp("/x/PARAMS.TXT"));
  EXPECT_EQ(pumped, 1);
  EXPECT_EQ(ui.Count("ask"), 3);
  EXPECT_EQ(ui.Count("beep"), 1);
  EXPECT_EQ(ui.Opened(), std::vector<std::string>{"/x/PARAMS.TXT"});
}

TEST(Diagnostics, BatchIndentsEachLineAndTheDebugLogWritesOnlyWhenAskedFor) {
  // Two lines in one report, so a prefix put only at the start of the report would be noticed.
  const std::string detail =
      "cinepak: width and height must be multiples of four\nInvalid argument";
  std::FILE* out = std::tmpfile();
  platform::StreamDiagnostics batch(out);
  batch.Report(detail);
  batch.Report("");  // nothing to add: no line
  EXPECT_EQ(Contents(out),
            "  cinepak: width and height must be multiples of four\n  Invalid argument\n");
  std::fclose(out);

  struct Case {
    const char* setting;  // REELSMITH_DEBUG's value, nullptr when not set
    std::string log;
  } cases[] = {
      {nullptr, ""},
      {"",
       "reelsmith debug: cinepak: width and height must be multiples of four\n"
       "reelsmith debug: Invalid argument\n"},
      {"1",
       "reelsmith debug: cinepak: width and height must be multiples of four\n"
       "reelsmith debug: Invalid argument\n"},
  };
  for (const Case& c : cases) {
    std::FILE* log = std::tmpfile();
    platform::DebugLogDiagnostics window(c.setting, log);
    // Being set is what enables the log, whatever the value; only nullptr turns it off.
    EXPECT_EQ(window.Enabled(), c.setting != nullptr);
    window.Report(detail);
    EXPECT_EQ(Contents(log), c.log) << (c.setting ? c.setting : "(not set)");
    std::fclose(log);
  }

  // By default the variable decides, when the sink is made.
  unsetenv("REELSMITH_DEBUG");
  EXPECT_FALSE(platform::DebugLogDiagnostics().Enabled());
  setenv("REELSMITH_DEBUG", "yes", 1);
  EXPECT_TRUE(platform::DebugLogDiagnostics().Enabled());
  unsetenv("REELSMITH_DEBUG");
}

TEST(Diagnostics, WithNothingInstalledReportsGoNowhere) {
  testing::internal::CaptureStderr();
  platform::diagnostics().Report("dropped");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::FILE* out = std::tmpfile();
  platform::StreamDiagnostics sink(out);
  {
    // The sink is installed only until the closing brace, so the report after it must not reach
    // out.
    platform::ScopedDiagnostics scope(sink);
    platform::diagnostics().Report("kept");
  }
  platform::diagnostics().Report("dropped again");
  // Only the report made inside the scope is there, with the two-space indent of
  // StreamDiagnostics.
  EXPECT_EQ(Contents(out), "  kept\n");
  std::fclose(out);
}
