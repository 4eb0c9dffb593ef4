/*
 * Turns a JSON amount into stored stock units for one product, or into a Spanish message saying
 * why it cannot. stock_text turns stored amounts back into text.
 */
#include "stock/stock_quantity.hpp"

#include <cmath>

#include "common/checked_numbers.hpp"
#include "common/money_text.hpp"

namespace quelmora::service {

StockQuantity read_stock_quantity(const json& value, bool bulk, bool signed_amount) {
  // Only JSON numbers are read; a quoted amount such as "3" is refused.
  if (!value.is_number()) return {std::nullopt, "La cantidad debe ser un número."};
  const std::int64_t min = signed_amount ? -kMaxStockAmount : 1;
  if (!bulk) {
    // Any float is refused for a unit product, even a whole one such as 1.0. The message differs
    // depending on whether the number had a fraction.
    if (value.is_number_float()) {
      const double v = value.get<double>();
      if (std::isfinite(v) && v == std::floor(v)) {
        return {std::nullopt,
                "Este producto se cuenta por unidades: escribe la cantidad sin punto ni decimales (por ejemplo 1 o "
                "1000)."};
      }
      return {std::nullopt, "Este producto se cuenta por unidades: la cantidad debe ser un número entero."};
    }
    const auto whole = whole_number(value, min, kMaxStockAmount);
    if (!whole) {
      return {std::nullopt, signed_amount ? "La cantidad está fuera de rango." : "La cantidad debe ser mayor que 0."};
    }
    return {whole, {}};
  }
  const double lowest = signed_amount ? -static_cast<double>(kMaxStockAmount) : 0;
  const auto v = bounded_number(value, lowest, static_cast<double>(kMaxStockAmount));
  if (!v || (!signed_amount && *v <= 0)) {
    return {std::nullopt, signed_amount ? "La cantidad está fuera de rango." : "La cantidad debe ser mayor que 0."};
  }
  // Example: 1.25 becomes 1250. 1.2345 becomes 1234.5, rounds to 1235, and is then refused for
  // having too many decimals.
  const double scaled = *v * 1000;
  const auto stored = static_cast<std::int64_t>(std::llround(scaled));
  // 1.005 is 1004.9999… as a double: close enough to a whole thousandth counts as one.
  if (std::fabs(scaled - static_cast<double>(stored)) >= 1e-6) {
    return {std::nullopt, "La cantidad de un producto a granel admite hasta 3 decimales."};
  }
  // A tiny positive amount such as 0.0000000001 passes the decimal check but rounds to 0
  // thousandths, so it is refused here.
  if (!signed_amount && stored <= 0) return {std::nullopt, "La cantidad debe ser mayor que 0."};
  return {stored, {}};
}

std::string stock_text(std::int64_t stored, bool bulk) {
  return bulk ? thousandths(stored) : std::to_string(stored);
}

}  // namespace quelmora::service
