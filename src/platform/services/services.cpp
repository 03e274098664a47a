#include "platform/services/services.h"

#include "platform/services/console_services.h"

namespace platform {
namespace {
Services* g_current = nullptr;

Services& ConsoleDefault() {
  static ConsoleServices console;
  return console;
}
}  // namespace

Services& services() { return g_current ? *g_current : ConsoleDefault(); }

void SetServices(Services* s) { g_current = s; }

ScopedServices::ScopedServices(Services& s) : previous_(g_current) { g_current = &s; }
ScopedServices::~ScopedServices() { g_current = previous_; }

}  // namespace platform
