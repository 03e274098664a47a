/*
 * Installs two things on the running application: a proxy style that answers the tooltip wake-up
 * delay, and an event filter that shows or swallows tooltip events for its widgets. A QApplication
 * must exist before THints is built. The pause lives in the style and outlasts the THints that set
 * it, while the filter is removed with its object.
 */
#include "desktop/hints.h"

#include <QApplication>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QStyle>
#include <QToolTip>
#include <QWidget>

namespace desktop {

namespace {

// The application's own style with the hint pause changed.
class THintPauseStyle : public QProxyStyle {
 public:
  THintPauseStyle(const QString& base, int pauseMs) : QProxyStyle(base), pauseMs_(pauseMs) {}
  void SetPause(int pauseMs) { pauseMs_ = pauseMs; }
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return pauseMs_;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

 private:
  int pauseMs_;
};

}  // namespace

THints::THints(QObject* parent, int pauseMs, int hidePauseMs)
    : QObject(parent), pauseMs_(pauseMs), hidePauseMs_(hidePauseMs) {
  // A later THints reuses the proxy in place instead of stacking another, so the newest pause
  // applies everywhere.
  if (auto* style = dynamic_cast<THintPauseStyle*>(QApplication::style())) {
    style->SetPause(pauseMs);
  } else {
    QApplication::setStyle(new THintPauseStyle(QApplication::style()->name(), pauseMs));
  }
  qApp->installEventFilter(this);
}

THints::~THints() {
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
  // Left unhandled, so a widget that makes its tips itself still gets the event.
  if (widget->toolTip().isEmpty()) return false;
  QToolTip::showText(help->globalPos(), widget->toolTip(), widget, {}, hidePauseMs_);
  return true;
}

}  // namespace desktop
