#pragma once
#include <string>
#include "platform/base/avi_types.h"
#include "platform/avifile/avifile.h"
