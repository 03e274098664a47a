/*
 * Edits three options of the capture window and writes each change straight back into that
 * window's fields, so closing has nothing left to apply. The owner's OptionsOpen flag tells
 * whether such a window is in use: the constructor sets it, and both closing and destruction clear
 * it.
 */
#include "tools/capture_opts.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>
#include <climits>

#include "tools/capture_wnd.h"

namespace tools {

TCwndOpts::TCwndOpts(TCWnd& owner)
    : QWidget(&owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      owner_(owner) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Capture Options");

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  Panel = new controls::TMRPanel(this);
  Panel->setObjectName("Panel");
  Panel->SetBevelWidth(3);
  Panel->SetBorderWidth(16);
  outer->addWidget(Panel);

  auto* column = new QVBoxLayout(Panel);
  column->setSpacing(2);
  SetFocusCheckBox = new QCheckBox("&Activate window before capturing", Panel);
  HideCheckBox = new QCheckBox("&Hide Windows Before Capturing", Panel);
  Delay = new QSpinBox(Panel);
  Delay->setObjectName("Delay");
  // Odd values are dealt with at capture time: PrepareCapture waits only when the delay is above
  // kNoWaitMs, and for at most kMaxDelayMs.
  Delay->setRange(INT_MIN, INT_MAX);  // no limits of its own
  Delay->setSingleStep(50);
  QPalette face = Delay->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  Delay->setPalette(face);
  ABitbtn1 = new QPushButton("OK", Panel);

  column->addWidget(SetFocusCheckBox);
  column->addWidget(new QLabel(Panel));
  column->addWidget(HideCheckBox);
  column->addWidget(new QLabel(Panel));
  column->addWidget(new QLabel("Delay: ", Panel));
  column->addWidget(Delay);
  column->addWidget(new QLabel("Milliseconds Before Capturing", Panel));
  column->addWidget(new QLabel(Panel), 1);
  column->addWidget(ABitbtn1);

  // FormCreate: the capture window's options.
  SetFocusCheckBox->setChecked(owner_.OptSetFocus);
  HideCheckBox->setChecked(owner_.OptHide);
  Delay->setValue(owner_.OptDelay);
  owner_.OptionsOpen = true;

  // Connected after the stored values are loaded, so filling in the controls above does not come
  // back through the handlers.
  connect(Delay, &QSpinBox::valueChanged, this, [this](int value) { DelayChange(value); });
  // The two boxes take effect at once too, like the delay.
  connect(SetFocusCheckBox, &QCheckBox::toggled, this,
          [this](bool on) { owner_.OptSetFocus = on; });
  connect(HideCheckBox, &QCheckBox::toggled, this, [this](bool on) { owner_.OptHide = on; });
  connect(ABitbtn1, &QPushButton::clicked, this, [this] { ABitbtn1Click(); });
}

TCwndOpts::~TCwndOpts() {
  // Needed besides closeEvent, because the capture window's destructor deletes this window without
  // closing it.
  owner_.OptionsOpen = false;
}

void TCwndOpts::DelayChange(int value) {
  owner_.OptDelay = value;
}

void TCwndOpts::ABitbtn1Click() {
  close();
}

void TCwndOpts::closeEvent(QCloseEvent* event) {
  // Qt deletes the window a little later, from the event loop. Clearing the flag now keeps
  // CreateOptionsWindow from handing out a window that is about to go.
  owner_.OptionsOpen = false;
  event->accept();  // and the window goes (deleted on close)
}

}  // namespace tools
