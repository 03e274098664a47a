/*
 * Checks the message and question boxes, the event pump and the opening of files through the
 * desktop. The box tests set up an OnModal step, then make the blocking service call, and compare
 * its answer or what the step saw. The last test replaces Qt's handler for file URLs and changes
 * the current folder, both shared by the whole process, and puts them back before its final
 * checks.
 */
#include "desktop/qt_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <vector>

#include "desktop/modal_step.h"
#include "support/test_support.h"

namespace {

using platform::Answer;
using testing_support::OnModal;

class ServicesTest : public ::testing::Test {
 protected:
  // The title check further down expects this name on both boxes.
  void SetUp() override { QGuiApplication::setApplicationDisplayName("Reelsmith"); }
  QWidget owner_;
  desktop::TQtServices services_{&owner_};
};

// The captions of a box's buttons from left to right, as the user sees them.
std::vector<QString> ButtonsLeftToRight(QMessageBox* box) {
  std::vector<QAbstractButton*> buttons;
  for (QAbstractButton* b : box->buttons()) buttons.push_back(b);
  // A button's own x is relative to its direct parent, so positions are mapped to the box before
  // they are compared.
  std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton* a, QAbstractButton* b) {
    return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
  });
  std::vector<QString> captions;
  for (QAbstractButton* b : buttons) captions.push_back(b->text());
  return captions;
}

QAbstractButton* ButtonCaptioned(QMessageBox* box, const QString& caption) {
  for (QAbstractButton* b : box->buttons()) {
    // The caption must match exactly, with its mnemonic mark, as in "A&ll"; otherwise the result
    // is null.
    if (b->text() == caption) return b;
  }
  return nullptr;
}

// A style that lays dialog buttons out as one desktop does.
class ButtonLayoutStyle : public QProxyStyle {
 public:
  explicit ButtonLayoutStyle(QDialogButtonBox::ButtonLayout layout)
      : QProxyStyle(QStyleFactory::create("Fusion")), layout_(layout) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    // QDialogButtonBox asks the style for this hint and orders its buttons by it. Other hints go
    // on to Fusion, so only the layout varies.
    if (hint == SH_DialogButtonLayout) return layout_;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }

 private:
  QDialogButtonBox::ButtonLayout layout_;
};

TEST_F(ServicesTest, QuestionButtonsReadYesNoAbortAllOnEveryDesktopLayout) {
  // The name is kept and not the pointer, because setStyle deletes the style it replaces.
  const QString before = QApplication::style()->name();
  for (auto layout :
       {QDialogButtonBox::WinLayout, QDialogButtonBox::MacLayout, QDialogButtonBox::KdeLayout,
        QDialogButtonBox::GnomeLayout, QDialogButtonBox::AndroidLayout}) {
    // The application takes ownership of the new style.
    QApplication::setStyle(new ButtonLayoutStyle(layout));
    std::vector<QString> order;
    auto step = OnModal<QMessageBox>([&](QMessageBox* box) {
      order = ButtonsLeftToRight(box);
      QTest::keyClick(box, Qt::Key_Escape);
    });
    services_.Ask("Overwrite?");
    EXPECT_EQ(order, (std::vector<QString>{"&Yes", "&No", "&Abort", "A&ll"}))
        << "layout " << layout;
  }
  QApplication::setStyle(before);
}

TEST_F(ServicesTest, EachButtonKeyAndTheCloseBoxGiveTheirAnswer) {
  struct Case {
    const char* what;
    std::function<void(QMessageBox*)> act;
    Answer expected;
  };
  // Makes an action for the table below. Capturing the bare pointer is enough, as the captions are
  // string literals.
  auto click = [](const char* caption) {
    return [caption](QMessageBox* box) {
      QTest::mouseClick(ButtonCaptioned(box, caption), Qt::LeftButton);
    };
  };
  auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return [k, m](QMessageBox* box) {
      // A mnemonic reaches only the active window.
      EXPECT_TRUE(QTest::qWaitForWindowActive(box));
      QTest::keyClick(box, k, m);
    };
  };
  // Escape and the close box both count as Abort, so leaving the question without choosing never
  // reads as a Yes or a No.
  const Case cases[] = {
      {"click Yes", click("&Yes"), Answer::Yes},
      {"click No", click("&No"), Answer::No},
      {"click Abort", click("&Abort"), Answer::Abort},
      {"click All", click("A&ll"), Answer::All},
      {"Enter takes the default", key(Qt::Key_Return), Answer::Yes},
      {"Escape", key(Qt::Key_Escape), Answer::Abort},
      {"Alt+N", key(Qt::Key_N, Qt::AltModifier), Answer::No},
      {"Alt+L", key(Qt::Key_L, Qt::AltModifier), Answer::All},
      {"close box", [](QMessageBox* box) { box->close(); }, Answer::Abort},
  };
  for (const Case& c : cases) {
    auto step = OnModal<QMessageBox>(c.act);
    EXPECT_EQ(services_.Ask("Copy instead?"), c.expected) << c.what;
    EXPECT_TRUE(step->Ran()) << c.what;
  }
}

