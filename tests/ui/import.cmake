# The frame import suite (ui_import_tests): the Importing window run from the main window.
reelsmith_test_suite(ui_import_tests ${CMAKE_CURRENT_SOURCE_DIR} QT
  SOURCES
  extract_wnd_test.cpp
  LIBS reelsmith_ui)
