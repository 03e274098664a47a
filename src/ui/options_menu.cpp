#include "ui/options_menu.h"
