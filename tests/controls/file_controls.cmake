# The linked file controls suite (controls_file_tests).
reelsmith_test_suite(controls_file_tests ${CMAKE_CURRENT_SOURCE_DIR} QT
  SOURCES
  file_controls_test.cpp
  LIBS reelsmith_controls)
