#include "desktop/qt_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QUrl>

namespace desktop {

namespace {

// The answer a question button stands for, kept on the button.
constexpr const char* kAnswerProperty = "reelsmithAnswer";

std::unique_ptr<QMessageBox> MakeBox(QWidget* parent, const QString& text, QMessageBox::Icon icon) {
  if (!parent) parent = QApplication::activeWindow();
  auto box = std::make_unique<QMessageBox>(parent);
  box->setIcon(icon);
  box->setWindowTitle(ProgramTitle());
  box->setTextFormat(Qt::PlainText);
  box->setText(text);
  return box;
}

}  // namespace

QString ProgramTitle() {
  return QGuiApplication::applicationDisplayName();
}

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& text) {
  auto box = MakeBox(parent, text, QMessageBox::NoIcon);
  box->setStandardButtons(QMessageBox::Ok);
  box->setDefaultButton(QMessageBox::Ok);
  box->setEscapeButton(QMessageBox::Ok);
  return box;
}

std::unique_ptr<QMessageBox> MakeQuestionBox(QWidget* parent, const QString& text) {
  auto box = MakeBox(parent, text, QMessageBox::Question);
  // The button box orders buttons by role, differently on each desktop; buttons of one role keep
  // the order they were added in, so all four share one role.
  const struct {
    const char* caption;
    platform::Answer answer;
  } buttons[] = {{"&Yes", platform::Answer::Yes},
                 {"&No", platform::Answer::No},
                 {"&Abort", platform::Answer::Abort},
                 {"A&ll", platform::Answer::All}};
  for (const auto& b : buttons) {
    QPushButton* button = box->addButton(QString::fromLatin1(b.caption), QMessageBox::ActionRole);
    button->setProperty(kAnswerProperty, static_cast<int>(b.answer));
    if (b.answer == platform::Answer::Yes) box->setDefaultButton(button);
    if (b.answer == platform::Answer::Abort) box->setEscapeButton(button);
  }
  return box;
}

platform::Answer AnswerOf(const QMessageBox& box) {
  const QAbstractButton* clicked = box.clickedButton();
  const QVariant answer = clicked ? clicked->property(kAnswerProperty) : QVariant();
  if (!answer.isValid()) return platform::Answer::Abort;
  return static_cast<platform::Answer>(answer.toInt());
}

TQtServices::TQtServices(QWidget* owner) : owner_(owner) {}

void TQtServices::SetOwner(QWidget* owner) {
  owner_ = owner;
}

void TQtServices::ShowMessage(const std::string& text) {
  MakeMessageBox(owner_, QString::fromStdString(text))->exec();
}

platform::Answer TQtServices::Ask(const std::string& text) {
  auto box = MakeQuestionBox(owner_, QString::fromStdString(text));
  box->exec();
  return AnswerOf(*box);
}

void TQtServices::ProcessMessages() {
  QCoreApplication::processEvents();
}

void TQtServices::Beep() {
  QApplication::beep();
}

bool TQtServices::OpenWithDefaultApp(const std::string& path) {
  if (path.empty()) return false;
  const QFileInfo file(QFile::decodeName(path.c_str()));
  // The desktop starts its application detached and cannot tell about a missing file; a
  // relative name would become a URL of no folder at all.
  if (!file.exists()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

}  // namespace desktop
