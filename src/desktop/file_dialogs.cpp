#include "desktop/file_dialogs.h"
