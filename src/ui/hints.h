// The program's hints: they appear after a 500 ms pause, stay up to 20 seconds, and the Show
// Hints switch turns them off for every window at once.
#pragma once

#include <QObject>

namespace ui {

class THints : public QObject {
 public:
  static constexpr int kPauseMs = 500;
  static constexpr int kHidePauseMs = 20000;

  // Watches the whole application; the pause is set through the application's style.
  explicit THints(QObject* parent = nullptr);
  ~THints() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool enabled_ = true;
};

}  // namespace ui
