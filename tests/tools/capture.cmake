# The capture window suite (tools_capture_tests), on a real main window with a made-up screen.
reelsmith_test_suite(tools_capture_tests ${CMAKE_CURRENT_SOURCE_DIR} QT
  SOURCES
  capture_test.cpp
  LIBS reelsmith_tools reelsmith_ui)
