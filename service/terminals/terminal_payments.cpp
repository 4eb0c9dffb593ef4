/*
 * Stores and drives card charges in terminal_payments. start_payment checks the attempt key, the
 * account and the branch's terminal, then inserts a row. It copies the branch's steering onto that
 * row. settle_payment asks simulate_charge for the state at a given time and writes it once it is
 * decided; a guarded UPDATE lets only the first writer win. take_steered_failure and
 * cancel_payment change the same row under the same guard. payment_answer and voucher_of only read
 * a StoredPayment.
 */
#include "terminals/terminal_payments.hpp"

#include <fmt/format.h>

#include "common/clock.hpp"
#include "common/money_text.hpp"
#include "store/secrets.hpp"
#include "terminals/terminal_accounts.hpp"
#include "terminals/terminal_steering.hpp"

namespace quelmora::service {

namespace {

json opt(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }
json opt(const std::optional<std::int64_t>& v) { return v ? json(*v) : json(nullptr); }

std::string iso_of_ms(std::int64_t ms) { return iso_utc(TimePoint(std::chrono::milliseconds(ms))); }

// The column order is fixed: payment_of reads these columns by position, so a new column must be
// added at the same index in both.
constexpr const char* kPaymentColumns = R"sql(
SELECT id, company_id, provider, branch_id, terminal_id, public_id, client_key, amount, ticket_number, status,
       authorization_code, operation_number, card_type, card_brand, card_last4, installments, message, approved_at,
       created_at, created_ms, steered_ms, steer_outcome, steer_delay_ms, steer_message, steer_card, failures_left,
       failure_status, registered_sale_id
FROM terminal_payments)sql";

StoredPayment payment_of(const Stmt& s) {
  StoredPayment p;
  p.id = s.int_at(0);
  p.company_id = s.int_at(1);
  // A provider text that no longer parses falls back to MercadoPagoPoint instead of failing the
  // read.
  p.provider = cloud_provider_from_id(s.text_at(2)).value_or(CloudProvider::MercadoPagoPoint);
  p.branch_id = s.int_at(3);
  p.terminal_id = s.text_at(4);
  p.public_id = s.text_at(5);
  p.client_key = s.opt_text_at(6);
  p.amount = s.int_at(7);
  p.ticket_number = s.text_at(8);
  p.state.status = s.text_at(9);
  p.state.authorization_code = s.opt_text_at(10);
  p.state.operation_number = s.opt_text_at(11);
  p.state.card_type = s.opt_text_at(12);
  p.state.card_brand = s.opt_text_at(13);
  p.state.card_last4 = s.opt_text_at(14);
  p.state.installments = s.opt_int_at(15);
  p.state.message = s.opt_text_at(16);
  p.approved_at = s.opt_text_at(17);
  p.created_at = s.text_at(18);
  p.created_ms = s.int_at(19);
  p.steered_ms = s.int_at(20);
  p.steering.outcome = s.text_at(21);
  p.steering.delay_ms = s.opt_int_at(22);
  p.steering.message = s.opt_text_at(23);
  // The stored card JSON is parsed without exceptions; malformed text becomes a discarded value,
  // not an error.
  if (const auto card = s.opt_text_at(24)) p.steering.card = json::parse(*card, nullptr, false);
  p.failures_left = s.int_at(25);
  // failure_status stays empty when the column is null; take_steered_failure then uses 503.
  if (const auto status = s.opt_int_at(26)) p.failure_status = static_cast<int>(*status);
  p.registered_sale_id = s.opt_int_at(27);
  return p;
}

std::optional<StoredPayment> payment_where(Db& db, const char* condition, std::int64_t company_id,
                                           const std::string& provider, const std::string& value) {
  // condition is spliced into the SQL as a column name. The two callers pass the literals
  // "public_id" and "client_key" only; the value itself is always bound.
  Stmt s = db.prepare(fmt::format("{}\nWHERE company_id = ?1 AND provider = ?2 AND {} = ?3", kPaymentColumns, condition));
  s.bind_all(company_id, provider, value);
  if (!s.step()) return std::nullopt;
  return payment_of(s);
}

// What TUU's client polls when its start request failed on the way: the attempt key with only its
// letters and digits, cut to 36. The charge takes that id whenever it can, so such a poll finds it.
std::string tuu_request_key(const std::optional<std::string>& client_key) {
  std::string key;
  if (!client_key) return key;
  for (const char c : *client_key) {
    // Characters past the 36th kept one are dropped, not just truncated at 36 input characters.
    // Example: "ab-12_cd" gives "ab12cd".
    if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) && key.size() < 36) key += c;
  }
  return key;
}

