#include "controls/lbedit.h"
