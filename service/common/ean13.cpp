/*
 * Computes and checks EAN-13 check digits, building full codes from their first twelve digits.
 */
#include "common/ean13.hpp"

#include <algorithm>
#include <stdexcept>

namespace quelmora::service {

namespace {
bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

char ean13_check_digit(std::string_view first_twelve) {
  if (first_twelve.size() != 12 || !all_digits(first_twelve)) {
    throw std::invalid_argument("ean13_check_digit needs exactly 12 digits");
  }
  int sum = 0;
  for (std::size_t i = 0; i < 12; ++i) {
    const int digit = first_twelve[i] - '0';
    // Even positions from the left weigh 1 and odd ones weigh 3. For 400638133393 the sum is 89.
    sum += (i % 2 == 0) ? digit : digit * 3;
  }
  // For 89 this is (10 − 9) % 10 = 1. A sum ending in 0 gives (10 − 0) % 10 = 0.
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string make_ean13(std::string_view first_twelve) {
  std::string code(first_twelve);
  code += ean13_check_digit(first_twelve);
  return code;
}

bool ean13_is_valid(std::string_view code) {
  if (code.size() != 13 || !all_digits(code)) return false;
  // Length and digits are checked first, so ean13_check_digit never throws from here.
  return ean13_check_digit(code.substr(0, 12)) == code[12];
}

}  // namespace quelmora::service
