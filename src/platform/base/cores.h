// How many cores this process may run on (its CPU affinity, not the machine's total).
#pragma once

namespace platform {

unsigned UsableCores();

}  // namespace platform
