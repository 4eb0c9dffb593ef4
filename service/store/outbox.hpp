#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "store/db.hpp"

namespace quelmora::service {

// The service's e-mail and phone notifications. Nothing is sent over the network: each message
// becomes a row of `outbox`, where people (and tests) read it.
struct OutgoingMessage {
  std::optional<std::int64_t> company_id;
  std::optional<std::int64_t> user_id;
  std::string_view recipient;  // an e-mail address, or the user's login address for a push
  std::string_view subject;
  std::string_view body;
  std::string_view link;       // the address the message leads to, if any
};

void send_email(Db& db, const OutgoingMessage& message);
// A push notification to every phone where the user is signed in.
void send_push(Db& db, const OutgoingMessage& message);

}  // namespace quelmora::service
