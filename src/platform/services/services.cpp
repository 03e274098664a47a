#include "platform/services/services.h"

#include "platform/services/console_services.h"

namespace platform {

Services& services() {
  static ConsoleServices console;
  return Seam<Services>::Current(console);
}

void SetServices(Services* s) {
  Seam<Services>::Install(s);
}

}  // namespace platform
