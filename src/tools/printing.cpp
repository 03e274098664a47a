#include "tools/printing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <algorithm>
#include <exception>
#include <future>
#include <memory>
#include <utility>

#include "image/dib_object.h"
#include "platform/base/text.h"
#include "tools/dib_qimage.h"
#include "tools/print_document.h"
#include "tools/print_layout.h"

namespace tools {

namespace {

// The choice in force for the whole process. It is empty until a ScopedPrinterChoice installs one,
// and AskForPrinter then falls back to the dialog.
TPrinterChoice& InstalledChoice() {
  static TPrinterChoice choice;
  return choice;
}

// Where the last PDF went; the home folder until then.
QString& LastPdfFolder() {
  static QString folder = QDir::homePath();
  return folder;
}

// The name a PDF of the job is offered under: the list file's, or the program's, then what the
// job prints, in letters, digits, underscores and dashes only ("holiday-4-rows"), which any
// shell or upload form takes as it is.
QString PlainJobName(desktop::TMainWindowServices& host, const QString& what) {
  const std::string list = host.ListFileName();
  QString base =
      list.empty() ? QString() : QFileInfo(QFile::decodeName(list.c_str())).completeBaseName();
  QString plain;
  for (const QChar c : base) {
    if (c.isLetterOrNumber() || c == u'_') {
      plain += c;
    } else if (!plain.isEmpty() && !plain.endsWith(u'-')) {
      plain += u'-';
    }
  }
  while (plain.endsWith(u'-')) plain.chop(1);
  if (plain.isEmpty()) plain = QStringLiteral("Reelsmith");
  return plain + u'-' + what;
}

// The printer is asked for with the job's plain name as its document name: the print dialog
// offers the PDF file under it. The document itself gets its title afterwards.
bool AskForPrinter(QPrinter& printer, QWidget* parent, const QString& plainName) {
  printer.setDocName(plainName);
  const TPrinterChoice& choice = InstalledChoice();
  return choice ? choice(printer, parent) : ChoosePrinterInDialog(printer, parent);
}

void Show(platform::StatusText* label, const std::string& text) {
  image::ShowStatus(label, text);
}

void ProcessMessages() {
  platform::services().ProcessMessages();
}

bool PrintOne(desktop::TMainWindowServices& host, const image::TPackedDIB& dib, bool fit) {
  if (PrinterBusy()) {
    platform::services().ShowMessage(kPrinterBusyText);
    return false;
  }
  const QImage picture = DibToQImage(dib);
  if (picture.isNull()) return false;
  QPrinter printer(QPrinter::HighResolution);
  if (!AskForPrinter(printer, host.MainWidget(),
                     PlainJobName(host, fit ? "fit-to-page" : "screen-size")))
    return false;
  printer.setDocName(QString());
  TPrintDocument document(printer);
  if (!document.Begin()) return false;
  const TPageMetrics page = PageMetrics(printer);
  const TPrintSize size = fit ? FitToPageSize(page, dib.Width, dib.Height)
                              : ScreenSizeOnPage(page, dib.Width, dib.Height);
  const TPagePoint at = CentreOnPage(page, size);
  document.Draw(picture, at.x, at.y, size.W, size.H);
  return document.End();
}

// The four tiled layouts: one document, every image at the first one's cell size.
class TTiledJob {
 public:
  // jpeg_ is declared before object_ and so is copied first; object_ is then built on the job's
  // copy instead of the host's live options.
  TTiledJob(desktop::TMainWindowServices& host, TPrintLayout layout,
            const std::vector<std::string>& names, platform::StatusText* pageLabel,
            platform::StatusText* imageLabel)
      : host_(host),
        layout_(layout),
        names_(names),
        pageLabel_(pageLabel),
        imageLabel_(imageLabel),
        jpeg_(host.ImageContext().JPEG),
        object_({host.ImageContext().TempFiles, jpeg_, host.ImageContext().Random}) {}

  void Run();

