// What an exception that escaped an operation may show inside a sentence.
// libstdc++ gives some exceptions their type name as message
// ("std::bad_alloc"): such a name is never shown.
#pragma once

#include <exception>

namespace lanceur {

// "out of memory" for a failed allocation; the exception's message when it
// reads as words (it holds a space); none (nullptr) otherwise. Allocates
// nothing, so it is safe while memory is exhausted.
const char* message_exception(const std::exception& erreur) noexcept;

}  // namespace lanceur
