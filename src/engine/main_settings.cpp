#include "engine/main_settings.h"
