#include "engine/project_record.h"

#include <algorithm>
#include <charconv>

namespace engine {

namespace {

constexpr std::string_view kHeadSection = "Reelsmith Project";
constexpr std::string_view kEntriesSection = "Entries";
constexpr std::string_view kBuildSection = "Build";
constexpr std::string_view kEndSection = "End";
constexpr std::string_view kFileKind = "file";
constexpr std::string_view kTemporaryKind = "temporary";

std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

std::string_view Trimmed(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Decimal digits only (no sign), within 0..max.
std::optional<int64_t> Number(std::string_view text, int64_t max) {
  text = Trimmed(text);
  if (text.empty() || text.size() > 18) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value > max) return std::nullopt;
  return value;
}

class TReader {
 public:
  explicit TReader(std::string_view text) : text_(text) {}

  TRecordReading Read() {
    TRecordReading reading;
    if (!Parse()) {
      reading.Error = error_;
      return reading;
    }
    reading.Record = std::move(record_);
    return reading;
  }

 private:
  enum class TPart { Start, Head, Entries, Build, End };

  bool Fail(const std::string& what) {
    error_ = "line " + std::to_string(line_) + ": " + what;
    return false;
  }

  bool Parse() {
    if (text_.empty()) {
      error_ = "the record is empty";
      return false;
    }
    if (text_.find('\0') != std::string_view::npos) {
      line_ = 1 + std::count(text_.begin(), text_.begin() + text_.find('\0'), '\n');
      return Fail("the record holds a NUL byte");
    }
    size_t pos = 0;
    while (pos < text_.size()) {
      ++line_;
      size_t end = text_.find('\n', pos);
      const bool lastLine = end == std::string_view::npos;
      if (lastLine) end = text_.size();
      std::string_view line = text_.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      pos = end + 1;
      // Only the closing line may lack its line end: anything else unfinished was cut short.
      if (lastLine && part_ != TPart::End && Trimmed(line) != "[End]") return CutShort();
      if (!Line(line)) return false;
    }
    if (part_ != TPart::End) return CutShort();
    return true;
  }

  bool CutShort() {
    error_ = "the record is cut short: it has no [End] line";
    return false;
  }

  bool Line(std::string_view raw) {
    const std::string_view line = Trimmed(raw);
    if (line.empty() || line.front() == ';') return true;
    if (line.front() == '[') {
      if (line.back() != ']') return Fail("a section line must end with \"]\"");
      return Section(Trimmed(line.substr(1, line.size() - 2)));
    }
    const size_t eq = raw.find('=');
    if (eq == std::string_view::npos) return Fail("neither a section nor a key=value line");
    const std::string_view key = Trimmed(raw.substr(0, eq));
    const std::string_view value = raw.substr(eq + 1);
    if (key.empty()) return Fail("a key=value line without its key");
    switch (part_) {
      case TPart::Start: return NotARecord();
      case TPart::Head: return HeadKey(key, value);
      case TPart::Entries: return EntryKey(key, value);
      case TPart::Build: return BuildKey(key, value);
      case TPart::End: return Fail("nothing may follow [End]");
    }
    return false;
  }

  bool NotARecord() {
    return Fail("not a Reelsmith project record (no [Reelsmith Project] first)");
  }

  bool Section(std::string_view name) {
    switch (part_) {
      case TPart::Start:
        if (name != kHeadSection) return NotARecord();
        part_ = TPart::Head;
        return true;
      case TPart::Head:
        if (name != kEntriesSection) return Fail("[Entries] must follow the first section");
        if (!version_) return Fail("the key Version is missing");
        if (!rate_) return Fail("the key FramesPerSecond is missing");
        if (!declared_) return Fail("the key Entries is missing");
        part_ = TPart::Entries;
        return true;
      case TPart::Entries:
      case TPart::Build:
        if (name == kBuildSection && part_ == TPart::Entries) {
          part_ = TPart::Build;
          return true;
        }
        if (name != kEndSection)
          return Fail("unknown or misplaced section [" + std::string(name) + "]");
        if (record_.Entries.size() != *declared_) {
          return Fail("the record names " + std::to_string(*declared_) + " entries but holds " +
                      std::to_string(record_.Entries.size()));
        }
        part_ = TPart::End;
        return true;
      case TPart::End: return Fail("nothing may follow [End]");
    }
    return false;
  }

