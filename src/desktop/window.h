// The window a modal dialog belongs to, as the levels below see it: here it wraps the widget.
#pragma once

#include <QWidget>

#include "platform/base/window.h"

namespace platform {

class Window {
 public:
  explicit Window(QWidget* widget) : widget_(widget) {}
  QWidget* Widget() const { return widget_; }

 private:
  QWidget* widget_;
};

}  // namespace platform

namespace desktop {

// The widget behind an owner handed down through the engine; nullptr for none.
inline QWidget* WidgetOf(platform::Window* owner) {
  return owner ? owner->Widget() : nullptr;
}

}  // namespace desktop
