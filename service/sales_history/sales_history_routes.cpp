// The sales history: the list of a period, the whole-sale void with its refund, credit notes,
// the owner's corrections of a sale, and the deliveries still owed to customers.

#include "auth/owner_authorizations.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"
#include "sales_history/credit_notes.hpp"
#include "sales_history/pending_deliveries.hpp"
#include "sales_history/sale_list.hpp"
#include "sales_history/sale_payment_review.hpp"
#include "sales_history/sale_void.hpp"
#include "store/idempotency.hpp"

namespace quelmora::service {

namespace {

// The text is the route's captured group. More than 18 digits could pass the int64 range, where
// std::stoll would throw out_of_range, so such an id answers 404 with the caller's message
// instead; 18 nines still fit.
std::int64_t id_param(const RequestContext& ctx, std::size_t index, const char* missing) {
  const std::string& text = ctx.params()[index];
  if (text.size() > 18) throw text_error(404, missing);
  return std::stoll(text);
}
std::int64_t sale_id_param(const RequestContext& ctx) { return id_param(ctx, 0, "La venta no existe."); }
std::int64_t item_id_param(const RequestContext& ctx) {
  return id_param(ctx, 1, "Ese producto no está pendiente de entrega.");
}

// A missing key gives a null json and fails the boolean check, so refund is required and must be
// true or false, not 0/1 or a string.
bool read_refund(const json& body) {
  const json refund = body.value("refund", json());
  if (!refund.is_boolean()) {
    throw field_errors({{json::array({"body", "refund"}), "Indica si devolviste el dinero al cliente."}});
  }
  return refund.get<bool>();
}

// cancelSale. The owner's PIN or approval travels in the body only, and the answer kept per key
// is bound to the void's own fields: no PIN or token is stored, not even as part of a hash.
void cancel_sale_route(RequestContext& ctx) {
  const json body = parse_object_body(ctx.req);
  const std::string key = idempotency_key_of(body);
  const bool refund = read_refund(body);
  Db& db = ctx.db();
  const AuthContext& caller = ctx.auth();
  const std::int64_t sale_id = sale_id_param(ctx);
  // Runs before the key lookup, so a sale of another company or branch answers 404/403 even when
  // the key was already used.
  const SaleToVoid sale = sale_to_void(db, caller, sale_id);
  // Only the sale, the refund choice and the key go into the kept fields; nothing from the owner's
  // PIN or approval does.
  const json kept{{"sale_id", sale_id}, {"refund", refund}, {"idempotency_key", key}};

  // A used key or an already cancelled sale skips check_void_possible and
  // require_owner_authorization, so a repeat needs no new owner approval and answers the sale's
  // current figures through void_answer.
  const bool key_used =
      db.scalar("SELECT 1 FROM idempotency_keys WHERE company_id = ? AND key = ?", caller.company_id, key).has_value();
  if (key_used || sale.status == "cancelled") {
    // Nothing left to change: the same figures again, for this key too.
    const StoredAnswer answer = once_per_key(db, caller.company_id, key, kept, [&] {
      return StoredAnswer{200, void_answer(db, caller.company_id, sale_id)};
    });
    send_json(ctx.res, answer.status, answer.body);
    return;
  }
  // Checked before the owner's authorization is asked for, so a void that cannot go ahead answers
  // 409 without requiring the PIN or approval.
  check_void_possible(db, sale, refund);
  // The authorization is requested for the "cancel_sale" action, this sale id and the sale's
  // total.
  const OwnerAuthorization allowed = require_owner_authorization(ctx, "cancel_sale", sale_id, sale.total, body);
  const StoredAnswer answer = once_per_key(db, caller.company_id, key, kept, [&] {
    return StoredAnswer{200, void_sale(db, caller, sale_id, refund, allowed)};
  });
  send_json(ctx.res, answer.status, answer.body);
}

// Trims spaces and tabs at both ends: "  12 " gives "12". A missing or all-blank parameter gives
// nullopt, so the filter is not applied.
std::optional<std::string> query_text(const RequestContext& ctx, const char* name) {
  std::string value = ctx.req.get_param_value(name);
  const auto a = value.find_first_not_of(" \t");
  if (a == std::string::npos) return std::nullopt;
  return value.substr(a, value.find_last_not_of(" \t") - a + 1);
}

}  // namespace

void register_sales_history_routes(Router& router) {
  // listSales
  router.get("/api/sales", Access::SignedIn, [](RequestContext& ctx) {
    const SaleListQuery query = read_sale_list_query(
        ctx.req.get_param_value("from"), ctx.req.get_param_value("to"), ctx.req.get_param_value("branch_id"));
    send_json(ctx.res, 200, list_sales(ctx.db(), ctx.auth(), query));
  });

  router.post("/api/sales/([0-9]+)/cancel", Access::SignedIn, cancel_sale_route);

  // reopenSalePayment
  router.post("/api/sales/([0-9]+)/reopen-payment", Access::SignedIn, [](RequestContext& ctx) {
    // The parsed body is discarded; the call stays so the request body still goes through
    // parse_object_body like the other posts.
    parse_object_body(ctx.req);
    send_json(ctx.res, 200, reopen_sale_payment(ctx.db(), ctx.auth(), sale_id_param(ctx)));
  });

  // listReassignableSellers
  router.get("/api/sales/reassignable-sellers", Access::SignedIn, [](RequestContext& ctx) {
    send_json(ctx.res, 200, reassignable_sellers(ctx.db(), ctx.auth()));
  });

  // reassignSaleSeller
  router.post("/api/sales/([0-9]+)/reassign-seller", Access::SignedIn, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    send_json(ctx.res, 200, reassign_sale_seller(ctx.db(), ctx.auth(), sale_id_param(ctx), body));
  });

