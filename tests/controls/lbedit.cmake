# The frame list box suite (lbedit_tests).
