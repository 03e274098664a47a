#include "controls/mr_panel.h"
