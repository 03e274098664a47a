#include "ui/preview.h"
