#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/db.hpp"

namespace quelmora::service {

// Links sent by e-mail (password reset, access recovery, recovery address confirmation): a
// random token in the link, only its hash stored, usable once and until it expires.
enum class EmailTokenPurpose { PasswordReset, RecoveryLogin, RecoveryConfirm };

// Makes a new token for the user and the address it is sent to. A reset or recovery link asked
// for again leaves the ones already sent working (until used or expired), so nobody can kill the
// link in a person's inbox by asking for another; a new confirmation link replaces the earlier
// ones, as it goes with a newly chosen address.
std::string issue_email_token(Db& db, EmailTokenPurpose purpose, std::int64_t user_id, std::string_view address,
                              std::chrono::seconds lifetime);

struct UsedEmailToken {
  enum class Outcome { Ok, Unknown, Used, Expired } outcome = Outcome::Unknown;
  std::int64_t user_id = 0;
  std::string address;
};

// Marks the token used (once, even when two requests race) and answers whose it was; the user's
// other unused links of the same purpose end with it. Call inside the transaction that acts on
// it, so that a failed action leaves them unused.
UsedEmailToken use_email_token(Db& db, EmailTokenPurpose purpose, std::string_view token);

}  // namespace quelmora::service
