#pragma once

// Amounts and quantities as a request may carry them, read within their limits before any
// arithmetic, and 64-bit arithmetic that reports an overflow instead of wrapping. Converting a
// double outside the range of int64 is undefined behaviour, so a number is compared with its
// limits while it is still a double.

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace quelmora::service {

// The most pesos one amount of a sale may be: a line, a discount, a payment, the total.
inline constexpr std::int64_t kMaxPesos = 10'000'000'000;
// The most units, or units of the sale unit for a bulk product, one line may sell.
inline constexpr std::int64_t kMaxLineQuantity = 1'000'000;

std::optional<std::int64_t> checked_add(std::int64_t a, std::int64_t b);
std::optional<std::int64_t> checked_mul(std::int64_t a, std::int64_t b);

// A JSON number that is whole (2000 or 2000.0, never 2000.5) and within [min, max]; nothing
// otherwise, including for texts, booleans and numbers too large for int64.
std::optional<std::int64_t> whole_number(const nlohmann::json& value, std::int64_t min, std::int64_t max);

// A JSON number above 0 with at most three decimals and at most `max`, as whole thousandths
// (1.25 → 1250); nothing otherwise.
std::optional<std::int64_t> thousandths_of(const nlohmann::json& value, std::int64_t max);

// A JSON number that is finite and within [min, max]; nothing otherwise.
std::optional<double> bounded_number(const nlohmann::json& value, double min, double max);

}  // namespace quelmora::service