 private:
  void Start();
  // Moves to the place of the next image; true when it starts a new page.
  bool Advance();
  void Draw();
  // Picture i into the object, as Load leaves it; the next one is loaded on a worker while the
  // page takes this one, so the drawing works on a copy of the picture.
  bool Load(size_t i);
  void LoadAhead(size_t i);
  QImage Picture() const {
    return rows24_ ? DibToQImageRows(object_.Image, blocks_.get()) : DibToQImage(object_.Image);
  }
  std::string Title() const;
  QString PlainName() const;

  desktop::TMainWindowServices& host_;
  const TPrintLayout layout_;
  const std::vector<std::string>& names_;
  platform::StatusText* pageLabel_;
  platform::StatusText* imageLabel_;
  // The options the pictures are decoded with, fixed for the job: the worker reads them while
  // the option windows stay usable.
  const image::TJPEGSettings jpeg_;
  image::TDIBObject object_;
  QImage picture_;  // the object's picture as drawn
  QImage aheadPicture_;
  size_t aheadIndex_ = 0;
  // The document takes 24-bit rows as they are: the worker need not widen them.
  bool rows24_ = false;
  const std::shared_ptr<TPictureBlocks> blocks_ = std::make_shared<TPictureBlocks>();
  // Declared after what the worker writes: a load in progress ends before those go.
  std::future<bool> ahead_;
  TPageMetrics page_;
  TCellLayout cell_;
  TPrintDocument* document_ = nullptr;
  int x_ = 0;
  int y_ = 0;
  int pageNumber_ = 1;
};

std::string TTiledJob::Title() const {
  const std::string count = std::to_string(names_.size());
  switch (layout_) {
    case TPrintLayout::Rows: return "#1-" + count + " (Rows)";
    case TPrintLayout::Columns: return "#1-" + count + " (Columns)";
    case TPrintLayout::OneRowPerPage: return "#1-" + count + " (Row/Page)";
    default: return "#1-" + count + " ( Column/Page )";
  }
}

QString TTiledJob::PlainName() const {
  const char* kinds[] = {"rows", "columns", "row-per-page", "column-per-page"};
  return PlainJobName(
      host_, QString::number(names_.size()) + "-" + kinds[std::min(static_cast<int>(layout_), 3)]);
}

// The first cell of a page. A single row is centred by height and a single column by width, while
// the direction in which cells repeat starts at the cell layout's margin.
void TTiledJob::Start() {
  switch (layout_) {
    case TPrintLayout::OneRowPerPage:
      x_ = cell_.mx;
      y_ = page_.PageHeight / 2 - cell_.H / 2;
      break;
    case TPrintLayout::OneColumnPerPage:
      x_ = (page_.PageWidth - cell_.W) / 2;
      y_ = cell_.my;
      break;
    default: x_ = cell_.mx; y_ = cell_.my;
  }
}

// Steps by a cell and a gap, and wraps when the next picture would not end before the page's edge.
// In Rows, with a page 4800 wide, W 1000, a gap of 75 and mx 250, x runs 250, 1325, 2400, 3475;
// the next, 4550, would end at 5550, so x returns to 250 and y goes down. Rows and Columns need a
// new page once the second direction is full too, the other two layouts at the first wrap.
bool TTiledJob::Advance() {
  const int gx = page_.GapX();
  const int gy = page_.GapY();
  const int W = cell_.W;
  const int H = cell_.H;
  switch (layout_) {
    case TPrintLayout::Rows:
      x_ += W + gx;
      if (x_ + W < page_.PageWidth) return false;
      x_ = cell_.mx;
      y_ += H + gy;
      if (y_ + H < page_.PageHeight) return false;
      y_ = cell_.my;
      return true;
    case TPrintLayout::Columns:
      y_ += H + gy;
      if (y_ + H < page_.PageHeight) return false;
      y_ = cell_.my;
      x_ += W + gx;
      if (x_ + W < page_.PageWidth) return false;
      x_ = cell_.mx;
      return true;
    case TPrintLayout::OneRowPerPage:
      x_ += W + gx;
      if (x_ + W < page_.PageWidth) return false;
      x_ = cell_.mx;
      return true;
    default:
      y_ += H + gy;
      if (y_ + H < page_.PageHeight) return false;
      y_ = cell_.my;
      return true;
  }
}

void TTiledJob::Draw() {
  // After a failed load the object keeps what it held; without a picture there is nothing to draw.
  if (!picture_.isNull()) document_->Draw(picture_, x_, y_, cell_.W, cell_.H);
}

bool TTiledJob::Load(size_t i) {
  if (ahead_.valid() && aheadIndex_ == i) {
    const bool loaded = ahead_.get();  // a load's error comes here, at its turn
    picture_ = std::exchange(aheadPicture_, QImage());
    return loaded;
  }
  if (ahead_.valid()) ahead_.get();
  const bool loaded = object_.Load(names_[i]);
  picture_ = Picture();
  return loaded;
}

void TTiledJob::LoadAhead(size_t i) {
  if (i >= names_.size()) return;
  aheadIndex_ = i;
  ahead_ = std::async(std::launch::async, [this, i] {
    const bool loaded = object_.Load(names_[i]);
    aheadPicture_ = Picture();
    return loaded;
  });
}

void TTiledJob::Run() {
  if (names_.empty()) return;
  host_.PrintAbort() = false;
  if (!Load(0)) return;
  QPrinter printer(QPrinter::HighResolution);
  if (!AskForPrinter(printer, host_.MainWidget(), PlainName())) return;
  printer.setDocName(QString::fromStdString(Title()));
  TPrintDocument document(printer);
  document_ = &document;
  if (!document.Begin()) return;
  rows24_ = document.PacksPictures();
  Show(pageLabel_, "Creating page 1");
  page_ = PageMetrics(printer);
  cell_ = CellLayout(page_, object_.Image.Width, object_.Image.Height);
  Start();
  LoadAhead(1);
  Draw();
  const bool rows = layout_ == TPrintLayout::Rows;
  for (size_t i = 1; i < names_.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    ProcessMessages();
    if (host_.PrintAbort()) return document.Discard();
    if (rows) Show(imageLabel_, "Drawing " + n);
    Load(i);
    LoadAhead(i + 1);
    if (!rows) Show(imageLabel_, "Drawing " + n);
    if (Advance()) {
      if (!document.NewPage()) return;
      ++pageNumber_;
      Show(pageLabel_, (rows ? "Creating page #" : "Creating page ") + std::to_string(pageNumber_));
    }
    Draw();
    ProcessMessages();
  }
  // A Cancel in the last pass still counts: the document has not gone out yet.
  if (names_.size() > 1 && host_.PrintAbort()) return document.Discard();
  document.End();
}

// The two one-image-per-page layouts: a document of its own for each image that loads.
void PrintEach(desktop::TMainWindowServices& host, bool fit, const std::vector<std::string>& names,
               platform::StatusText* pageLabel, platform::StatusText* imageLabel) {
  if (names.empty()) return;
  host.PrintAbort() = false;
  image::TDIBObject object(host.ImageContext());
  QPrinter printer(QPrinter::HighResolution);
  const QString plainName =
      PlainJobName(host, QString::number(names.size()) + (fit ? "-fit-to-page" : "-screen-size"));
  if (!AskForPrinter(printer, host.MainWidget(), plainName)) return;
  const QString chosenFile = printer.outputFileName();
  for (size_t i = 0; i < names.size(); ++i) {
    const int n = static_cast<int>(i + 1);
    const std::string number = std::to_string(n);
    if (fit) {
      Show(pageLabel, "Drawing " + number);
      Show(imageLabel, "Drawing Image #" + number);
    } else {
      Show(pageLabel, "Create Page #" + number);
      Show(imageLabel, "Drawing " + number);
    }
    ProcessMessages();
    if (host.PrintAbort()) return;
    if (!object.Load(names[i])) {
      if (!fit) Show(pageLabel, "Unable to load #" + number);
      continue;
    }
    const QImage picture = DibToQImage(object.Image);
    if (picture.isNull()) continue;
    printer.setDocName(QString::fromStdString("#" + number + " " +
                                              platform::FileNamePart(names[i]) +
                                              (fit ? " (Page size)" : " (Scr. size)")));
    // Each document written to a file would replace the one before it: later images get
    // numbered names beside the chosen one.
    if (!chosenFile.isEmpty()) printer.setOutputFileName(NumberedOutputName(chosenFile, n));
    TPrintDocument document(printer);
    if (!document.Begin()) return;
    const TPageMetrics page = PageMetrics(printer);
    const TPrintSize size = fit ? FitToPageSize(page, object.Image.Width, object.Image.Height)
                                : ScreenSizeOnPage(page, object.Image.Width, object.Image.Height);
    const TPagePoint at = CentreOnPage(page, size);
    document.Draw(picture, at.x, at.y, size.W, size.H);
    if (!document.End()) return;
  }
}

}  // namespace

bool PrintScreenSize(desktop::TMainWindowServices& host, const image::TPackedDIB& dib) {
  return PrintOne(host, dib, false);
}

bool PrintFitToPage(desktop::TMainWindowServices& host, const image::TPackedDIB& dib) {
  return PrintOne(host, dib, true);
}

void PrintAllImages(desktop::TMainWindowServices& host, TPrintLayout layout,
                    const std::vector<std::string>& names, platform::StatusText* pageLabel,
                    platform::StatusText* imageLabel) {
  switch (layout) {
    case TPrintLayout::EachFitToPage: return PrintEach(host, true, names, pageLabel, imageLabel);
    case TPrintLayout::EachScreenSize: return PrintEach(host, false, names, pageLabel, imageLabel);
    // The temporary job is destroyed before this returns, and its destructor waits for a load
    // still under way, so names is not read afterwards.
    default: return TTiledJob(host, layout, names, pageLabel, imageLabel).Run();
  }
}

void PrintAll(desktop::TMainWindowServices& host, TPrintLayout layout) {
  const bool tiled =
      layout != TPrintLayout::EachFitToPage && layout != TPrintLayout::EachScreenSize;
  // The list stays usable meanwhile: the job prints the names it started with.
  const std::vector<std::string> names = host.Frames().Entries();
  host.SetBusy(true);
  if (tiled) host.BuildGauge().Hide();
  // Holds the message past the catch block, so that it is shown after the busy state is undone and
  // the gauge is back.
  std::string error;
  try {
    PrintAllImages(host, layout, names, &host.FileNameLabel(), &host.FileSizeLabel());
  } catch (const std::exception& e) {
    error = e.what();
  }
  host.SetBusy(false);
  if (tiled) host.BuildGauge().Show();
  if (!error.empty()) platform::services().ShowMessage(error);
}

bool ChoosePrinterInDialog(QPrinter& printer, QWidget* parent) {
  QPrintDialog dialog(&printer, parent);
  // Left to itself the dialog offers the document name in the home or current folder, spaces,
  // "#" and all: the plain name goes in the folder last printed to instead.
  if (printer.outputFileName().isEmpty() && !printer.docName().isEmpty()) {
    if (auto* file = dialog.findChild<QLineEdit*>("filename"))
      file->setText(QDir(LastPdfFolder()).filePath(printer.docName() + ".pdf"));
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
    LastPdfFolder() = QFileInfo(printer.outputFileName()).absolutePath();
  return true;
}

// Swaps the new choice in and keeps the old one, so scopes can nest as long as they end in reverse
// order.
ScopedPrinterChoice::ScopedPrinterChoice(TPrinterChoice choice)
    : previous_(std::exchange(InstalledChoice(), std::move(choice))) {}

ScopedPrinterChoice::~ScopedPrinterChoice() {
  InstalledChoice() = std::move(previous_);
}

// The lambda copies the arguments, so it can be called after this returns and for several jobs. A
// page of 8.5 by 11 inches at 600 dpi gives 5100 x 6600 device pixels.
TPrinterChoice PdfFileChoice(std::string path, double widthInches, double heightInches, int dpi) {
  return [=](QPrinter& printer, QWidget*) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    printer.setResolution(dpi);
    // ExactMatch keeps the given size instead of taking a standard paper close to it.
    printer.setPageLayout(QPageLayout(
        QPageSize(QSizeF(widthInches, heightInches), QPageSize::Inch, {}, QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    return true;
  };
}

}  // namespace tools
