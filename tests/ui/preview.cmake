# The preview suite (ui_preview_tests).
