#include "image/fine.h"
#include "platform/gdi/bitmap.h"
