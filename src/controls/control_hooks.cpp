#include "controls/control_hooks.h"
