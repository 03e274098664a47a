// The engine's status texts and gauge as real widgets.
#pragma once

#include <QLabel>
#include <QProgressBar>

#include "platform/services/services.h"

namespace desktop {

class TStatusLabel : public QLabel, public platform::StatusText {
 public:
  explicit TStatusLabel(QWidget* parent = nullptr);
  void SetCaption(const std::string& text) override;
  std::string Caption() const override;
  void Repaint() override;  // paints now, without waiting for the event loop
};

// A window's title bar as a status text (the main window's caption while a list file is read).
class TWindowCaption : public platform::StatusText {
 public:
  explicit TWindowCaption(QWidget* window) : window_(window) {}
  void SetCaption(const std::string& text) override;
  std::string Caption() const override;
  void Repaint() override;

 private:
  QWidget* window_;
};

class TGauge : public QProgressBar, public platform::Gauge {
 public:
  explicit TGauge(QWidget* parent = nullptr);  // 0..100, shows the percentage
  void SetProgress(int percent) override;
  int Progress() const override;
  void Hide() override;
  void Show() override;
  bool Visible() const override;
};

}  // namespace desktop