TEST_F(ServicesTest, BoxesShowTheTextAsWrittenUnderTheProgramsTitleOnTheOwner) {
  // Tags, an ampersand and a line break in one text: as plain text the tags stay visible, while
  // automatic detection could take them for markup.
  const std::string text = "Unable To Open <b>a&b.avi</b>\nsecond line";
  auto check = [&](QMessageBox* box) {
    EXPECT_EQ(box->windowTitle(), "Reelsmith");
    EXPECT_EQ(box->text().toStdString(), text);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->parentWidget(), &owner_);
  };
  std::vector<QString> messageButtons;
  auto message = OnModal<QMessageBox>([&](QMessageBox* box) {
    check(box);
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    messageButtons = ButtonsLeftToRight(box);
    QTest::keyClick(box, Qt::Key_Return);
  });
  services_.ShowMessage(text);
  EXPECT_TRUE(message->Ran());
  EXPECT_EQ(messageButtons, std::vector<QString>{"OK"});

  auto question = OnModal<QMessageBox>([&](QMessageBox* box) {
    check(box);
    QTest::keyClick(box, Qt::Key_Escape);
  });
  services_.Ask(text);
  EXPECT_TRUE(question->Ran());
}

TEST_F(ServicesTest, ProcessMessagesDeliversWhatIsPending) {
  bool delivered = false;
  // A queued call runs only when events are processed, so the flag can turn true only through
  // ProcessMessages.
  QMetaObject::invokeMethod(
      qApp, [&] { delivered = true; }, Qt::QueuedConnection);
  services_.ProcessMessages();
  EXPECT_TRUE(delivered);
}

// Stands in for the desktop's file handler, so nothing is started.
class FileUrlCatcher : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> urls;
 public slots:
  // QDesktopServices calls this by name through the meta-object, so it must remain a slot of a
  // Q_OBJECT class.
  void open(const QUrl& url) { urls.push_back(url); }
};

TEST_F(ServicesTest, OpenWithDefaultAppHandsTheDesktopTheFilesAbsoluteUrl) {
  testing_support::TempDir dir;
  // Spaces, quotes and shell characters must reach the handler unchanged, as part of one path.
  const std::string odd = dir.File("a b; $(touch x) 'q'.png");
  testing_support::WriteFile(odd, "x");
  testing_support::WriteFile(dir.File("rel.png"), "x");
  FileUrlCatcher catcher;
  QDesktopServices::setUrlHandler("file", &catcher, "open");
  const QString cwd = QDir::currentPath();
  // Makes "rel.png" resolve inside the test folder, so its URL must come out as the full path
  // there.
  QDir::setCurrent(QString::fromStdString(dir.Path()));

  EXPECT_TRUE(services_.OpenWithDefaultApp(odd));
  EXPECT_TRUE(services_.OpenWithDefaultApp("rel.png"));
  // A missing file and an empty name are refused before the handler is called, which is why two
  // URLs are expected below.
  EXPECT_FALSE(services_.OpenWithDefaultApp(dir.File("missing.png")));
  EXPECT_FALSE(services_.OpenWithDefaultApp(""));

  // Restored before the ASSERT, which would leave the function on failure, and before the catcher
  // and the folder are destroyed.
  QDir::setCurrent(cwd);
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(catcher.urls.size(), 2u);
  EXPECT_EQ(catcher.urls[0].toLocalFile().toStdString(), odd);
  EXPECT_EQ(catcher.urls[1].toLocalFile().toStdString(), dir.File("rel.png"));
}

}  // namespace

#include "qt_services_test.moc"
