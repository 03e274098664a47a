// The make commands' test fixture: a main window with scripted services and file dialogs, small
// pictures made in code, the colour dialog answered by clicking its buttons, and the judges.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/media_judge.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_services.h"
#include "support/test_support.h"
#include "ui/main_window.h"
#include "window_fixture.h"

namespace make_testing {

using testing_support::DecodeErrors;
using testing_support::DecodeFrames;
using testing_support::Probe;
using testing_support::ReadFile;
using testing_support::Rgb;
using testing_support::TempDir;
using testing_support::WriteBmp;
using testing_support::WriteFile;
using ui::TAVIListWnd;

constexpr int kW = 16;
constexpr int kH = 8;

// Image n: its left half dark, its right half light, both a little different per image.
inline Rgb Source(int n, int x) {
  return x < kW / 2 ? Rgb{uint8_t(20 + 10 * n), 40, 60} : Rgb{uint8_t(220 - 10 * n), 200, 180};
}

// biBitCount of the first stream format, read from the file's "strf" chunk.
inline int StreamBits(const std::string& avi) {
  const std::string bytes = ReadFile(avi);
  const size_t at = bytes.find("strf");
  if (at == std::string::npos || at + 8 + 16 > bytes.size()) return -1;
  uint16_t bits = 0;
  std::memcpy(&bits, bytes.data() + at + 8 + 14, 2);
  return bits;
}

class MakeCommands : public window_testing::WindowFixture {
 protected:
  // Three 24-bit pictures with flip counts 1, 2 and 3.
  void AddImages(int count = 3) {
    for (int n = 0; n < count; ++n) {
      const std::string name = dir.File("img" + std::to_string(n) + ".bmp");
      WriteBmp(name, kW, kH, 24, [n](int x, int) { return testing_support::Pack(Source(n, x)); });
      window->AppendFrame(name);
      window->FrameList().SetCount(n, n + 1);
    }
  }
  std::string Avi() const { return dir.File("out.avi"); }

  // A key on the window, once it is active again (a colour dialog may just have closed).
  void Key(int key) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key(key));
  }
  // Opens menu where the user would and clicks item in it.
  void Click(QMenu* menu, QAction* item) {
    menu->popup(window->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
  }

  // Answers the colour dialogs as they come up: a colour clicks OK, nullopt clicks Cancel.
  void AnswerColours(std::vector<std::optional<QColor>> answers) {
    colourAnswers.assign(answers.begin(), answers.end());
    WatchColourDialog();
  }
  void WatchColourDialog() {
    QTimer::singleShot(10, window.get(), [this] {
      QColorDialog* dialog = window->ColorDialog;
      if (dialog && dialog->isVisible() && !colourAnswers.empty()) {
        const std::optional<QColor> answer = colourAnswers.front();
        colourAnswers.pop_front();
        ++coloursAsked;
        auto* box = dialog->findChild<QDialogButtonBox*>();
        if (answer) dialog->setCurrentColor(*answer);
        QTest::mouseClick(box->button(answer ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                          Qt::LeftButton);
      }
      if (!colourAnswers.empty()) WatchColourDialog();
    });
  }

  // The decoded frames of the output, as 16 x 8 RGB.
  std::vector<std::vector<Rgb>> Frames() { return DecodeFrames(Avi(), kW, kH); }

  std::deque<std::optional<QColor>> colourAnswers;
  int coloursAsked = 0;
};

}  // namespace make_testing
