/*
 * Records each outgoing e-mail or push notification as a row of the outbox table, tagged with its
 * channel and stamped with the current time.
 */
#include "store/outbox.hpp"

#include "common/clock.hpp"

namespace quelmora::service {

namespace {
void put(Db& db, std::string_view channel, const OutgoingMessage& m) {
  // An empty link is stored as NULL, not as an empty string.
  db.run(
      "INSERT INTO outbox (channel, company_id, user_id, recipient, subject, body, link, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      channel, m.company_id, m.user_id, m.recipient, m.subject, m.body,
      m.link.empty() ? std::nullopt : std::optional<std::string>(m.link), now_iso());
}
}  // namespace

void send_email(Db& db, const OutgoingMessage& message) { put(db, "email", message); }
void send_push(Db& db, const OutgoingMessage& message) { put(db, "push", message); }

}  // namespace quelmora::service
