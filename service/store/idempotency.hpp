#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

struct StoredAnswer {
  int status = 200;
  json body;
  bool replayed = false;
};

// The `idempotency_key` of a body: a non-blank text of at most 200 characters (422 otherwise).
std::string idempotency_key_of(const json& body);

// Runs `operation` at most once per company and key. The first successful (2xx) answer is
// stored in the same transaction as the operation's own writes, so either both happen or
// neither does; a repeat with the same body gets that answer back, a repeat with another
// body gets 409. A failed operation stores nothing, so the client may try again once it has
// fixed the cause.
StoredAnswer once_per_key(Db& db, std::int64_t company_id, std::string_view key, const json& request,
                          const std::function<StoredAnswer()>& operation);

}  // namespace quelmora::service
