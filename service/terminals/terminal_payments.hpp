#pragma once

// Charges sent to a branch's cloud terminal: started once per attempt key, queried and cancelled
// by the id the provider gave them. A charge's status comes from the simulated terminal
// (terminal_simulation.hpp) at each query; a final one is written down and never changes.

#include <cstdint>
#include <optional>
#include <string>

#include "http/contract.hpp"
#include "store/db.hpp"
#include "store/secrets.hpp"
#include "terminals/cloud_providers.hpp"
#include "terminals/terminal_simulation.hpp"

namespace quelmora::service {

struct StoredPayment {
  std::int64_t id = 0;
  std::int64_t company_id = 0;
  CloudProvider provider = CloudProvider::MercadoPagoPoint;
  std::int64_t branch_id = 0;
  std::string terminal_id;
  std::string public_id;
  std::optional<std::string> client_key;
  std::int64_t amount = 0;
  std::string ticket_number;
  ChargeState state;
  std::optional<std::string> approved_at;
  std::string created_at;
  std::int64_t created_ms = 0;
  std::int64_t steered_ms = 0;
  Steering steering;
  std::int64_t failures_left = 0;
  std::optional<int> failure_status;
  std::optional<std::int64_t> registered_sale_id;
};

struct StartRequest {
  std::int64_t amount = 0;
  std::string ticket_number;
  std::int64_t branch_id = 0;
  std::optional<std::string> client_key;
};

// Starts a charge on the branch's terminal, or answers the charge an earlier start with the same
// attempt key made (whatever its state: a repeated start never charges twice). The same key with
// another amount or branch answers 409. The caller has checked the branch.
StoredPayment start_payment(Db& db, const SecretBox& box, std::int64_t company_id, std::int64_t user_id,
                            CloudProvider provider, const StartRequest& request, std::int64_t now_ms);

// The company's charge with the provider's id, or nothing.
std::optional<StoredPayment> find_payment(Db& db, std::int64_t company_id, CloudProvider provider,
                                          const std::string& public_id);

// Works out where the charge stands at `now_ms` and writes it down once it is final.
void settle_payment(Db& db, StoredPayment& payment, std::int64_t now_ms);

// A failure the terminal's steering still owes this charge: counts it down and answers the HTTP
// status and text to fail the query with.
std::optional<ApiError> take_steered_failure(Db& db, StoredPayment& payment);

// Cancels a charge not yet final. Transbank's cloud only cancels a charge its terminal has not
// taken: once "in_progress" it answers 409 and the cashier cancels on the terminal.
void cancel_payment(Db& db, StoredPayment& payment, std::int64_t now_ms);

// The payment answer of the provider: its id field, status, amount_clp, card details, approved_at,
// message and raw.
json payment_answer(const StoredPayment& payment);

// The terminal voucher made from an approved charge, as confirm-payment takes it.
json voucher_of(const StoredPayment& payment);

}  // namespace quelmora::service
