#pragma once

#include <string_view>

#include "http/config.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// The public sign-in helpers that send something to a person: a password reset link, an access
// recovery link, a phone approval.
enum class SignInHelper { PasswordReset, Recovery, PhoneApproval };

// Counts one request of `helper` for the address (as typed, whether or not it has an account)
// and for the caller's IP address, each in a fixed window of `helper_request_window`; throws a
// 429 once either has asked too often. The answer depends only on the counts, never on the
// address having an account. Runs and commits on its own, before the helper's work.
void count_helper_request(Db& db, const Config& config, SignInHelper helper, std::string_view address,
                          std::string_view caller_ip);

}  // namespace quelmora::service
