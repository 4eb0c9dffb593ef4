#include "common/money.hpp"

#include <limits>
#include <stdexcept>

namespace quelmora::service {

namespace {
std::uint64_t magnitude(std::int64_t v) {
  // Negating INT64_MIN is undefined; going through unsigned is not.
  return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}
}  // namespace

std::int64_t round_half_away(std::int64_t numerator, std::int64_t denominator) {
  if (denominator == 0) throw std::invalid_argument("round_half_away: denominator is zero");
  const bool negative = (numerator < 0) != (denominator < 0);
  const std::uint64_t n = magnitude(numerator);
  const std::uint64_t d = magnitude(denominator);
  std::uint64_t q = n / d;
  const std::uint64_t r = n % d;
  // r >= d - r is "2r >= d" without the doubling that could overflow.
  if (r != 0 && r >= d - r) ++q;
  const std::uint64_t limit = negative
      ? magnitude(std::numeric_limits<std::int64_t>::min())
      : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (q > limit) throw std::overflow_error("round_half_away: result does not fit in int64");
  if (negative) return q == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(q);
  return static_cast<std::int64_t>(q);
}

}  // namespace quelmora::service
