/*
 * Picks the part of an exception that can be shown as words.
 */
#include "main/services/message_exception.h"

#include <cstring>
#include <new>

namespace lanceur {

const char* message_exception(const std::exception& erreur) noexcept {
  // Tested first, since the space test below could drop this exception's own message.
  if (dynamic_cast<const std::bad_alloc*>(&erreur) != nullptr) return "out of memory";
  const char* message = erreur.what();
  if (message == nullptr || std::strchr(message, ' ') == nullptr) return nullptr;
  return message;
}

}  // namespace lanceur
