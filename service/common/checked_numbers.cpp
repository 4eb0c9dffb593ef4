/*
 * Reads JSON numbers into bounded int64 or double values and does int64 addition and
 * multiplication that report overflow as nothing. Every reader rejects non-numbers, fractions
 * where wholes are needed, and values outside the given limits.
 */
#include "common/checked_numbers.hpp"

#include <cmath>

namespace quelmora::service {

std::optional<std::int64_t> checked_add(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  // __builtin_add_overflow stores the wrapped result in out and returns true on overflow, and that
  // result is discarded.
  if (__builtin_add_overflow(a, b, &out)) return std::nullopt;
  return out;
}

std::optional<std::int64_t> checked_mul(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) return std::nullopt;
  return out;
}

std::optional<double> bounded_number(const nlohmann::json& value, double min, double max) {
  // Strings, booleans, null, NaN and infinities all answer nothing.
  if (!value.is_number()) return std::nullopt;
  const double v = value.get<double>();
  if (!std::isfinite(v) || v < min || v > max) return std::nullopt;
  return v;
}

std::optional<std::int64_t> whole_number(const nlohmann::json& value, std::int64_t min, std::int64_t max) {
  // A JSON unsigned number above INT64_MAX is rejected before it is cast, so it never turns
  // negative.
  if (value.is_number_unsigned()) {
    const std::uint64_t v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    const auto signed_v = static_cast<std::int64_t>(v);
    if (signed_v < min || signed_v > max) return std::nullopt;
    return signed_v;
  }
  if (value.is_number_integer()) {
    const std::int64_t v = value.get<std::int64_t>();
    if (v < min || v > max) return std::nullopt;
    return v;
  }
  // A double is compared with the limits before it becomes an integer.
  const auto v = bounded_number(value, static_cast<double>(min), static_cast<double>(max));
  // 2000.0 passes this check, while 2000.5 fails it because floor gives 2000.
  if (!v || *v != std::floor(*v)) return std::nullopt;
  // The limits as doubles may round outwards (INT64_MAX becomes 2^63, which int64 cannot hold).
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (*v >= kTwoTo63 || *v < -kTwoTo63) return std::nullopt;
  const auto whole = static_cast<std::int64_t>(*v);
  if (whole < min || whole > max) return std::nullopt;
  return whole;
}

// max×1000 must itself fit in int64, or every value is rejected. An integer such as 3 becomes
// 3000, and 0 fails because its minimum is 1.
std::optional<std::int64_t> thousandths_of(const nlohmann::json& value, std::int64_t max) {
  const auto checked_max = checked_mul(max, 1000);
  if (!checked_max) return std::nullopt;
  if (value.is_number_integer()) {
    const auto whole = whole_number(value, 1, max);
    if (!whole) return std::nullopt;
    return *whole * 1000;
  }
  const auto v = bounded_number(value, 0, static_cast<double>(max));
  if (!v || *v <= 0) return std::nullopt;
  const double scaled = *v * 1000;
  const auto thousandths = static_cast<std::int64_t>(std::llround(scaled));
  // 1.005 is 1004.9999… as a double: close enough to a whole thousandth counts as one.
  if (std::fabs(scaled - static_cast<double>(thousandths)) >= 1e-6 || thousandths <= 0 || thousandths > *checked_max) {
    return std::nullopt;
  }
  return thousandths;
}

}  // namespace quelmora::service
