#pragma once

// The owner's corrections of a sale after the fact: a payment marked rejected by mistake goes
// back to waiting (nothing charged, nothing issued), and a sale moves to another seller with a
// record of who moved it and why.

#include <cstdint>

#include "auth/auth.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// The sale of the caller's company (404) in a branch the caller works in (403): every action on
// one sale checks this first.
void require_sale_for_caller(Db& db, const AuthContext& caller, std::int64_t sale_id);

// reopenSalePayment (owner): "payment_rejected" → "pending_payment"; a pending sale comes back as it is.
json reopen_sale_payment(Db& db, const AuthContext& caller, std::int64_t sale_id);

// listReassignableSellers: the company's active sellers (owners and cashiers), {id, full_name}.
json reassignable_sellers(Db& db, const AuthContext& caller);

// reassignSaleSeller (owner, paid sale): `seller_id` a seller of the sale's branch, `reason`
// trimmed, at most 500 characters, or null.
json reassign_sale_seller(Db& db, const AuthContext& caller, std::int64_t sale_id, const json& body);

}  // namespace quelmora::service
