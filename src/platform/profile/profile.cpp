#include "platform/profile/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/text.h"

namespace platform {
namespace {

// One physical line: its text and the line end that followed it ("", "\n" or "\r\n").
struct Line {
  std::string text;
  std::string end;
};

std::vector<Line> SplitLines(const std::string& data) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t lf = data.find('\n', pos);
    if (lf == std::string::npos) {
      lines.push_back({data.substr(pos), ""});
      break;
    }
    size_t textEnd = lf;
    const bool crlf = textEnd > pos && data[textEnd - 1] == '\r';
    if (crlf) --textEnd;
    lines.push_back({data.substr(pos, textEnd - pos), crlf ? "\r\n" : "\n"});
    pos = lf + 1;
  }
  return lines;
}

std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // Text after the bracket is ignored: "[ Video ] x" names Video.
  return Trim(line.substr(1, close - 1));
}

// The key of a "key=value" line (not a section line, not a comment).
std::optional<std::string_view> KeyName(std::string_view line, std::string_view* value) {
  std::string_view t = Trim(line);
  if (t.empty() || t.front() == '[' || t.front() == ';') return std::nullopt;
  // The first = splits the line, so "a = b=c" has key a and value "b=c". Both are views into the
  // caller's line and end with it.
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  if (value) *value = Trim(t.substr(eq + 1));
  return Trim(t.substr(0, eq));
}

// The file's text; "" when it is missing or unreadable. ok, when asked for, tells the two apart:
// a missing file is an empty profile, an unreadable one must not be written over.
std::string ReadProfileText(const std::string& path, bool* ok) {
  if (ok) *ok = true;
  try {
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    return {bytes.begin(), bytes.end()};
  } catch (const FileError&) {
    struct stat st {};
    // For a folder at this path stat succeeds, so ok becomes false; errno is read only after stat
    // has failed.
    if (ok) *ok = stat(path.c_str(), &st) != 0 && errno == ENOENT;
    return {};
  }
}

// Finds the key's line; returns the index, or -1. sectionEnd receives the index just past the
// last key line of the section (or -1 when the section is missing).
long FindKey(const std::vector<Line>& lines, const std::string& section, const std::string& key,
             long* sectionEnd) {
  bool inSection = false;
  bool seenSection = false;
  long end = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (auto name = SectionName(lines[i].text)) {
      if (seenSection && inSection) break;  // only the first section of that name counts
      inSection = EqualsNoCase(*name, section);
      if (inSection) {
        seenSection = true;
        end = static_cast<long>(i) + 1;
      }
      continue;
    }
    if (!inSection) continue;
    if (auto k = KeyName(lines[i].text, nullptr)) {
      if (EqualsNoCase(*k, key)) return static_cast<long>(i);
      // Trailing comments and blank lines do not move end, so a new key lands before them: for
      // "[A]", "x=1", "; note", "[B]" it is 2.
      end = static_cast<long>(i) + 1;
    }
  }
  if (sectionEnd) *sectionEnd = end;
  return -1;
}

}  // namespace

Profile::Profile(std::string path, Reporter report)
    : path_(std::move(path)), report_(std::move(report)) {}

std::string Profile::DefaultPath() {
  return XdgFolder("XDG_CONFIG_HOME", ".config") + "Reelsmith.ini";
}

std::string Profile::Text(bool* ok) const {
  if (!memory_) return ReadProfileText(path_, ok);
  if (ok) *ok = true;
  return *memory_;
}

bool Profile::Replace(const std::string& text) {
  if (!memory_) return ReplaceFileAtomically(path_, text);
  *memory_ = text;
  return true;
}

// Later changes to the file do not show in the copy, and writes to the copy stay in memory. An
// unreadable file gives an empty copy.
Profile Profile::Snapshot() const {
  Profile copy(path_, report_);
  copy.memory_ = std::make_shared<std::string>(Text(nullptr));
  return copy;
}

bool Profile::WriteAll(const std::function<void(Profile& copy)>& edit) {
  bool ok = true;
  Profile copy(path_);
  copy.memory_ = std::make_shared<std::string>(Text(&ok));
  if (ok) {
    const std::string before = *copy.memory_;
    edit(copy);
    ok = *copy.memory_ == before || Replace(*copy.memory_);
  }
  if (!ok && report_) report_("Unable to write to " + path_);
  return ok;
}

std::string Profile::ReadString(const std::string& section, const std::string& key,
                                const std::string& fallback) const {
  return ReadStringFrom(Text(nullptr), section, key, fallback);
}

std::string Profile::ReadStringFrom(const std::string& text, const std::string& section,
                                    const std::string& key, const std::string& fallback) {
  std::vector<Line> lines = SplitLines(text);
  long i = FindKey(lines, section, key, nullptr);
  if (i < 0) return fallback;
  std::string_view value;
  KeyName(lines[static_cast<size_t>(i)].text, &value);
  // value points into lines, so it is copied out before they go.
  return std::string(value.substr(0, kMaxString));
}

int32_t Profile::ReadInteger(const std::string& section, const std::string& key,
                             int32_t fallback) const {
  // A missing key yields "", which is no number, so absent and malformed values both give
  // fallback.
  return ParseInt32Or(ReadString(section, key, ""), fallback);
}

bool Profile::ReadBool(const std::string& section, const std::string& key, bool fallback) const {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

bool Profile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
  // A line break inside a value would make the rest of it a line of its own.
  std::string clean = value.substr(0, value.find_first_of("\r\n"));
  bool readOk = true;
  std::string data = Text(&readOk);
  bool ok = readOk;
  if (ok) {
    std::vector<Line> lines = SplitLines(data);
    std::string eol = (!lines.empty() && lines.front().end == "\r\n") ? "\r\n" : "\n";
    long sectionEnd = -1;
    long i = FindKey(lines, section, key, &sectionEnd);
    if (i >= 0) {
      // The line keeps its own end but takes the caller's spelling of the key.
      lines[static_cast<size_t>(i)].text = key + "=" + clean;
    } else {
      // Without this, a line added after an unterminated "a=1" would join it as "a=1b=2".
      if (!lines.empty() && lines.back().end.empty()) lines.back().end = eol;
      if (sectionEnd < 0) {
        lines.push_back({"[" + section + "]", eol});
        // sectionEnd now points past the new header, so the insertion below appends the key.
        sectionEnd = static_cast<long>(lines.size());
      }
      lines.insert(lines.begin() + sectionEnd, Line{key + "=" + clean, eol});
    }
    std::string out;
    out.reserve(data.size() + key.size() + clean.size() + 8);
    for (const Line& l : lines) out += l.text + l.end;
    ok = Replace(out);
  }
  if (!ok && report_) report_("Unable to write to " + path_);
  return ok;
}

bool Profile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  return WriteString(section, key, std::to_string(value));
}

bool Profile::WriteBool(const std::string& section, const std::string& key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

}  // namespace platform
