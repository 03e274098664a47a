/*
 * Turns file names into list text and back, and splits a text stream into lines. A list file is
 * read whole and handed to the routine for text in memory, so both ways in share the line
 * splitting, the existence check and the final count filling. The line reader pulls single bytes
 * through Get and Peek instead, and both stop at one end flag that opening a file clears.
 */
#include "engine/list_files.h"

#include "platform/base/files.h"
#include "platform/base/text.h"

namespace engine {

bool SaveListFile(const std::string& path, const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& e : entries) text += e + "\r\n";
  try {
    platform::WriteWholeFile(path, text);
    return true;
  } catch (const platform::FileError&) {
    return false;
  }
}

bool OpenListFile(const std::string& path, TFrameList& list, platform::StatusText& caption) {
  std::string text;
  bool ok = true;
  try {
    const std::vector<uint8_t> bytes = platform::ReadWholeFile(path);
    text.assign(bytes.begin(), bytes.end());
  } catch (const platform::FileError&) {
    ok = false;
  }
  // After a failed read the text is empty: no line is added, but the counts and the caption are
  // still brought up to date.
  AddListText(std::move(text), list, caption);
  return ok;
}

void AddListText(std::string text, TFrameList& list, platform::StatusText& caption) {
  if (size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);

  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end;
    if (pos < text.size()) {  // step over the line end; CR LF counts as one
      // In "a\r\nb" the end is found at 1 and pos moves to 3. Any other line end moves it by one,
      // so a blank line goes through the check below as an empty name.
      pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
    }

    platform::services().ProcessMessages();
    if (platform::FileExists(line)) {
      list.Append(line);
      caption.SetCaption("Adding " + line);
    } else {
      caption.SetCaption("File Not Found: " + line);
    }
  }
  list.FillFlipCounts();
  caption.SetCaption("Reelsmith");
}

TTextListReader::~TTextListReader() {
  Close();
}

bool TTextListReader::Open(const std::string& path) {
  Close();
  file_ = std::fopen(path.c_str(), "rb");
  ended_ = false;
  return file_ != nullptr;
}

void TTextListReader::Open(std::FILE* stream) {
  Close();
  file_ = stream;
  ended_ = false;
}

void TTextListReader::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

int TTextListReader::Get() {
  if (!file_ || ended_) return EOF;
  int c = std::getc(file_);
  if (c == 26 || c == EOF) {
    // The flag keeps the end final: bytes that follow a Ctrl+Z in the file are not delivered by
    // later calls.
    ended_ = true;
    return EOF;
  }
  return c;
}

int TTextListReader::Peek() {
  if (!file_ || ended_) return EOF;
  int c = std::getc(file_);
  if (c != EOF) std::ungetc(c, file_);
  // The Ctrl+Z was pushed back, so the next Get meets it and sets the flag.
  return c == 26 ? EOF : c;
}

bool TTextListReader::ReadLine(std::string& line) {
  line.clear();
  int c = Get();
  // Only an end before any byte means there is no line, so text that closes with a line end yields
  // no extra empty line.
  if (c == EOF) return false;
  for (; c != EOF; c = Get()) {
    if (c == '\r') {
      if (Peek() == '\n') Get();
      return true;
    }
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
  }
  // The last line had no line end; it is still delivered, and the next call returns false.
  return true;
}

}  // namespace engine
