#include "tools/print_document.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinter>
#include <QScreen>

#include "platform/services/services.h"
#include "tools/printing.h"

namespace tools {

namespace {

// Documents open on any printer of the program.
int openDocuments = 0;

}  // namespace

bool PrinterBusy() {
  return openDocuments > 0;
}

TPrintDocument::TPrintDocument(QPrinter& printer) : printer_(printer) {}

TPrintDocument::~TPrintDocument() {
  if (open_) End();
}

bool TPrintDocument::Begin() {
  if (printer_.outputFormat() == QPrinter::PdfFormat) file_ = printer_.outputFileName();
  if (!painter_.begin(&printer_)) {
    // A file that could not be made is not there to remove; one that was made is unfinished.
    platform::services().ShowMessage(kPrinterFailedText);
    return false;
  }
  open_ = true;
  ++openDocuments;
  return true;
}

bool TPrintDocument::NewPage() {
  if (printer_.newPage()) return true;
  Discard();
  platform::services().ShowMessage(kPrinterFailedText);
  return false;
}

void TPrintDocument::Draw(const QImage& picture, int x, int y, int W, int H) {
  if (!open_ || W <= 0 || H <= 0) return;
  // Pictures of a few colours (drawings, text, diagrams) go into the printer's document as they
  // are, where they also pack well; photographs of more colours as Qt's high-quality JPEG, which
  // takes a tenth of the time and room that lossless packing takes for them.
  painter_.setRenderHint(QPainter::LosslessImageRendering,
                         picture.format() == QImage::Format_Indexed8);
  painter_.drawImage(QRectF(x, y, W, H), picture, QRectF(picture.rect()));
}

bool TPrintDocument::End() {
  if (!open_) return false;
  Close();
  return printer_.printerState() != QPrinter::Error;
}

void TPrintDocument::Discard() {
  if (!open_) return;
  printer_.abort();
  Close();
  if (!file_.isEmpty()) QFile::remove(file_);
}

void TPrintDocument::Close() {
  painter_.end();
  open_ = false;
  --openDocuments;
}

TPageMetrics PageMetrics(QPrinter& printer) {
  TPageMetrics page;
  const QRect area = printer.pageRect(QPrinter::DevicePixel).toRect();
  page.PageWidth = area.width();
  page.PageHeight = area.height();
  page.DpiX = printer.logicalDpiX();
  page.DpiY = printer.logicalDpiY();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize size = screen->geometry().size() * screen->devicePixelRatio();
    page.ScreenWidth = size.width();
    page.ScreenHeight = size.height();
  }
  return page;
}

QString NumberedOutputName(const QString& chosen, int n) {
  if (n <= 1) return chosen;
  const QFileInfo info(chosen);
  const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
  return info.dir().filePath(info.completeBaseName() + "-" + QString::number(n) + suffix);
}

}  // namespace tools
