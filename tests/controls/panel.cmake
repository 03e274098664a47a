# The panel family suite (controls_tests).
