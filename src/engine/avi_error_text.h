// Texts for the AVI file services' result codes, as the build panel and messages show them.
#pragma once

#include <string>

#include "platform/base/avi_types.h"

namespace engine {

std::string AVIErrorText(platform::HRESULT code);

}  // namespace engine
