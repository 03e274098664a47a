// List files: one image file name per line, nothing else.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "engine/frame_list.h"
#include "platform/services/services.h"

namespace engine {

// Writes every entry followed by CR LF, replacing the file. False when it cannot be written.
bool SaveListFile(const std::string& path, const std::vector<std::string>& entries);

// The main window's "Open file list": appends each line that names an existing file, showing
// "Adding <line>" or "File Not Found: <line>" in the caption, processing pending messages before
// each line. Lines end at CR, LF or CR LF; a zero byte ends the text. Counts are filled at the end
// (also when reading fails) and the caption returns to "Reelsmith". False when the file could not
// be read.
bool OpenListFile(const std::string& path, TFrameList& list, platform::StatusText& caption);
// The same for list text already in memory.
void AddListText(std::string text, TFrameList& list, platform::StatusText& caption);

// The line reader of text-list builds. Lines end at CR, LF or CR LF, a Ctrl+Z ends the text, and
// lines may be of any length; the file is read in pieces, never whole.
class TTextListReader {
 public:
  TTextListReader() = default;
  ~TTextListReader();
  TTextListReader(const TTextListReader&) = delete;
  TTextListReader& operator=(const TTextListReader&) = delete;

  bool Open(const std::string& path);
  // Reads from an open stream, which the reader then owns and closes.
  void Open(std::FILE* stream);
  // The next line, without its end; false at the end of the text.
  bool ReadLine(std::string& line);
  void Close();

 private:
  int Get();  // next byte or EOF
  int Peek();
  std::FILE* file_ = nullptr;
  bool ended_ = false;
};

}  // namespace engine
