// Every menu key of the main window pressed with the focus in each of its places: the key runs
// its one item, and Qt never finds two owners for it.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QTest>
#include <map>
#include <vector>

#include "support/test_support.h"
#include "ui/window_fixture.h"

namespace {

// Qt's complaints while a key is pressed ("Ambiguous shortcut overload", ...).
class Complaints {
 public:
  Complaints() {
    all().clear();
    previous_ =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
          if (type != QtDebugMsg && type != QtInfoMsg) all().push_back(text.toStdString());
        });
  }
  ~Complaints() { qInstallMessageHandler(previous_); }
  static std::vector<std::string>& all() {
    static std::vector<std::string> messages;
    return messages;
  }

 private:
  QtMessageHandler previous_;
};

// The keys shown anywhere in the menu bar's menus.
void CollectKeys(QMenu* menu, std::vector<QKeySequence>& keys) {
  for (QAction* action : menu->actions()) {
    if (action->menu()) {
      CollectKeys(action->menu(), keys);
    } else if (!action->shortcut().isEmpty()) {
      keys.push_back(action->shortcut());
    }
  }
}

class MenuKeys : public window_testing::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
      testing_support::WriteFile(dir.File(name), "x");
      window->AppendFrame(dir.File(name));
    }
    window->FillFlipCounts();
    window->LBEdit1->SetSelected(0, true);
    window->LBEdit1->SetItemIndex(0);
    // The paste items take keys only with a picture on the clipboard.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(picture);
    QCoreApplication::processEvents();
    // The items only count their runs here: what they do is tested beside their commands.
    for (QAction* top : window->menuBar()->actions()) CollectKeys(top->menu(), keys);
    for (const QKeySequence& key : keys) {
      QAction* item = window->Shortcuts().ItemFor(key);
      ASSERT_NE(item, nullptr) << key.toString().toStdString();
      QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
      QObject::connect(item, &QAction::triggered, [this, item] { ++runs[item]; });
    }
  }
  void TearDown() override { QGuiApplication::clipboard()->clear(); }

  // Whether a text box claims the key for itself, as it does with Ctrl+X.
  static bool Claimed(QWidget* focus, const QKeySequence& key) {
    QKeyEvent override(QEvent::ShortcutOverride, key[0].key(), key[0].keyboardModifiers());
    override.ignore();
    QCoreApplication::sendEvent(focus, &override);
    return override.isAccepted();
  }

  std::vector<QKeySequence> keys;
  std::map<QAction*, int> runs;
};

TEST_F(MenuKeys, EachKeyRunsItsItemWhereverTheFocusIs) {
  ASSERT_GE(keys.size(), 13u);
  struct Place {
    const char* name;
    QWidget* widget;
    bool textBox;  // keeps the keys it edits with (digits, Delete, Ctrl+X, ...)
  };
  const std::vector<Place> places{{"frame list", window->LBEdit1, false},
                                  // After Alt and Escape the menu bar keeps the focus.
                                  {"menu bar", window->menuBar(), false},
                                  {"make button", window->DPanel->MakeButtons()[0], false},
                                  {"flip box", window->FlipSpin, true},
                                  {"frame rate box", window->DPanel->FPSSpin(), true}};
  // The boxes keep some of the menu keys, not all.
  ASSERT_TRUE(Claimed(window->FlipSpin, QKeySequence(Qt::CTRL | Qt::Key_X)));
  ASSERT_FALSE(Claimed(window->FlipSpin, QKeySequence(Qt::Key_F7)));
  for (const auto& [place, widget, textBox] : places) {
    for (const QKeySequence& key : keys) {
      SCOPED_TRACE(std::string(place) + ", " + key.toString().toStdString());
      widget->setFocus(Qt::MenuBarFocusReason);
      ASSERT_EQ(QApplication::focusWidget(), widget);
      const bool claimed = textBox && Claimed(widget, key);
      runs.clear();
      Complaints complaints;
      QTest::keyClick(widget, key[0].key(), key[0].keyboardModifiers());
      EXPECT_EQ(Complaints::all(), std::vector<std::string>{});
      QAction* item = window->Shortcuts().ItemFor(key);
      std::map<QAction*, int> expected;
      if (!claimed) expected[item] = 1;
      EXPECT_EQ(runs, expected) << item->text().toStdString();
    }
  }
}

}  // namespace
