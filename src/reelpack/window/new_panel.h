// A raised panel that tells its owner of every size change before its own size handling, so the
// owner can place the panel's children for the new size first.
#pragma once

#include <QFrame>
#include <functional>

namespace reelpack {

class TNewPanel : public QFrame {
 public:
  explicit TNewPanel(QWidget* parent = nullptr);

  // The space kept free inside the bevel on every side.
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int width);

  // Called on every size change, before the panel's own handling.
  std::function<void(TNewPanel* sender)> OnResize;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int borderWidth_ = 0;
};

}  // namespace reelpack
