# The JPEG option windows suite (ui_jpeg_tests).
reelsmith_test_suite(ui_jpeg_tests ${CMAKE_CURRENT_SOURCE_DIR} QT
  SOURCES
  jpeg_window_placement_test.cpp
  jpeg_windows_test.cpp
  LIBS reelsmith_ui)
