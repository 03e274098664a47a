#include "engine/project_record.h"

#include <gtest/gtest.h>

#include <string>

using engine::ReadProjectRecord;
using engine::TProjectRecord;
using engine::TRecordEntry;
using engine::WriteProjectRecord;

namespace {

TProjectRecord Sample() {
  TProjectRecord record;
  record.FramesPerSecond = 24;
  record.Entries = {{"/home/u/pictures/a b,c=d.jpg", 3, false},
                    {"/home/u/.local/state/Reelsmith/reelsmith-x/000000t1.BMP", 1, true},
                    {"/odd/back\\slash\nnew line\rreturn ; [x]", 1000000, false},
                    {" leading and trailing space ", 7, true}};
  record.Build = {{"Compressor", "MJPG"}, {"Note", "two\nlines"}};
  return record;
}

// A valid record with one line changed: its text, and the text the change puts in its place.
std::string Valid() {
  return "[Reelsmith Project]\n"
         "Version=1\n"
         "FramesPerSecond=15\n"
         "Entries=2\n"
         "[Entries]\n"
         "1=2,file,/a.bmp\n"
         "2=1,temporary,/t/000000t1.BMP\n"
         "[Build]\n"
         "[End]\n";
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

}  // namespace

TEST(ProjectRecord, RoundTripKeepsEveryNameCountKindRateAndBuildKey) {
  const TProjectRecord record = Sample();
  const std::string text = WriteProjectRecord(record);
  const engine::TRecordReading reading = ReadProjectRecord(text);
  ASSERT_TRUE(reading.Record) << reading.Error;
  EXPECT_EQ(*reading.Record, record);
  EXPECT_EQ(reading.Record->TemporaryCount(), 2);
  // One line per entry: names with line ends are escaped.
  EXPECT_NE(text.find("3=1000000,file,/odd/back\\\\slash\\nnew line\\rreturn ; [x]\n"),
            std::string::npos)
      << text;
}

TEST(ProjectRecord, EmptyListAndHandWrittenVariantsRead) {
  TProjectRecord empty;
  const engine::TRecordReading reading = ReadProjectRecord(WriteProjectRecord(empty));
  ASSERT_TRUE(reading.Record) << reading.Error;
  EXPECT_TRUE(reading.Record->Entries.empty());
  // CR LF line ends, comments, blank lines, spaces around keys and numbers, no [Build], and no
  // line end after [End].
  const std::string hand =
      "; my frames\r\n\r\n[Reelsmith Project]\r\nVersion = 1\r\nFramesPerSecond= 30 \r\n"
      "Entries=1\r\n[Entries]\r\n; the first\r\n1= 5 , temporary ,/x.jpg\r\n[End]";
  const engine::TRecordReading h = ReadProjectRecord(hand);
  ASSERT_TRUE(h.Record) << h.Error;
  EXPECT_EQ(h.Record->FramesPerSecond, 30);
  EXPECT_EQ(h.Record->Entries, (std::vector<TRecordEntry>{{"/x.jpg", 5, true}}));
}

// Every refusal: the record is refused whole, and the message says what and where.
TEST(ProjectRecord, DamagedRecordsAreRefusedWholeWithOneMessage) {
  const std::string valid = Valid();
  ASSERT_TRUE(ReadProjectRecord(valid).Record) << ReadProjectRecord(valid).Error;
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"empty", "", "the record is empty"},
      {"cut after the entries", valid.substr(0, valid.find("[Build]")), "cut short"},
      {"cut inside a name", valid.substr(0, valid.find("a.bmp") + 2), "cut short"},
      {"cut inside [End]", valid.substr(0, valid.size() - 3), "cut short"},
      {"another file", "[Application]\nFPS=15\n", "line 1: not a Reelsmith project record"},
      {"key before the head", "x=1\n" + valid, "line 1: not a Reelsmith project record"},
      {"NUL byte", Replace(valid, "a.bmp", std::string("a\0.bmp", 6)),
       "line 6: the record holds a NUL"},
      {"newer version", Replace(valid, "Version=1", "Version=2"),
       "line 2: version 2 was written by a newer"},
      {"version zero", Replace(valid, "Version=1", "Version=0"), "line 2: the version must be"},
      {"version not first",
       Replace(valid, "Version=1\nFramesPerSecond=15", "FramesPerSecond=15\nVersion=1"),
       "line 2: the record must begin with its Version"},
      {"rate zero", Replace(valid, "FramesPerSecond=15", "FramesPerSecond=0"),
       "line 3: the frame rate"},
      {"rate too high", Replace(valid, "FramesPerSecond=15", "FramesPerSecond=10001"),
       "line 3: the frame rate"},
      {"rate negative", Replace(valid, "FramesPerSecond=15", "FramesPerSecond=-5"),
       "line 3: the frame rate"},
      {"rate missing", Replace(valid, "FramesPerSecond=15\n", ""),
       "the key FramesPerSecond is missing"},
      {"entries missing", Replace(valid, "Entries=2\n", ""), "the key Entries is missing"},
      {"entries not a number", Replace(valid, "Entries=2", "Entries=two"),
       "line 4: the number of entries"},
      {"key twice", Replace(valid, "Entries=2\n", "Entries=2\nEntries=2\n"),
       "line 5: Entries given twice"},
      {"unknown key", Replace(valid, "Entries=2\n", "Entries=2\nColour=red\n"),
       "line 5: unknown key \"Colour\""},
      {"fewer entries than named", Replace(valid, "Entries=2", "Entries=3"),
       "line 9: the record names 3 entries but holds 2"},
      {"more entries than named", Replace(valid, "Entries=2", "Entries=1"),
       "line 7: more entries than the 1"},
      {"entry skipped", Replace(valid, "2=1,", "3=1,"), "line 7: entry 2 expected, not \"3\""},
      {"entry twice", Replace(valid, "2=1,", "1=1,"), "line 7: entry 2 expected, not \"1\""},
      {"count zero", Replace(valid, "1=2,", "1=0,"), "line 6: the flip count"},
      {"count too big", Replace(valid, "1=2,", "1=1000001,"), "line 6: the flip count"},
      {"count not a number", Replace(valid, "1=2,", "1=2x,"), "line 6: the flip count"},
      {"no kind", Replace(valid, "1=2,file,/a.bmp", "1=2"),
       "line 6: an entry is \"count,kind,name\""},
      {"unknown kind", Replace(valid, ",file,", ",picture,"), "line 6: the kind of an entry"},
      {"no name", Replace(valid, ",file,/a.bmp", ",file,"), "line 6: an entry without a name"},
      {"name too long", Replace(valid, "/a.bmp", "/" + std::string(4096, 'a')),
       "line 6: a name longer"},
      {"bad escape", Replace(valid, "/a.bmp", "/a\\t.bmp"), "line 6: a \"\\\" in a name"},
      {"escape at the end", Replace(valid, "/a.bmp", "/a.bmp\\"), "line 6: a \"\\\" in a name"},
      {"a line of nothing", Replace(valid, "[Build]\n", "garbage\n[Build]\n"),
       "line 8: neither a section"},
      {"key without a name", Replace(valid, "[Build]\n", "[Build]\n=3\n"),
       "line 9: a key=value line without its key"},
      {"unclosed section", Replace(valid, "[Build]", "[Build"), "line 8: a section line must end"},
      {"unknown section", Replace(valid, "[Build]", "[Audio]"),
       "line 8: unknown or misplaced section [Audio]"},
      {"sections swapped",
       Replace(Replace(valid, "[Entries]", "[Entries0]"), "[Build]", "[Entries]"),
       "line 5: [Entries] must follow"},
      {"build key twice", Replace(valid, "[Build]\n", "[Build]\nA=1\nA=2\n"),
       "line 10: the build key \"A\" given twice"},
      {"bad escape in a build value", Replace(valid, "[Build]\n", "[Build]\nA=\\x\n"),
       "line 9: a \"\\\" in a value"},
      {"something after [End]", valid + "1=1,file,/b.bmp\n", "line 10: nothing may follow [End]"},
      {"a section after [End]", valid + "[Build]\n", "line 10: nothing may follow [End]"},
  };
  for (const Case& c : cases) {
    const engine::TRecordReading reading = ReadProjectRecord(c.text);
    EXPECT_FALSE(reading.Record) << c.what;
    EXPECT_NE(reading.Error.find(c.message), std::string::npos)
        << c.what << ": \"" << reading.Error << "\"";
    EXPECT_EQ(reading.Error.find('\n'), std::string::npos) << c.what;
  }
}

// Any record cut at any byte before its [End] line is refused.
TEST(ProjectRecord, EveryCutBeforeTheEndIsRefused) {
  const std::string text = WriteProjectRecord(Sample());
  const size_t end = text.rfind("[End]");
  for (size_t n = 0; n < end; ++n) {
    EXPECT_FALSE(ReadProjectRecord(text.substr(0, n)).Record) << "cut at " << n;
  }
}
