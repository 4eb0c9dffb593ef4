/*
 * Links an approved terminal payment to the pending sale whose number is its ticket number and
 * confirms that sale's payment. The sale must belong to the payment's company and branch and have
 * card payments summing to the payment's amount. The link is written and committed only after
 * confirmation succeeds.
 */
#include "terminals/waiting_sale.hpp"

#include <charconv>

#include "selling/sale_checkout.hpp"

namespace quelmora::service {

namespace {

std::optional<std::int64_t> sale_number_in(const std::string& ticket_number) {
  std::int64_t number = 0;
  const char* end = ticket_number.data() + ticket_number.size();
  const auto [ptr, ec] = std::from_chars(ticket_number.data(), end, number);
  // Only a whole positive integer counts. Strings such as "", "12a", "0", "-3" or an out-of-range
  // number give nothing.
  if (ec != std::errc() || ptr != end || number <= 0) return std::nullopt;
  return number;
}

}  // namespace

std::optional<std::int64_t> register_waiting_sale(Db& db, const AuthContext& auth, const json& company,
                                                  StoredPayment& payment) {
  // Only an approved payment that is not yet linked to a sale can be registered.
  if (payment.state.status != "approved" || payment.registered_sale_id) return std::nullopt;
  const auto number = sale_number_in(payment.ticket_number);
  if (!number) return std::nullopt;
  Transaction tx(db);
  // Looked up inside the write: of two queries at once, one registers, and a sale paid meanwhile
  // is left alone.
  if (db.scalar("SELECT registered_sale_id FROM terminal_payments WHERE id = ?", payment.id).value_or(0) != 0) {
    return std::nullopt;
  }
  const auto sale_id = db.scalar(R"sql(
SELECT s.id FROM sales s
WHERE s.company_id = ? AND s.branch_id = ? AND s.sale_number = ? AND s.status = 'pending_payment'
  AND (SELECT COALESCE(SUM(amount), 0) FROM sale_payments WHERE sale_id = s.id AND method = 'card') = ?)sql",
                                 payment.company_id, payment.branch_id, *number, payment.amount);
  if (!sale_id) return std::nullopt;
  try {
    confirm_sale_payment(db, auth, company, *sale_id, json{{"pos_voucher", voucher_of(payment)}});
  } catch (const ApiError&) {
    return std::nullopt;
  }
  db.run("UPDATE terminal_payments SET registered_sale_id = ? WHERE id = ?", *sale_id, payment.id);
  tx.commit();
  // The in-memory payment is updated to match only after the commit.
  payment.registered_sale_id = *sale_id;
  return sale_id;
}

}  // namespace quelmora::service
