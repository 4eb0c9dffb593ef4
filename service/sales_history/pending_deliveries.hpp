#pragma once

// Paid lines that have not reached the customer yet, and the steps they take: a transfer to the
// pickup branch (to_transfer → in_transit → ready), a pickup (to_prepare → ready) or a shipment
// (to_prepare → packed → shipped), ending in delivered or shipped. Every step is checked here:
// its order, the sale's company, and that a cashier acts only for their own branch.

#include <cstdint>
#include <optional>
#include <string>

#include "auth/auth.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

struct PendingDeliveryQuery {
  std::optional<std::string> delivery_method;  // "pickup" or "shipping"
  std::optional<std::int64_t> pickup_branch_id;
  std::optional<std::string> channel;  // "pos" or "online"
  std::string search;
};

// listPendingDeliveries: the pending lines of the caller's company, oldest sale first.
json list_pending_deliveries(Db& db, const AuthContext& caller, const PendingDeliveryQuery& query);

// advanceFulfillment: `step` the line's next one ("shipped" with `shipping_carrier` and
// `tracking_code`, each text or null). 409 "fulfillment_step_out_of_order" for any other.
void advance_fulfillment(Db& db, const AuthContext& caller, std::int64_t sale_id, std::int64_t item_id,
                         const json& body);

// deliverSaleItem: a line at "ready" handed over.
void deliver_sale_item(Db& db, const AuthContext& caller, std::int64_t sale_id, std::int64_t item_id);

// revertFulfillment: "packed" or "ready" back one step.
void revert_fulfillment(Db& db, const AuthContext& caller, std::int64_t sale_id, std::int64_t item_id);

// notifyPickupReady: an e-mail to the customer of a line at "ready", through the outbox.
// Answers {sent_to}.
json notify_pickup_ready(Db& db, const AuthContext& caller, std::int64_t sale_id, std::int64_t item_id);

}  // namespace quelmora::service
