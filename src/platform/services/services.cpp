/*
 * Reaches the installed user services, or console ones when none are.
 */
#include "platform/services/services.h"

#include "platform/services/console_services.h"

namespace platform {

Services& services() {
  return Seam<Services>::CurrentOr<ConsoleServices>();
}

}  // namespace platform
