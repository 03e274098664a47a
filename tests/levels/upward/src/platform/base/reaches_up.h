#pragma once
#include "engine/build_loop.h"
