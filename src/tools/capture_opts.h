// The "Capture Options" window: activate the window before capturing, hide the program's
// windows, and the delay. Every change takes effect at once in the capture window, which keeps
// them in the settings file when it closes.
#pragma once

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>

#include "controls/mr_panel.h"

namespace tools {

class TCWnd;

class TCwndOpts : public QWidget {
 public:
  // Owned by the capture window, not yet shown; takes its options (FormCreate).
  explicit TCwndOpts(TCWnd& owner);
  ~TCwndOpts() override;

  void DelayChange(int value);
  void ABitbtn1Click();

  controls::TMRPanel* Panel = nullptr;
  QCheckBox* SetFocusCheckBox = nullptr;
  QCheckBox* HideCheckBox = nullptr;
  QSpinBox* Delay = nullptr;
  QPushButton* ABitbtn1 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TCWnd& owner_;
};

}  // namespace tools
