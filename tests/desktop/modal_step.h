// Acting on the modal dialogs a call under test opens: a step waits, beside the dialog's own
// event loop, for the next shown modal widget of its type and acts on it as a user would.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <ostream>

// Failures print Qt's strings as text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace testing_support {

class ModalStep {
 public:
  // Within limitMs the dialog must open (when required), and once acted on it must close; one
  // that does neither fails the test and is cancelled, so the call under test returns instead
  // of hanging.
  ModalStep(std::function<QWidget*(QWidget*)> match, std::function<void(QWidget*)> act,
            bool required, int limitMs)
      : ran_(std::make_shared<bool>(false)) {
    timer_ = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    auto acted = std::make_shared<QPointer<QWidget>>();
    clock->start();
    QTimer* timer = timer_;
    auto ran = ran_;
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
      if (*ran) {
        if (!*acted || !(*acted)->isVisible()) {
          timer->stop();
        } else if (clock->elapsed() > limitMs) {
          timer->stop();
          ADD_FAILURE() << "the dialog stayed open after the step";
          if (auto* d = qobject_cast<QDialog*>(acted->data())) d->reject();
        }
        return;
      }
      if (QWidget* w = match(QApplication::activeModalWidget()); w && w->isVisible()) {
        *ran = true;
        *acted = w;
        timer->stop();
        act(w);
        clock->restart();
        timer->start();
        return;
      }
      if (clock->elapsed() < limitMs) return;
      timer->stop();
      if (!required) return;
      ADD_FAILURE() << "the expected dialog did not open";
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QDialog*>(top); d && d->isVisible()) d->reject();
      }
    });
    timer->start(10);
  }
  ~ModalStep() { delete timer_; }
  ModalStep(const ModalStep&) = delete;
  ModalStep& operator=(const ModalStep&) = delete;

  bool Ran() const { return *ran_; }

 private:
  QTimer* timer_;
  std::shared_ptr<bool> ran_;
};

// The next modal T that opens gets act(T*): OnModal<QMessageBox>([](QMessageBox* box) {...}).
template <class T, class Act>
std::unique_ptr<ModalStep> OnModal(Act act, bool required = true, int limitMs = 5000) {
  return std::make_unique<ModalStep>([](QWidget* w) -> QWidget* { return qobject_cast<T*>(w); },
                                     [act](QWidget* w) { act(static_cast<T*>(w)); }, required,
                                     limitMs);
}

}  // namespace testing_support
