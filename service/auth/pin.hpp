#pragma once

// A user's PIN: hashed like a password, and guessed at most `pin_failure_limit` times in a row
// before it rests for `pin_lockout`. Every PIN check (screen unlock, an owner authorization by
// PIN, an approval with PIN) goes through check_pin, so all of them count against one limit.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "auth/sign_in_guard.hpp"
#include "http/config.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// 4 to 8 digits, nothing else.
bool is_valid_pin(std::string_view pin);

// Stores the PIN's hash (Argon2id, in a slot of the password gate) and forgets earlier failures.
void store_pin(Db& db, PasswordGuards& guards, std::int64_t user_id, std::string_view pin);

// The 429 answered while a PIN rests.
ApiError pin_locked_error();

// Whether `pin` is the PIN of one of `user_ids` (the first that matches, or 0). Throws the 429
// answer when any of them is resting, before testing anything; a wrong PIN counts one failure
// for each of them. Must run outside a transaction: a failure stays counted whatever the caller
// does next.
std::int64_t check_pin(Db& db, const Config& config, PasswordGuards& guards, const std::vector<std::int64_t>& user_ids,
                       std::string_view pin);

}  // namespace quelmora::service
