// The main window's widget suites share this: a shown, active main window whose settings file is
// in a test folder, with scripted services and file dialogs in place of the desktop's.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>

#include "support/scripted_dialogs.h"
#include "support/scripted_services.h"
#include "support/test_support.h"
#include "ui/main_window.h"

namespace window_testing {

class WindowFixture : public ::testing::Test {
 protected:
  WindowFixture() : services(scripted), dialogs(scriptedDialogs) {}

  void SetUp() override { Open(); }

  // A new main window, shown and active; the one before it is closed first.
  void Open() {
    window.reset();
    ui::TMainWindowSetup setup;
    setup.SettingsFile = SettingsFile();
    setup.InstallDesktopServices = false;
    window = std::make_unique<ui::TAVIListWnd>(setup);
    Prepare(*window);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  // What a suite sets on each window before it is shown.
  virtual void Prepare(ui::TAVIListWnd&) {}

  std::string SettingsFile() const { return dir.File("Reelsmith.ini"); }

  testing_support::TempDir dir;
  platform::ScriptedServices scripted;
  platform::ScriptedFileDialogs scriptedDialogs;
  platform::ScopedServices services;
  platform::ScopedFileDialogs dialogs;
  std::unique_ptr<ui::TAVIListWnd> window;
};

}  // namespace window_testing
