/*
 * Computes, formats and checks Chilean RUTs. normalize_rut strips separators, splits off the typed
 * check digit, rebuilds the numeric body, compares the typed digit with rut_check_digit, and
 * answers the form that format_rut gives.
 */
#include "common/rut.hpp"

#include <cctype>

namespace quelmora::service {

char rut_check_digit(std::uint32_t body) {
  unsigned sum = 0;
  unsigned weight = 2;
  // Example for 12345678, from the right: 8·2 + 7·3 + 6·4 + 5·5 + 4·6 + 3·7 + 2·2 + 1·3 = 138.
  // Then 138 % 11 = 6 and 11 − 6 = 5, which gives '5'.
  for (std::uint32_t rest = body; rest > 0; rest /= 10) {
    sum += (rest % 10) * weight;
    weight = weight == 7 ? 2 : weight + 1;
  }
  const unsigned digit = 11 - sum % 11;
  if (digit == 11) return '0';
  if (digit == 10) return 'K';
  return static_cast<char>('0' + digit);
}

std::string format_rut(std::uint32_t body) {
  std::string digits = std::to_string(body);
  std::string grouped;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) grouped += '.';
    grouped += digits[i];
  }
  grouped += '-';
  grouped += rut_check_digit(body);
  return grouped;
}

std::optional<std::string> normalize_rut(std::string_view text) {
  std::string compact;
  for (char c : text) {
    if (c == '.' || c == '-' || c == ' ') continue;
    // Upper-casing lets a typed 'k' match 'K'. Any other letter fails the digit check below.
    compact += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // Bodies run from 1 to 99.999.999: at most 8 digits plus the check digit.
  if (compact.size() < 2 || compact.size() > 9) return std::nullopt;
  const char given = compact.back();
  compact.pop_back();
  // At most eight digits remain here, so body stays below 100,000,000 and fits in uint32.
  std::uint32_t body = 0;
  for (char c : compact) {
    if (c < '0' || c > '9') return std::nullopt;
    body = body * 10 + static_cast<std::uint32_t>(c - '0');
  }
  // An all-zero body is refused even when its check digit would match.
  if (body == 0 || rut_check_digit(body) != given) return std::nullopt;
  return format_rut(body);
}

bool rut_is_valid(std::string_view text) { return normalize_rut(text).has_value(); }

}  // namespace quelmora::service
