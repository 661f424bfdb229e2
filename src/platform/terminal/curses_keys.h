#pragma once
// Keys read by curses, reported as the PC keyboard would: a character code,
// or 0 with the scan code of an extended key.

#include <cstdint>
#include <optional>

#include "platform/console_backend.h"

namespace kaldrex {

// function_key: curses decoded a key sequence (value is a KEY_ code);
// otherwise value is a character. Keys the PC keyboard has no code for
// give nothing.
std::optional<KeyPress> KeyFromCurses(bool function_key, std::uint32_t value);

}  // namespace kaldrex
