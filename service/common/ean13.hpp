#pragma once

#include <string>
#include <string_view>

namespace quelmora::service {

// Check digit for the first 12 digits of an EAN-13 code (weights 1 and 3 from the left).
// Throws std::invalid_argument unless given exactly 12 digits.
char ean13_check_digit(std::string_view first_twelve);

// The 12 digits followed by their check digit.
std::string make_ean13(std::string_view first_twelve);

bool ean13_is_valid(std::string_view code);

}  // namespace quelmora::service
