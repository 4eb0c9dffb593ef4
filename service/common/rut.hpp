#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelmora::service {

// Check digit of a Chilean RUT body: modulo 11 with weights 2..7 repeating from the right;
// 11 gives '0' and 10 gives 'K'.
char rut_check_digit(std::uint32_t body);

// "12.345.678-5" for body 12345678.
std::string format_rut(std::uint32_t body);

// Accepts the usual ways people type a RUT ("12.345.678-5", "12345678-5", "123456785",
// lower-case k) and answers the formatted form when the check digit is right.
std::optional<std::string> normalize_rut(std::string_view text);

bool rut_is_valid(std::string_view text);

}  // namespace quelmora::service
