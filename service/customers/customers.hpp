#pragma once

// The shop's customer book as the counter uses it: finding a customer however the cashier types
// them, and registering a new one.

#include <cstdint>
#include <string_view>

#include "auth/auth.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// id, full_name, rut, email, phone, birthday, anniversary, giro, address, comuna, notes,
// opt_in_marketing, custom_fields, is_active, points_balance, purchase_count, last_purchase_at,
// and stats {purchase_count, total_spent, avg_ticket, last_purchase_at} (paid sales only).
json customer_json(Db& db, std::int64_t company_id, std::int64_t customer_id);

// Active customers whose name (without accents or case), RUT (with or without dots and dash),
// phone digits or e-mail contain the query; the best matches first, at most `limit`.
json search_customers(Db& db, std::int64_t company_id, std::string_view query, int limit);

// Registers a customer from the createCustomer body; answers it. 422 for an unreadable RUT
// (wrong check digit) or bad fields, 409 `customer_rut_taken` for a RUT already in the book.
json create_customer(Db& db, const AuthContext& auth, const json& body);

}  // namespace quelmora::service
