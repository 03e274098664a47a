/*
 * Sets the pause before tool tips through a proxy style and shows them from an event filter on the
 * whole application, which gives them their display time and one switch for all widgets.
 */
#include "ui/hints.h"

#include <QApplication>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QStyle>
#include <QToolTip>
#include <QWidget>

namespace ui {

namespace {

// The application's own style with the hint pause changed.
class THintPauseStyle : public QProxyStyle {
 public:
  explicit THintPauseStyle(const QString& base) : QProxyStyle(base) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return THints::kPauseMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

THints::THints(QObject* parent) : QObject(parent) {
  if (!dynamic_cast<THintPauseStyle*>(QApplication::style())) {
    // setStyle deletes the style it replaces, so the proxy builds a base of its own from the name.
    QApplication::setStyle(new THintPauseStyle(QApplication::style()->name()));
  }
  qApp->installEventFilter(this);
}

THints::~THints() {
  // qApp is null once the application object is gone.
  if (qApp) qApp->removeEventFilter(this);
}

void THints::SetEnabled(bool on) {
  enabled_ = on;
  if (!on) QToolTip::hideText();
}

bool THints::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  if (!enabled_) return true;  // eaten: no hint anywhere
  auto* help = static_cast<QHelpEvent*>(event);
  // Left to the widget, which may make hints per item, or to its parent.
  if (widget->toolTip().isEmpty()) return false;
  QToolTip::showText(help->globalPos(), widget->toolTip(), widget, {}, kHidePauseMs);
  return true;
}

}  // namespace ui
