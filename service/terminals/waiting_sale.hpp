#pragma once

// A charge that ends approved after the counter gave up on it ("en revisión"): the sale it was
// for, still awaiting payment, is registered as paid with the charge's voucher, once.

#include <cstdint>
#include <optional>

#include "auth/auth.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"
#include "terminals/terminal_payments.hpp"

namespace quelmora::service {

// When `payment` is approved and its ticket number is the number of a sale of the same company
// and branch that still awaits payment with a card share equal to the charge, confirms that sale
// with the charge's voucher and answers its id. A confirmation that fails (the drawer closed for
// a cash share) changes nothing: the sale stays pending and a later query tries again.
std::optional<std::int64_t> register_waiting_sale(Db& db, const AuthContext& auth, const json& company,
                                                  StoredPayment& payment);

}  // namespace quelmora::service
