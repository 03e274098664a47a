# The rolling list suite (controls_roll_tests): its arithmetic, grabs and clicks.
reelsmith_test_suite(controls_roll_tests ${CMAKE_CURRENT_SOURCE_DIR} QT
  SOURCES
  roll_test.cpp
  LIBS reelsmith_controls)
