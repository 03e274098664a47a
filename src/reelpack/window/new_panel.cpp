/*
 * Passes each resize to an optional callback and reserves the border as contents margins, which
 * contentsRect leaves out.
 */
#include "reelpack/window/new_panel.h"

namespace reelpack {

TNewPanel::TNewPanel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
}

void TNewPanel::SetBorderWidth(int width) {
  borderWidth_ = width;
  setContentsMargins(width, width, width, width);
}

void TNewPanel::resizeEvent(QResizeEvent* event) {
  if (OnResize) OnResize(this);
  QFrame::resizeEvent(event);
}

}  // namespace reelpack
