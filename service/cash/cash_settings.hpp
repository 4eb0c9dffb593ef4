#pragma once

// The company's cash settings as the owner changes them: the tolerance of a close, the alerts and
// blind counting. Each value is checked before it is stored; an open session keeps what it
// opened with.

#include <string_view>

#include "http/contract.hpp"
#include "http/json_body.hpp"

namespace quelmora::service {

bool is_cash_setting(std::string_view name);

// The cash settings present in `body`, checked, ready to merge over the stored ones. Each problem
// is added to `fields` in Spanish.
json read_cash_settings(const json& body, BodyFields& fields);

}  // namespace quelmora::service
