#pragma once

#include <string_view>

#include "http/config.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// Failed sign-ins are counted per address, whether or not it has an account, so that the
// answers never tell which addresses exist. After `sign_in_failure_limit` failures in a row the
// address waits `sign_in_lockout` from the last one (429).
void check_sign_in_allowed(Db& db, const Config& config, std::string_view email);
void record_sign_in_failure(Db& db, const Config& config, std::string_view email);
void clear_sign_in_failures(Db& db, std::string_view email);

}  // namespace quelmora::service
