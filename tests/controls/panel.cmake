# The panel family suite (controls_tests).
reelsmith_test_suite(controls_tests ${CMAKE_CURRENT_SOURCE_DIR} QT
  SOURCES
  control_hooks_test.cpp
  mr_panel_test.cpp
  LIBS reelsmith_controls)
