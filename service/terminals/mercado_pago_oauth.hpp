#pragma once

// The owner's authorisation of the shop's Mercado Pago account, simulated by a page of this
// service: starting it answers an address carrying a random state; opening that address connects
// the account of the company that asked. The state is used once, expires, is stored only as its
// hash, and is never the session's token.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "common/clock.hpp"
#include "store/db.hpp"
#include "store/secrets.hpp"

namespace quelmora::service {

inline constexpr std::chrono::minutes kOAuthStateLifetime{10};

// A new state for the company, as it goes in the authorisation address.
std::string start_mercado_pago_oauth(Db& db, std::int64_t company_id, std::int64_t user_id, TimePoint now);

// Connects the account of the state's company; nothing when the state is unknown, used or expired.
std::optional<std::int64_t> finish_mercado_pago_oauth(Db& db, const SecretBox& box, const std::string& state,
                                                      TimePoint now);

}  // namespace quelmora::service
