# The options suite (ui_options_tests).
