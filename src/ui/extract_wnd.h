// The "Importing" window: what a frame import is doing, a pie gauge of how far it got, and the
// "X" button (or Esc) that stops it.
#pragma once

#include <QColor>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <string>

#include "controls/mr_panel.h"
#include "desktop/status_widgets.h"
#include "engine/frame_import.h"
#include "engine/frame_list.h"
#include "image/jpeg.h"
#include "image/temp_files.h"

namespace ui {

// A round gauge: the back colour disc, filled clockwise from twelve o'clock with the fore colour
// as the percentage grows, the percentage written in the middle.
class TPieGauge : public QWidget, public platform::Gauge {
  Q_OBJECT

 public:
  explicit TPieGauge(QWidget* parent = nullptr);
  // Values outside 0..100 are held to the nearer end; a change repaints at once.
  void SetProgress(int percent) override;
  int Progress() const override { return percent_; }
  void Hide() override { hide(); }
  void Show() override { show(); }
  bool Visible() const override { return !isHidden(); }

  QColor ForeColor;  // the filled part
  QColor BackColor;  // the rest of the disc
  // The disc: the largest circle the widget holds, centred.
  QRect PieRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int percent_ = 0;
};

class TExtractWnd : public QWidget {
  Q_OBJECT

 public:
  // A window owned by owner; the frames are saved under names from tempFiles, ".JPG" ones with
  // the options jpeg holds.
  TExtractWnd(QWidget* owner, image::TTempFiles& tempFiles, const image::TJPEGEncodeSettings& jpeg);
  ~TExtractWnd() override;

  // Imports every frame of aviName into list (see engine::TFrameImport); the number imported.
  int ImportFrames(const std::string& aviName, engine::TFrameList& list);
  void CancelBtnClick();
  bool Cancelled() const { return import_->Cancelled; }
  engine::TFrameImport& Import() { return *import_; }

  controls::TMRPanel* MRPanel1 = nullptr;
  desktop::TStatusLabel* Label3 = nullptr;  // the file
  desktop::TStatusLabel* Label4 = nullptr;
  TPieGauge* Gauge1 = nullptr;
  desktop::TStatusLabel* Label1 = nullptr;  // the frame being imported
  desktop::TStatusLabel* Label2 = nullptr;  // the frame count
  QPushButton* CancelBtn = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CentreOnScreen();

  std::unique_ptr<desktop::TWindowCaption> caption_;
  std::unique_ptr<engine::TFrameImport> import_;
  bool importing_ = false;
};

}  // namespace ui
