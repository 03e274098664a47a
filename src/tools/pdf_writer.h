// A PDF 1.4 file written directly: one page after the other, each showing pictures at given
// places. The pictures are packed on worker threads a few ahead of the caller, which only waits
// when that many are still packing, so the caller's thread does little more than place them and
// memory holds a bounded number of pictures however many the document has. The file is written
// beside its name and put in place only when the document is complete.
#pragma once

#include <QImage>
#include <QThreadPool>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "tools/pdf_image.h"

namespace tools {

class TStagedFile;

// The paper in points (1/72 inch), and the units pictures are placed in: Scale points each,
// counted from OriginX, OriginY points right of and below the paper's top left corner.
struct TPdfPageSize {
  double Width = 0;
  double Height = 0;
  double Scale = 1;
  double OriginX = 0;
  double OriginY = 0;
};

class TPdfWriter {
 public:
  TPdfWriter();
  // An unfinished document is discarded.
  ~TPdfWriter();
  TPdfWriter(const TPdfWriter&) = delete;
  TPdfWriter& operator=(const TPdfWriter&) = delete;

  // Starts the document with its first page; false when the file cannot be made. At most
  // lookAhead pictures (0: the cores the program may use, and two) wait or pack at once.
  bool Open(const std::string& path, const std::string& title, TPdfPageSize page,
            unsigned lookAhead = 0);
  // The picture stretched over x, y, w, h of the page in the page's units, y downwards.
  void Draw(const QImage& picture, double x, double y, double w, double h);
  // False once a write has failed (the document is then lost).
  bool NewPage();
  // Writes what remains and puts the file in place; false (and no file) after any failure.
  bool Finish();
  // Drops the document: nothing is put in place.
  void Discard();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  struct TPending {
    int Object;
    std::future<TPdfImage> Packed;
  };
  int Reserve() { return nextObject_++; }
  void Put(const std::string& text);
  void PutBytes(const uint8_t* bytes, size_t size);
  void Flush();
  void BeginObject(int number);
  void EndPage();
  void WriteOldest();

  std::unique_ptr<TStagedFile> file_;
  std::string title_;
  TPdfPageSize page_;
  unsigned lookAhead_ = 0;
  std::vector<uint8_t> buffer_;    // what goes to the file next
  uint64_t offset_ = 0;            // of the buffer's start in the file
  std::vector<uint64_t> offsets_;  // of each object (index = number - 1)
  int nextObject_ = 1;
  std::vector<int> pages_;
  std::string content_;           // the current page's drawing
  std::vector<int> pageImages_;   // its pictures' objects
  std::deque<TPending> pending_;  // pictures still packing, in drawing order
  bool failed_ = false;
  // The same few threads for the whole document: threads made for each picture would each
  // leave memory of their own behind in the allocator, more the more pictures there are.
  QThreadPool workers_;
};

}  // namespace tools