const char* not_connected_text(CloudProvider provider) {
  switch (provider) {
    case CloudProvider::MercadoPagoPoint:
      return "Conecta la cuenta Mercado Pago del comercio desde Configuracion → Cobro.";
    case CloudProvider::TransbankC2c:
      return "Conecta Transbank C2C con la API Key y el código de comercio en Configuración → Dispositivos de cobro.";
    case CloudProvider::Tuu:
      break;
  }
  return "Conecta la cuenta TUU del comercio con su API Key en Configuración → Dispositivos de cobro.";
}

const char* unassigned_text(CloudProvider provider) {
  switch (provider) {
    case CloudProvider::MercadoPagoPoint:
      return "Asigna una maquinita Mercado Pago a la sucursal y activala en modo integrado.";
    case CloudProvider::TransbankC2c:
      return "Asigna el terminal PAX (N° de serie) a la sucursal en Configuración → Dispositivos de cobro.";
    case CloudProvider::Tuu:
      break;
  }
  return "Asigna una maquinita TUU a la sucursal y déjala en Modo Integración.";
}

// Only amount and branch are compared. A replay with the same key and equal values returns the
// earlier charge unchanged.
void refuse_other_attempt(const StoredPayment& earlier, const StartRequest& request) {
  if (earlier.amount != request.amount) {
    throw text_error(409, fmt::format("Este intento de cobro ya se envió a la maquinita por {}, no por {}. Para cobrar "
                                      "otro monto, cierra el cobro y empieza uno nuevo.",
                                      pesos(earlier.amount), pesos(request.amount)));
  }
  if (earlier.branch_id != request.branch_id) {
    throw text_error(409, "Este intento de cobro ya se envió desde otra sucursal. Cierra el cobro y empieza uno nuevo.");
  }
}

}  // namespace

std::optional<StoredPayment> find_payment(Db& db, std::int64_t company_id, CloudProvider provider,
                                          const std::string& public_id) {
  return payment_where(db, "public_id", company_id, std::string(facts_of(provider).id), public_id);
}

