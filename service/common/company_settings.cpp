/*
 * Reads single settings from a company JSON object and falls back whenever a key is absent or has
 * the wrong type.
 */
#include "common/company_settings.hpp"

#include <limits>

#include "common/checked_numbers.hpp"

namespace quelmora::service {

bool setting_flag(const nlohmann::json& company, const char* key, bool fallback) {
  const auto it = company.find(key);
  // A string such as "true" is not a boolean here and falls back.
  return it != company.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::int64_t setting_whole(const nlohmann::json& company, const char* key, std::int64_t fallback) {
  const auto it = company.find(key);
  if (it == company.end()) return fallback;
  // The full int64 range is allowed, so 5.0 gives 5 while 5.5 or "5" gives the fallback.
  return whole_number(*it, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max())
      .value_or(fallback);
}

}  // namespace quelmora::service
