// Texts for the AVI file services' result codes, as the build panel and messages show them.
#pragma once

#include <string>

#include "platform/avifile/avi_types.h"

namespace build {

std::string AVIErrorText(platform::HRESULT code);

}  // namespace build
