/*
 * Stacks two arrow buttons made alike and passes their clicks on as the widget's own signals,
 * keeping no value itself.
 */
#include "tools/spin_button.h"

#include <QVBoxLayout>

namespace tools {

namespace {

QToolButton* Arrow(QWidget* parent, Qt::ArrowType type) {
  auto* button = new QToolButton(parent);
  button->setArrowType(type);
  button->setAutoRepeat(true);
  button->setFocusPolicy(Qt::NoFocus);  // the keys stay with the list being stepped
  // Expanding lets the two arrows share the column's whole height; a tool button is fixed in
  // height by default.
  button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  return button;
}

}  // namespace

TSpinButton::TSpinButton(QWidget* parent)
    : QWidget(parent), up_(Arrow(this, Qt::UpArrow)), down_(Arrow(this, Qt::DownArrow)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(up_);
  column->addWidget(down_);
  // Signal to signal, so auto-repeated clicks are passed on too.
  connect(up_, &QToolButton::clicked, this, &TSpinButton::UpClick);
  connect(down_, &QToolButton::clicked, this, &TSpinButton::DownClick);
}

}  // namespace tools
