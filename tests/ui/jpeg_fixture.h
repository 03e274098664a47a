// The JPEG windows' suite shares this: the main window with its settings file in a test folder,
// the JPEG windows it makes, shows and closes, and the clicks a user gives them.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <ostream>
#include <string>

#include "platform/profile/profile.h"
#include "ui/jpeg_windows.h"
#include "window_fixture.h"

namespace ui {
// Bounds in failure messages.
inline void PrintTo(const TWindowPlacement& p, std::ostream* out) {
  *out << p.Left << "," << p.Top << " " << p.Width << "x" << p.Height;
}
}  // namespace ui

namespace jpeg_testing {

using image::TJPEGDecodeSettings;
using image::TJPEGEncodeSettings;
using ui::TJCOptWnd;
using ui::TJoptWnd;
using ui::TWindowPlacement;

// A click where a user clicks a check box or radio button: on its indicator.
inline void ClickButton(QAbstractButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
  const QRect indicator = button->style()->subElementRect(
      radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
  QTest::mouseClick(button, Qt::LeftButton, {}, indicator.center());
}

class JPEGWindows : public window_testing::WindowFixture {
 protected:
  void Prepare(ui::TAVIListWnd& w) override {
    if (createAtStart) w.CreateJPEGWindows();
  }

  TJPEGDecodeSettings& Decode() { return window->Settings().JPEG.JPEGDecodeSettings; }
  TJPEGEncodeSettings& Encode() { return window->Settings().JPEG.JPEGEncodeSettings; }

  // The window shown by the main window's command, as its menu item runs it.
  TJoptWnd& Decoding() {
    window->ShowJPEGDecodingWindow();
    TJoptWnd* w = window->JoptWnd();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    return *w;
  }
  TJCOptWnd& Encoding() {
    window->ShowJPEGEncodingWindow();
    TJCOptWnd* w = window->JCOptWnd();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    return *w;
  }

  // Opens the Options menu as a user does and clicks the item.
  void ClickOptionsItem(QAction* item) {
    QMenu* menu = window->OptionsMenu;
    menu->popup(window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QRect place = menu->actionGeometry(item);
    ASSERT_FALSE(place.isEmpty());
    QTest::mouseClick(menu, Qt::LeftButton, {}, place.center());
  }

  // Lets the windows closed so far be freed.
  static void FreeClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // Where a user drags the window to, and its size.
  static void Place(QWidget& w, const TWindowPlacement& p) {
    w.move(p.Left, p.Top);
    w.resize(p.Width, p.Height);
  }

  std::string Ini() const { return testing_support::ReadFile(SettingsFile()); }
  TWindowPlacement Stored(const std::string& section) const {
    const platform::Profile file(SettingsFile());
    return {file.ReadInteger(section, "Left", -1), file.ReadInteger(section, "Top", -1),
            file.ReadInteger(section, "Width", -1), file.ReadInteger(section, "Height", -1)};
  }

  bool createAtStart = false;
};

}  // namespace jpeg_testing
