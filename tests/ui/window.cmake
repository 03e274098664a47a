# The window suite (ui_window_tests).
