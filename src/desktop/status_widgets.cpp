#include "desktop/status_widgets.h"
