/*
 * Stores a branch's terminal steering per company and provider in terminal_steering and passes it
 * on to that branch's open charges in terminal_payments. branch_steering reads the stored row or
 * falls back to defaults. steer_branch writes or deletes the row, then first settles each open
 * charge under its old steering and only then rewrites the steering of those still open, all in
 * one transaction.
 */
#include "terminals/terminal_steering.hpp"

#include <string>
#include <vector>

#include "common/clock.hpp"
#include "terminals/terminal_payments.hpp"

namespace quelmora::service {

namespace {
std::optional<std::string> card_text(const json& card) {
  // A null card becomes SQL NULL; any other card is stored as its JSON text.
  return card.is_null() ? std::nullopt : std::optional<std::string>(card.dump());
}
}  // namespace

BranchSteering branch_steering(Db& db, std::int64_t company_id, CloudProvider provider, std::int64_t branch_id) {
  BranchSteering steer;
  Stmt s = db.prepare(
      "SELECT outcome, delay_ms, http_status, failures, message, card FROM terminal_steering "
      "WHERE company_id = ? AND provider = ? AND branch_id = ?");
  s.bind_all(company_id, std::string(facts_of(provider).id), branch_id);
  // When no row exists, the default-constructed steering (approve, default delay) is returned.
  if (!s.step()) return steer;
  steer.steering.outcome = s.text_at(0);
  steer.steering.delay_ms = s.opt_int_at(1);
  // A stored NULL status falls back to 503, matching the struct default.
  steer.http_status = s.opt_int_at(2).value_or(503);
  steer.failures = s.int_at(3);
  steer.steering.message = s.opt_text_at(4);
  // With exceptions disabled, malformed stored text yields a non-object value, so the simulation's
  // card lookups fall back to defaults.
  if (const auto card = s.opt_text_at(5)) steer.steering.card = json::parse(*card, nullptr, false);
  return steer;
}

int steer_branch(Db& db, std::int64_t company_id, CloudProvider provider, std::int64_t branch_id,
                 const std::optional<BranchSteering>& steering, std::int64_t now_ms) {
  const std::string provider_id(facts_of(provider).id);
  Transaction tx(db);
  if (steering) {
    db.run(R"sql(
INSERT INTO terminal_steering (company_id, provider, branch_id, outcome, delay_ms, http_status, failures, message, card,
                               updated_at)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
ON CONFLICT (company_id, provider, branch_id) DO UPDATE SET
  outcome = excluded.outcome, delay_ms = excluded.delay_ms, http_status = excluded.http_status,
  failures = excluded.failures, message = excluded.message, card = excluded.card, updated_at = excluded.updated_at)sql",
           company_id, provider_id, branch_id, steering->steering.outcome, steering->steering.delay_ms,
           steering->http_status, steering->failures, steering->steering.message, card_text(steering->steering.card),
           now_iso());
  } else {
    db.run("DELETE FROM terminal_steering WHERE company_id = ? AND provider = ? AND branch_id = ?", company_id,
           provider_id, branch_id);
  }
  // An empty steering clears the row and hands open charges the default approve steering.
  const BranchSteering applied = steering.value_or(BranchSteering{});
  const bool failing = applied.steering.outcome == "error_status";

  // Ids are collected and the statement closed by scope before any payment is settled or updated.
  std::vector<std::string> open;
  {
    Stmt s = db.prepare(
        "SELECT public_id FROM terminal_payments WHERE company_id = ? AND provider = ? AND branch_id = ? "
        "AND status IN ('pending', 'in_progress') ORDER BY id");
    s.bind_all(company_id, provider_id, branch_id);
    while (s.step()) open.push_back(s.text_at(0));
  }
  int steered = 0;
  for (const auto& public_id : open) {
    auto payment = find_payment(db, company_id, provider, public_id);
    if (!payment) continue;
    // What the old steering had already decided stands.
    settle_payment(db, *payment, now_ms);
    // Charges that the old steering has already ended keep their result and are not counted.
    if (is_final_status(payment->state.status)) continue;
    // steered_ms set to now_ms makes the decision time at least now. The failure count and status
    // are kept only for error_status and cleared otherwise.
    db.run(R"sql(
UPDATE terminal_payments SET steer_outcome = ?, steer_delay_ms = ?, steer_message = ?, steer_card = ?, steered_ms = ?,
  failures_left = ?, failure_status = ?
WHERE id = ?)sql",
           applied.steering.outcome, applied.steering.delay_ms, applied.steering.message,
           card_text(applied.steering.card), now_ms, failing ? applied.failures : 0,
           failing ? std::optional<std::int64_t>(applied.http_status) : std::nullopt, payment->id);
    ++steered;
  }
  tx.commit();
  // Counts only the charges that took the new steering.
  return steered;
}

}  // namespace quelmora::service
