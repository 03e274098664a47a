# The frame list box suite (lbedit_tests).
reelsmith_test_suite(lbedit_tests ${CMAKE_CURRENT_SOURCE_DIR} QT
  SOURCES
  frame_list_model_test.cpp
  lbedit_buffer_test.cpp
  lbedit_fixture.h
  lbedit_paint_test.cpp
  LIBS reelsmith_controls)