StoredPayment start_payment(Db& db, const SecretBox& box, std::int64_t company_id, std::int64_t user_id,
                            CloudProvider provider, const StartRequest& request, std::int64_t now_ms) {
  const std::string provider_id(facts_of(provider).id);
  // The replay lookup, the checks and the insert share one transaction, so two starts with one key
  // cannot both insert.
  Transaction tx(db);
  if (request.client_key) {
    // The replay check comes before the connection checks, so a repeated key still answers its
    // charge after the account was disconnected.
    if (auto earlier = payment_where(db, "client_key", company_id, provider_id, *request.client_key)) {
      refuse_other_attempt(*earlier, request);
      return std::move(*earlier);
    }
  }
  if (!account_connected(db, company_id, provider)) throw text_error(409, not_connected_text(provider));
  // An account that is connected but whose secret no longer opens or parses is refused with its
  // own message.
  if (!account_secret(db, box, company_id, provider)) {
    throw text_error(409, fmt::format("La conexión con {} se perdió. Vuelve a conectar la cuenta en Configuración → "
                                      "Dispositivos de cobro.",
                                      facts_of(provider).short_name));
  }
  const auto terminal = assignment_for(db, company_id, provider, request.branch_id);
  if (!terminal) throw text_error(409, unassigned_text(provider));

  // TUU charges try the id derived from the attempt key. It falls back to a fresh token when there
  // is no key, nothing alphanumeric in it, or a TUU charge already uses that id.
  std::string public_id = provider == CloudProvider::Tuu ? tuu_request_key(request.client_key) : std::string();
  if (public_id.empty() || find_payment(db, company_id, provider, public_id)) public_id = new_token();
  // The branch's steering at this moment is copied into the row, so later steering changes reach
  // an open charge only through steer_branch.
  const BranchSteering steer = branch_steering(db, company_id, provider, request.branch_id);
  // Only an error_status outcome stores a failure count and HTTP status; every other outcome
  // stores 0 and null.
  const bool failing = steer.steering.outcome == "error_status";

  db.run(R"sql(
INSERT INTO terminal_payments (company_id, provider, branch_id, terminal_id, public_id, client_key, amount,
                               ticket_number, created_at, created_ms, steered_ms, steer_outcome, steer_delay_ms,
                               steer_message, steer_card, failures_left, failure_status, created_by_user_id)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))sql",
         company_id, provider_id, request.branch_id, terminal->terminal_id, public_id, request.client_key,
         request.amount, request.ticket_number, iso_of_ms(now_ms), now_ms, now_ms, steer.steering.outcome,
         steer.steering.delay_ms, steer.steering.message,
         steer.steering.card.is_null() ? std::optional<std::string>() : steer.steering.card.dump(),
         failing ? steer.failures : 0, failing ? std::optional<std::int64_t>(steer.http_status) : std::nullopt,
         user_id);
  // Reads the row back by public_id so the answer carries the database id and defaults.
  auto created = find_payment(db, company_id, provider, public_id);
  tx.commit();
  return std::move(*created);
}

void settle_payment(Db& db, StoredPayment& payment, std::int64_t now_ms) {
  // A final charge is never recomputed, so its stored state stands.
  if (is_final_status(payment.state.status)) return;
  const ChargeState now =
      simulate_charge({payment.id, payment.provider, payment.created_ms, payment.steered_ms, payment.steering}, now_ms);
  // The in-memory state follows the simulation even while the charge is undecided; only a decided
  // one is written.
  payment.state = now;
  if (!now.decided_ms) return;
  // approved_at is set only for an approved outcome, from decided_ms rather than the query time.
  payment.approved_at = now.status == "approved" ? std::optional(iso_of_ms(*now.decided_ms)) : std::nullopt;
  // Only a charge still open takes the final state: two queries at once write it once.
  db.run(R"sql(
UPDATE terminal_payments SET status = ?, authorization_code = ?, operation_number = ?, card_type = ?, card_brand = ?,
  card_last4 = ?, installments = ?, message = ?, approved_at = ?, finished_at = ?
WHERE id = ? AND status IN ('pending', 'in_progress'))sql",
         now.status, now.authorization_code, now.operation_number, now.card_type, now.card_brand, now.card_last4,
         now.installments, now.message, payment.approved_at, iso_of_ms(*now.decided_ms), payment.id);
  // Zero changed rows means the row was no longer pending or in_progress. Reloading takes that
  // stored state over the simulated one.
  if (db.changes() == 0) {
    // Another request finished it first (a cancellation, a steering change): its state stands.
    Stmt s = db.prepare(fmt::format("{}\nWHERE id = ?", kPaymentColumns));
    s.bind_all(payment.id);
    if (s.step()) payment = payment_of(s);
  }
}

std::optional<ApiError> take_steered_failure(Db& db, StoredPayment& payment) {
  // Nothing is owed once failures_left reaches 0 or the charge is final.
  if (payment.failures_left <= 0 || is_final_status(payment.state.status)) return std::nullopt;
  // The > 0 guard and the changes() check keep two concurrent queries from both taking the last
  // failure.
  db.run("UPDATE terminal_payments SET failures_left = failures_left - 1 WHERE id = ? AND failures_left > 0",
         payment.id);
  if (db.changes() == 0) return std::nullopt;
  --payment.failures_left;
  // A steered failure stored without a status fails with 503.
  const int status = payment.failure_status.value_or(503);
  return text_error(status, fmt::format("{} no está respondiendo en este momento. Vuelve a consultar el cobro en unos "
                                        "segundos.",
                                        facts_of(payment.provider).short_name));
}

