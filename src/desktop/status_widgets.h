// The engine's status texts and gauge as real widgets.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/services/services.h"

namespace desktop {

// Shows its caption as plain text: a file name with '&' or '<' reads as it is.
class TStatusLabel : public QLabel, public platform::StatusText {
 public:
  explicit TStatusLabel(QWidget* parent = nullptr);
  void SetCaption(const std::string& text) override;
  std::string Caption() const override;
  void Repaint() override;  // paints now, without waiting for the event loop
};

// A window's title bar as a status text (the main window's caption while a list file is read).
// The text is shown as given: Qt's "[*]" modified marker is not read into it. A title is a
// round trip to the X server and the window manager, so a burst of captions (one per line of a
// long list file) reaches the title bar at most every kMinInterval; the last one always arrives,
// Caption() is always the last one set, and Repaint() shows it at once.
class TWindowCaption : public platform::StatusText {
 public:
  static constexpr std::chrono::milliseconds kMinInterval{40};

  explicit TWindowCaption(QWidget* window);
  ~TWindowCaption() override;
  void SetCaption(const std::string& text) override;
  std::string Caption() const override;
  void Repaint() override;

 private:
  void Show();

  QPointer<QWidget> window_;
  std::optional<QString> pending_;
  std::chrono::steady_clock::time_point shown_{};
  std::unique_ptr<QTimer> timer_;
};

class TGauge : public QProgressBar, public platform::Gauge {
 public:
  explicit TGauge(QWidget* parent = nullptr);  // 0..100, shows the percentage
  // Values outside 0..100 are held to the nearer end.
  void SetProgress(int percent) override;
  int Progress() const override;
  void Hide() override;
  void Show() override;
  // The gauge's own visibility: true while shown, even inside a hidden panel.
  bool Visible() const override;
};

}  // namespace desktop
