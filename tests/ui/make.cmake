# The make commands suite (ui_make_tests): builds from the window's menus, keys and buttons.
reelsmith_test_suite(ui_make_tests ${CMAKE_CURRENT_SOURCE_DIR} QT
  SOURCES
  make_choices_test.cpp
  make_commands_test.cpp
  LIBS reelsmith_ui)
