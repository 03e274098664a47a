# The Add Images window suite (tools_add_tests).
reelsmith_test_suite(tools_add_tests ${CMAKE_CURRENT_SOURCE_DIR} QT
  SOURCES
  add_wnd_test.cpp
  LIBS reelsmith_tools reelsmith_ui)