  // emitCreditNote
  router.post("/api/sales/([0-9]+)/credit-note", Access::SignedIn, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    send_json(ctx.res, 200, emit_partial_credit_note(ctx.db(), ctx.auth(), sale_id_param(ctx), body));
  });

  // retryCancelledSaleCreditNote
  router.post("/api/sales/([0-9]+)/credit-note/retry-cancellation", Access::SignedIn, [](RequestContext& ctx) {
    parse_object_body(ctx.req);
    send_json(ctx.res, 200, retry_void_credit_note(ctx.db(), ctx.auth(), sale_id_param(ctx)));
  });

  // listPendingDeliveries
  router.get("/api/sales/pending-deliveries", Access::SignedIn, [](RequestContext& ctx) {
    PendingDeliveryQuery query;
    query.delivery_method = query_text(ctx, "delivery_method");
    query.channel = query_text(ctx, "channel");
    // An absent or blank search becomes the empty string.
    query.search = query_text(ctx, "search").value_or("");
    if (const auto branch = query_text(ctx, "pickup_branch_id")) {
      // This parameter has no digit-only route pattern, so digits and length are checked here
      // before std::stoll: "-1", "7a" or a 19-digit value become a field error on
      // pickup_branch_id.
      if (branch->size() > 18 || branch->find_first_not_of("0123456789") != std::string::npos) {
        throw field_errors({{json::array({"query", "pickup_branch_id"}), "El local no existe."}});
      }
      query.pickup_branch_id = std::stoll(*branch);
    }
    send_json(ctx.res, 200, list_pending_deliveries(ctx.db(), ctx.auth(), query));
  });

  // advanceFulfillment
  router.post("/api/sales/([0-9]+)/items/([0-9]+)/fulfillment", Access::SignedIn, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    advance_fulfillment(ctx.db(), ctx.auth(), sale_id_param(ctx), item_id_param(ctx), body);
    send_json(ctx.res, 200, json{{"ok", true}});
  });

  // deliverSaleItem
  router.post("/api/sales/([0-9]+)/items/([0-9]+)/deliver", Access::SignedIn, [](RequestContext& ctx) {
    parse_object_body(ctx.req);
    deliver_sale_item(ctx.db(), ctx.auth(), sale_id_param(ctx), item_id_param(ctx));
    send_json(ctx.res, 200, json{{"ok", true}});
  });

  // revertFulfillment
  router.post("/api/sales/([0-9]+)/items/([0-9]+)/fulfillment/revert", Access::SignedIn, [](RequestContext& ctx) {
    parse_object_body(ctx.req);
    revert_fulfillment(ctx.db(), ctx.auth(), sale_id_param(ctx), item_id_param(ctx));
    send_json(ctx.res, 200, json{{"ok", true}});
  });

  // notifyPickupReady
  router.post("/api/sales/([0-9]+)/items/([0-9]+)/notify-pickup-ready", Access::SignedIn, [](RequestContext& ctx) {
    parse_object_body(ctx.req);
    send_json(ctx.res, 200, notify_pickup_ready(ctx.db(), ctx.auth(), sale_id_param(ctx), item_id_param(ctx)));
  });
}

}  // namespace quelmora::service
