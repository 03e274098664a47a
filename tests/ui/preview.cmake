# The preview suite (ui_preview_tests).
reelsmith_test_suite(ui_preview_tests ${CMAKE_CURRENT_SOURCE_DIR}
  QT
  SOURCES
  preview_test.cpp
  LIBS reelsmith_ui)
