/*
 * Gets the text of a stored exception by throwing it again and catching it by type; null gives an
 * empty text.
 */
#include "engine/worker_failure.h"

namespace engine {

std::string FailureText(const std::exception_ptr& failure) {
  if (!failure) return {};
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace engine
