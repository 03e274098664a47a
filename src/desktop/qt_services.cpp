#include "desktop/qt_services.h"
