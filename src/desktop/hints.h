// A program's hints: they appear after a pause, stay up for a while, and one switch turns them
// off for every window at once.
#pragma once

#include <QObject>

namespace desktop {

class THints : public QObject {
 public:
  // Watches the whole application; the pause is set through the application's style.
  THints(QObject* parent, int pauseMs, int hidePauseMs);
  ~THints() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  int PauseMs() const { return pauseMs_; }
  int HidePauseMs() const { return hidePauseMs_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int pauseMs_;
  int hidePauseMs_;
  bool enabled_ = true;
};

}  // namespace desktop
