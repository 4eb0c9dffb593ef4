/*
 * Formats whole pesos and thousandths as the shop shows them, with a dot between groups of three
 * digits. Both public functions share the same grouping and the same sign-safe magnitude.
 */
#include "common/money_text.hpp"

#include <cstdlib>

namespace quelmora::service {

namespace {
std::string grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A dot goes before each digit that begins a group of three counted from the right: 1234567
    // gives "1.234.567".
    if (i > 0 && (n - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

std::uint64_t magnitude(std::int64_t v) {
  // Computing -(v + 1) + 1 avoids negating INT64_MIN itself.
  return v < 0 ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
}
}  // namespace

std::string pesos(std::int64_t amount) { return (amount < 0 ? "-$" : "$") + grouped(magnitude(amount)); }

std::string thousandths(std::int64_t value) {
  const std::uint64_t m = magnitude(value);
  std::string out = (value < 0 ? "-" : "") + grouped(m / 1000);
  std::string frac = std::to_string(m % 1000);
  // Pads the remainder to three digits before trimming zeros: 1005 gives "005", so the text is
  // "1,005".
  frac.insert(0, 3 - frac.size(), '0');
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) out += "," + frac;
  return out;
}

}  // namespace quelmora::service
