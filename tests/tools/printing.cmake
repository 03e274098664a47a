# Printing (tools_print_tests): the layout rules, and every job printed to PDF files on a real
# main window, judged by poppler's pdfinfo and pdftoppm.
reelsmith_test_suite(tools_print_tests ${CMAKE_CURRENT_SOURCE_DIR} QT
  SOURCES
  print_layout_test.cpp
  printing_test.cpp
  LIBS reelsmith_tools reelsmith_ui)
