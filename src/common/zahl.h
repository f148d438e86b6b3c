#pragma once
// Reading integers as the system's files and telegrams write them: an optional sign, then
// decimal digits, or hexadecimal digits after "$", "x" or "0x". Nothing else is allowed,
// not even blanks; callers trim.

#include <cstdint>
#include <optional>
#include <string_view>

// The value, or none when the text is no integer or lies outside the signed 32-bit range.
std::optional<std::int32_t> TextZuInt32(std::string_view Text);
