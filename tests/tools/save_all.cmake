# The save-all jobs and window (tools_save_tests), on a real main window.
reelsmith_test_suite(tools_save_tests ${CMAKE_CURRENT_SOURCE_DIR} QT
  SOURCES
  save_all_test.cpp
  save_all_wnd_test.cpp
  staged_file_test.cpp
  LIBS reelsmith_tools reelsmith_ui)
