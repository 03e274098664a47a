# The window suite (ui_window_tests).
reelsmith_test_suite(ui_window_tests ${CMAKE_CURRENT_SOURCE_DIR} QT
  SOURCES
  main_window_test.cpp
  menu_keys_test.cpp
  recovery_test.cpp
  LIBS reelsmith_ui)
target_compile_definitions(ui_window_tests PRIVATE REELSMITH_VERSION="${PROJECT_VERSION}")
