// One document on a printer: begun, drawn page by page, and ended or discarded. A failure of the
// printer (no document, no new page) is told to the user once; a document written to a file that
// is discarded or fails is removed, since the file output cannot be taken back otherwise.
#pragma once

#include <QImage>
#include <QPainter>
#include <QString>

#include "tools/print_layout.h"

class QPrinter;

namespace tools {

class TPrintDocument {
 public:
  explicit TPrintDocument(QPrinter& printer);
  // An open document is ended (what was drawn goes out), as after an error.
  ~TPrintDocument();
  TPrintDocument(const TPrintDocument&) = delete;
  TPrintDocument& operator=(const TPrintDocument&) = delete;

  // False (and the user told) when the printer will not start it.
  bool Begin();
  // False (the document discarded, the user told) when the printer will not give one.
  bool NewPage();
  // The whole picture stretched onto x, y, W, H of the page.
  void Draw(const QImage& picture, int x, int y, int W, int H);
  bool End();
  // Nothing of it is printed.
  void Discard();
  bool Open() const { return open_; }

 private:
  void Close();
  QPrinter& printer_;
  QPainter painter_;
  QString file_;  // the output file, for a document written to one
  bool open_ = false;
};

// The page and resolution of the printer in device pixels, with the primary screen's size.
TPageMetrics PageMetrics(QPrinter& printer);

// The file of document n when each image is a document of its own: the chosen name for the
// first, "name-n.pdf" beside it for the others.
QString NumberedOutputName(const QString& chosen, int n);

}  // namespace tools
