// Reelsmith's hints: they appear after a 500 ms pause, stay up to 20 seconds, and the Show
// Hints switch turns them off for every window at once.
#pragma once

#include "desktop/hints.h"

namespace ui {

class THints : public desktop::THints {
 public:
  static constexpr int kPauseMs = 500;
  static constexpr int kHidePauseMs = 20000;

  explicit THints(QObject* parent = nullptr) : desktop::THints(parent, kPauseMs, kHidePauseMs) {}
};

}  // namespace ui
