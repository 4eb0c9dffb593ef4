#pragma once

// The company's switches and numbers as the session's company record carries them (every setting
// merged over its default): read with a fallback, so a missing or mistyped value never stops a sale.

#include <cstdint>

#include <nlohmann/json.hpp>

namespace quelmora::service {

bool setting_flag(const nlohmann::json& company, const char* key, bool fallback);

// A whole number setting within int64; `fallback` when absent, not whole or out of range.
std::int64_t setting_whole(const nlohmann::json& company, const char* key, std::int64_t fallback);

}  // namespace quelmora::service
