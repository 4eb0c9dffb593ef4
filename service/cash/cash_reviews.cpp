/*
 * Lists the closes an owner should look at and records that one was seen. closings_to_review
 * returns sessions that are closed, flagged and not yet acknowledged, within a window of days.
 * ack_closing_review sets review_acked_at, which takes the session off that list.
 */
#include "cash/cash_reviews.hpp"

#include <chrono>

#include "common/email_address.hpp"
#include "http/json_body.hpp"

namespace quelmora::service {

namespace {
json opt(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }
json opt(const std::optional<std::int64_t>& v) { return v ? json(*v) : json(nullptr); }
}  // namespace

json closings_to_review(Db& db, std::int64_t company_id, std::int64_t days, TimePoint now) {
  // Window start: with days = 30 it is 720 hours before now. It is compared as text against
  // closed_at, which relies on both using the iso_utc format.
  const std::string since = iso_utc(now - std::chrono::hours(24) * days);
  Stmt s = db.prepare(R"sql(
SELECT c.id, c.branch_id, b.name, c.closed_at, c.closing_notes, c.closing_difference, c.closing_pos_check,
       c.closing_pos_terminal_total, c.closing_card_sales, c.review_source
FROM cash_sessions c JOIN branches b ON b.id = c.branch_id
WHERE c.company_id = ? AND c.review_flag = 1 AND c.review_acked_at IS NULL AND c.status = 'closed'
  AND c.closed_at >= ?
ORDER BY c.closed_at DESC, c.id DESC)sql");
  // Binding the company keeps the list to the caller's own sessions.
  s.bind_all(company_id, since);
  json list = json::array();
  while (s.step()) {
    // Session fields that may be empty come out as null rather than being left out.
    list.push_back(json{{"session_id", s.int_at(0)},
                        {"branch_id", s.int_at(1)},
                        {"branch_name", s.text_at(2)},
                        {"closed_at", opt(s.opt_text_at(3))},
                        {"notes", opt(s.opt_text_at(4))},
                        {"difference", opt(s.opt_int_at(5))},
                        {"pos_check", opt(s.opt_text_at(6))},
                        {"pos_terminal_total", opt(s.opt_int_at(7))},
                        {"card_sales", opt(s.opt_int_at(8))},
                        {"review_source", opt(s.opt_text_at(9))}});
  }
  return list;
}

void ack_closing_review(Db& db, const AuthContext& auth, std::int64_t session_id, const json& body) {
  BodyFields fields(body);
  const auto note = fields.optional_text("note");
  // The note is optional and limited to 1000 characters.
  if (note && count_characters(*note) > 1000) fields.add_error("note", "La nota admite hasta 1000 caracteres.");
  fields.check();
  Transaction tx(db);
  // A session of another company is answered as missing.
  if (!db.scalar("SELECT 1 FROM cash_sessions WHERE id = ? AND company_id = ?", session_id, auth.company_id)) {
    throw text_error(404, "La caja no existe.");
  }
  // The IS NULL condition keeps the first acknowledgement. Repeating it changes nothing and still
  // succeeds.
  db.run(
      "UPDATE cash_sessions SET review_acked_at = ?, review_acked_by_user_id = ?, review_ack_note = ? "
      "WHERE id = ? AND review_acked_at IS NULL",
      now_iso(), auth.user_id, note, session_id);
  tx.commit();
}

}  // namespace quelmora::service
