#pragma once

#include <cstdint>

namespace quelmora::service {

// Rounds numerator / denominator to a whole number once, halves away from zero, so that a
// refund computed from the same figures mirrors its sale exactly. Integer arithmetic only:
// amounts in pesos times thousandths of a kilo stay exact at any size that fits in int64.
// Throws std::invalid_argument for a zero denominator and std::overflow_error when the
// quotient itself does not fit (INT64_MIN / -1).
std::int64_t round_half_away(std::int64_t numerator, std::int64_t denominator);

}  // namespace quelmora::service