  bool HeadKey(std::string_view key, std::string_view value) {
    if (!version_ && key != "Version") return Fail("the record must begin with its Version");
    if (key == "Version") {
      if (version_) return Fail("Version given twice");
      const std::optional<int64_t> v = Number(value, INT32_MAX);
      if (!v || *v < 1) return Fail("the version must be a whole number from 1");
      if (*v > TProjectRecord::kVersion) {
        return Fail("version " + std::to_string(*v) +
                    " was written by a newer Reelsmith (this one reads version " +
                    std::to_string(TProjectRecord::kVersion) + ")");
      }
      version_ = *v;
    } else if (key == "FramesPerSecond") {
      if (rate_) return Fail("FramesPerSecond given twice");
      const std::optional<int64_t> v = Number(value, TProjectRecord::kMaxFramesPerSecond);
      if (!v || *v < 1) {
        return Fail("the frame rate must be a whole number from 1 to " +
                    std::to_string(TProjectRecord::kMaxFramesPerSecond));
      }
      rate_ = *v;
      record_.FramesPerSecond = static_cast<int32_t>(*v);
    } else if (key == "Entries") {
      if (declared_) return Fail("Entries given twice");
      const std::optional<int64_t> v = Number(value, TProjectRecord::kMaxEntries);
      if (!v) {
        return Fail("the number of entries must be a whole number from 0 to " +
                    std::to_string(TProjectRecord::kMaxEntries));
      }
      declared_ = static_cast<size_t>(*v);
    } else {
      return Fail("unknown key \"" + std::string(key) + "\"");
    }
    return true;
  }

  bool EntryKey(std::string_view key, std::string_view value) {
    const size_t expected = record_.Entries.size() + 1;
    if (key != std::to_string(expected)) {
      return Fail("entry " + std::to_string(expected) + " expected, not \"" + std::string(key) +
                  "\"");
    }
    if (expected > *declared_) {
      return Fail("more entries than the " + std::to_string(*declared_) + " the record names");
    }
    const size_t comma1 = value.find(',');
    const size_t comma2 = comma1 == std::string_view::npos ? comma1 : value.find(',', comma1 + 1);
    if (comma2 == std::string_view::npos) return Fail("an entry is \"count,kind,name\"");
    TRecordEntry entry;
    const std::optional<int64_t> count = Number(value.substr(0, comma1), TProjectRecord::kMaxCount);
    if (!count || *count < 1) {
      return Fail("the flip count must be a whole number from 1 to " +
                  std::to_string(TProjectRecord::kMaxCount));
    }
    entry.Count = static_cast<int32_t>(*count);
    const std::string_view kind = Trimmed(value.substr(comma1 + 1, comma2 - comma1 - 1));
    if (kind == kTemporaryKind) {
      entry.Temporary = true;
    } else if (kind != kFileKind) {
      return Fail("the kind of an entry is \"file\" or \"temporary\"");
    }
    std::optional<std::string> name = Unescaped(value.substr(comma2 + 1));
    if (!name) return Fail("a \"\\\" in a name must be followed by \"\\\", \"n\" or \"r\"");
    if (name->empty()) return Fail("an entry without a name");
    if (name->size() > TProjectRecord::kMaxName) return Fail("a name longer than a path can be");
    entry.Name = std::move(*name);
    record_.Entries.push_back(std::move(entry));
    return true;
  }

  bool BuildKey(std::string_view key, std::string_view value) {
    for (const auto& [k, v] : record_.Build) {
      if (k == key) return Fail("the build key \"" + std::string(key) + "\" given twice");
    }
    std::optional<std::string> text = Unescaped(value);
    if (!text) return Fail("a \"\\\" in a value must be followed by \"\\\", \"n\" or \"r\"");
    record_.Build.emplace_back(std::string(key), std::move(*text));
    return true;
  }

  std::string_view text_;
  size_t line_ = 0;
  TPart part_ = TPart::Start;
  std::optional<int64_t> version_;
  std::optional<int64_t> rate_;
  std::optional<size_t> declared_;
  TProjectRecord record_;
  std::string error_;
};

}  // namespace

int TProjectRecord::TemporaryCount() const {
  return static_cast<int>(std::count_if(Entries.begin(), Entries.end(),
                                        [](const TRecordEntry& e) { return e.Temporary; }));
}

std::string WriteProjectRecord(const TProjectRecord& record) {
  std::string out;
  out.reserve(128 + record.Entries.size() * 64);
  out += "; Reelsmith frame list\n[";
  out += kHeadSection;
  out += "]\nVersion=" + std::to_string(TProjectRecord::kVersion) + "\n";
  out += "FramesPerSecond=" + std::to_string(record.FramesPerSecond) + "\n";
  out += "Entries=" + std::to_string(record.Entries.size()) + "\n\n[";
  out += kEntriesSection;
  out += "]\n";
  size_t n = 0;
  for (const TRecordEntry& entry : record.Entries) {
    out += std::to_string(++n);
    out += '=';
    out += std::to_string(entry.Count);
    out += ',';
    out += entry.Temporary ? kTemporaryKind : kFileKind;
    out += ',';
    out += Escaped(entry.Name);
    out += '\n';
  }
  out += "\n[";
  out += kBuildSection;
  out += "]\n";
  for (const auto& [key, value] : record.Build) out += key + "=" + Escaped(value) + "\n";
  out += "\n[";
  out += kEndSection;
  out += "]\n";
  return out;
}

TRecordReading ReadProjectRecord(std::string_view text) {
  return TReader(text).Read();
}

}  // namespace engine
