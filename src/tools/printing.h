// Printing one image (the preview's or a capture) on a page of its own, and every image of the
// frame list in six layouts. Each job asks for the printer first (the print dialog, where "Print
// to File (PDF)" is always offered) and draws in the chosen printer's device pixels. The
// multi-image jobs run in the main window's busy state and stop at its Cancel button.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "desktop/main_window_services.h"
#include "image/packed_dib.h"
#include "platform/services/services.h"

class QPrinter;
class QWidget;

namespace tools {

// One image on one page, each asking for the printer first; false when nothing was printed
// (cancelled, failed, no image).
bool PrintScreenSize(desktop::TMainWindowServices& host, const image::TPackedDIB& dib);
bool PrintFitToPage(desktop::TMainWindowServices& host, const image::TPackedDIB& dib);

// The "Print All" layouts, in the order of their menu items.
enum class TPrintLayout {
  Rows,              // tiled in rows
  Columns,           // tiled in columns
  OneRowPerPage,     // one row per page
  OneColumnPerPage,  // one column per page
  EachFitToPage,     // one image per page, fitted: a document per image
  EachScreenSize,    // one image per page at screen size: a document per image
};
inline constexpr int kPrintLayoutCount = 6;

// The "Print All" command: the busy state (the gauge hidden for the tiled layouts), the job over
// the frame list's names with FileNameLabel and FileSizeLabel as page and image labels, and
// back, also after an error (which is then shown).
void PrintAll(desktop::TMainWindowServices& host, TPrintLayout layout);

// The job itself over names, with the two labels (either may be null).
void PrintAllImages(desktop::TMainWindowServices& host, TPrintLayout layout,
                    const std::vector<std::string>& names, platform::StatusText* pageLabel,
                    platform::StatusText* imageLabel);

// Asks for the printer of a job; false when the user cancelled. The printer keeps what was
// chosen (device, page, orientation, output file).
using TPrinterChoice = std::function<bool(QPrinter& printer, QWidget* parent)>;
// The print dialog: how the program asks unless something else is installed. A PDF file is
// offered under the printer's document name in the folder the last PDF went to (the home
// folder at first).
bool ChoosePrinterInDialog(QPrinter& printer, QWidget* parent);
// Asks with choice for its life instead (tests print to files this way).
class ScopedPrinterChoice {
 public:
  explicit ScopedPrinterChoice(TPrinterChoice choice);
  ~ScopedPrinterChoice();
  ScopedPrinterChoice(const ScopedPrinterChoice&) = delete;
  ScopedPrinterChoice& operator=(const ScopedPrinterChoice&) = delete;

 private:
  TPrinterChoice previous_;
};
// A choice that asks nothing: a PDF file at path, the page inches wide and high without
// margins, at dpi device pixels per inch.
TPrinterChoice PdfFileChoice(std::string path, double widthInches, double heightInches, int dpi);

// A document is open on the printer (a job is drawing): the single-image jobs refuse then.
bool PrinterBusy();

// The message of a single-image job while another job draws.
inline constexpr const char* kPrinterBusyText =
    "I'm still drawing other images on the printer page\nPlease wait until I'm done.";
// A printer that would not start a document or a page.
inline constexpr const char* kPrinterFailedText = "The printer could not print the document.";

}  // namespace tools
