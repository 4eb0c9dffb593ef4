#pragma once

#include <cstdint>
#include <string>

namespace quelmora::service {

// Whole pesos as the shop reads them: 12990 → "$12.990", -500 → "-$500".
std::string pesos(std::int64_t amount);

// Thousandths of a unit with a decimal comma and no trailing zeros: 1250 → "1,25", 3000 → "3".
std::string thousandths(std::int64_t value);

}  // namespace quelmora::service