void cancel_payment(Db& db, StoredPayment& payment, std::int64_t now_ms) {
  // Settling first means a charge that has just been decided is judged by its final state, not
  // cancelled on stale data.
  settle_payment(db, payment, now_ms);
  const std::string& status = payment.state.status;
  // Cancelling an already cancelled charge succeeds silently, so repeats are harmless.
  if (status == "cancelled") return;
  if (payment.provider == CloudProvider::TransbankC2c) {
    if (status == "in_progress") {
      throw text_error(409, "El terminal ya tomó el cobro: cancélalo en la pantalla del equipo.");
    }
  }
  if (is_final_status(status)) {
    // Mercado Pago answers an ended order as it ended; Transbank refuses to cancel it.
    if (payment.provider == CloudProvider::MercadoPagoPoint) return;
    throw text_error(409, "El cobro ya terminó en el terminal: no se puede cancelar.");
  }
  // The status guard lets a charge finished by another request in the meantime keep its state.
  // changes() then stays 0 and the in-memory state is left as settled.
  db.run(
      "UPDATE terminal_payments SET status = 'cancelled', message = ?, finished_at = ? WHERE id = ? "
      "AND status IN ('pending', 'in_progress')",
      "Cobro cancelado desde Quelmora.", iso_of_ms(now_ms), payment.id);
  if (db.changes() == 1) {
    payment.state = ChargeState{};
    payment.state.status = "cancelled";
    payment.state.message = "Cobro cancelado desde Quelmora.";
  }
}

json payment_answer(const StoredPayment& p) {
  const ProviderFacts& facts = facts_of(p.provider);
  const ChargeState& s = p.state;
  // The id key comes from facts.payment_id_field, so each provider's answer names its id its own
  // way.
  json answer{
      {std::string(facts.payment_id_field), p.public_id},
      {"status", s.status},
      {"amount_clp", p.amount},
      {"authorization_code", opt(s.authorization_code)},
      {"operation_number", opt(s.operation_number)},
      {"card_type", opt(s.card_type)},
      {"card_brand", opt(s.card_brand)},
      {"card_last4", opt(s.card_last4)},
      {"approved_at", opt(p.approved_at)},
      {"message", opt(s.message)},
      {"ticket_number", p.ticket_number},
      {"branch_id", p.branch_id},
      {"created_at", p.created_at},
  };
  // Installments are answered for Transbank charges only.
  if (p.provider == CloudProvider::TransbankC2c) answer["installments"] = opt(s.installments);
  // What the simulated cloud reported; never the account's credentials.
  answer["raw"] = json{{"simulated", true},
                       {"provider", std::string(facts.id)},
                       {"terminal_id", p.terminal_id},
                       {"status", s.status},
                       {"ticket_number", p.ticket_number}};
  return answer;
}

json voucher_of(const StoredPayment& p) {
  const ChargeState& s = p.state;
  // Any card type other than credit or debit, or none, becomes null.
  const bool known_type = s.card_type == "credit" || s.card_type == "debit";
  // status is always "approved"; the caller must pass an approved charge. operation_number falls
  // back to the public id when the terminal gave none.
  return json{{"provider", std::string(facts_of(p.provider).id)},
              {"amount", p.amount},
              {"status", "approved"},
              {"auth_code", opt(s.authorization_code)},
              {"operation_number", s.operation_number ? json(*s.operation_number) : json(p.public_id)},
              {"card_last4", opt(s.card_last4)},
              {"card_type", known_type ? json(*s.card_type) : json(nullptr)},
              {"card_brand", opt(s.card_brand)},
              {"response_message", nullptr},
              {"terminal_timestamp", opt(p.approved_at)},
              {"voucher_raw", payment_answer(p)["raw"]}};
}

}  // namespace quelmora::service
