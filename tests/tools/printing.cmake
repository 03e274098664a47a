# Printing (tools_print_tests): the layout rules, and every job printed to PDF files on a real
# main window, judged by poppler's pdfinfo and pdftoppm; the PDF writer judged by poppler and qpdf.
reelsmith_test_suite(tools_print_tests ${CMAKE_CURRENT_SOURCE_DIR} QT
  SOURCES
  print_layout_test.cpp
  pdf_writer_test.cpp
  print_dialog_test.cpp
  printing_test.cpp
  LIBS reelsmith_tools reelsmith_ui)
