#pragma once

#include <optional>
#include <string_view>

namespace tarvex
{
// A decimal number in the whole of text (surrounding spaces allowed), parsed without the
// possibility of overflow (the framework's own reader overflows a signed integer on a long
// exponent); nothing for anything else or for a value outside double's range.
std::optional<double> parseNumber (std::string_view text);
} // namespace tarvex
