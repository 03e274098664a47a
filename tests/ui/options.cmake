# The options suite (ui_options_tests).
reelsmith_test_suite(ui_options_tests ${CMAKE_CURRENT_SOURCE_DIR} QT
  SOURCES
  options_menu_test.cpp
  LIBS reelsmith_ui)
