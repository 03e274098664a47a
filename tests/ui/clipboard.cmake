# The clipboard suite (ui_clipboard_tests): paste commands, their captions and auto-paste.
reelsmith_test_suite(ui_clipboard_tests ${CMAKE_CURRENT_SOURCE_DIR} QT
  SOURCES
  clipboard_test.cpp
  LIBS reelsmith_ui)
