/*
 * Lists a company's paid sale lines that still wait for delivery, and moves each one through its
 * fulfillment steps. kLineSelect is the one query behind both the list and load_line. The list
 * adds an order and filters rows in C++, while load_line narrows it to one sale and item, so a
 * line that was delivered, sits on an unpaid sale or belongs to another company answers 404. Each
 * step-changing call loads the Line, passes require_acting_branch for the branch that does the
 * next step, then checks the requested move against next_step before writing inside a transaction.
 * notify_pickup_ready runs the same checks and then hands an e-mail to send_email.
 */
#include "sales_history/pending_deliveries.hpp"

#include <fmt/format.h>

#include "common/clock.hpp"
#include "common/text_fold.hpp"
#include "selling/pos_catalog.hpp"
#include "store/outbox.hpp"

namespace quelmora::service {

namespace {

// Turns a missing optional into JSON null, so every key in the list appears even when its column
// is NULL.
json opt(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }
json opt(const std::optional<std::int64_t>& v) { return v ? json(*v) : json(nullptr); }

// Shared by every refused move. out_of_order sends it as a 409 whenever the requested step does
// not follow the line's current one.
constexpr const char* kOutOfOrder = "Ese paso no corresponde al estado de la entrega. Recarga la lista y vuelve a intentarlo.";

// A line whose step was never written starts at its path's first step.
constexpr std::string_view kLineSelect = R"sql(
SELECT i.id, s.id, s.sale_number, s.created_at, i.description, p.sku, i.quantity, i.is_bulk, i.line_total,
       s.delivery_method, s.pickup_branch_id, pb.name, s.shipping_address, s.shipping_cost,
       COALESCE(i.stock_branch_id, s.branch_id), sb.name, s.branch_id, b.name,
       COALESCE(i.fulfillment_step,
                CASE WHEN s.delivery_method = 'pickup' AND s.pickup_branch_id IS NOT NULL
                          AND COALESCE(i.stock_branch_id, s.branch_id) <> s.pickup_branch_id
                     THEN 'to_transfer' ELSE 'to_prepare' END),
       i.delivery_notes, s.channel, s.customer_name, c.phone, c.email, s.customer_rut, s.dte_type, s.dte_folio,
       i.tracking_code, i.shipping_carrier
FROM sale_items i
JOIN sales s ON s.id = i.sale_id
JOIN branches b ON b.id = s.branch_id
LEFT JOIN branches pb ON pb.id = s.pickup_branch_id
LEFT JOIN branches sb ON sb.id = COALESCE(i.stock_branch_id, s.branch_id)
LEFT JOIN products p ON p.id = i.product_id
LEFT JOIN customers c ON c.id = s.customer_id
WHERE s.company_id = ? AND s.status = 'paid' AND i.delivery_status = 'pending' AND i.delivered_at IS NULL)sql";

// Only the kLineSelect columns that the step rules and the pickup e-mail need. stock_branch is the
// item's stock branch, or the sale's branch when the item has none (the COALESCE at column 14).
struct Line {
  std::int64_t item_id = 0, sale_id = 0;
  std::string product;
  std::optional<std::string> method;
  std::optional<std::int64_t> pickup_branch;
  std::optional<std::string> pickup_branch_name;
  std::int64_t stock_branch = 0, sale_branch = 0;
  std::string step;
  std::optional<std::string> customer_name, customer_email;
};

bool shipping(const Line& l) { return l.method == "shipping"; }
// A pickup sale with no pickup branch counts as neither pickup nor shipping, so it takes the
// to_prepare → ready path, and its stock branch acts.
bool pickup(const Line& l) { return l.method == "pickup" && l.pickup_branch.has_value(); }
// Matches the SQL CASE that starts such lines at to_transfer. Example: stock branch 3 with pickup
// branch 5 is a transfer path, but stock 5 with pickup 5 is not.
bool transfer_path(const Line& l) { return pickup(l) && *l.pickup_branch != l.stock_branch; }

// The branch that must do the line's next step.
std::int64_t acting_branch(const Line& l) {
  // The branch holding the stock sends it. Example, stock 3 and pickup 5: to_transfer is done by
  // branch 3, while in_transit and ready are done by branch 5.
  if (l.step == "to_transfer") return l.stock_branch;
  if ((l.step == "in_transit" || l.step == "ready") && l.pickup_branch) return *l.pickup_branch;
  if (pickup(l)) return *l.pickup_branch;
  // Shipping lines, and lines without a pickup branch, are handled by the branch that holds the
  // stock.
  return l.stock_branch;
}

// Column indexes must follow the order of kLineSelect's select list. Index 18 is the computed
// step, so a line that was never written already reads as to_transfer or to_prepare.
Line load_line(Db& db, const AuthContext& caller, std::int64_t sale_id, std::int64_t item_id) {
  Stmt s = db.prepare(fmt::format("{} AND s.id = ? AND i.id = ?", kLineSelect));
  s.bind_all(caller.company_id, sale_id, item_id);
  if (!s.step()) throw text_error(404, "Ese producto no está pendiente de entrega.");
  Line l;
  l.item_id = s.int_at(0);
  l.sale_id = s.int_at(1);
  l.product = s.text_at(4);
  l.method = s.opt_text_at(9);
  l.pickup_branch = s.opt_int_at(10);
  l.pickup_branch_name = s.opt_text_at(11);
  l.stock_branch = s.int_at(14);
  l.sale_branch = s.int_at(16);
  l.step = s.text_at(18);
  l.customer_name = s.opt_text_at(21);
  l.customer_email = s.opt_text_at(23);
  return l;
}

// The owner acts anywhere; anybody else only for their own branch.
void require_acting_branch(Db& db, const AuthContext& caller, const Line& l) {
  if (caller.role == "owner") return;
  // A missing user, or a null default_branch_id, gives no value and falls through to the 403.
  const auto own = db.scalar("SELECT default_branch_id FROM users WHERE id = ?", caller.user_id);
  if (own && *own == acting_branch(l)) return;
  throw text_error(403, "Este paso lo tiene que anotar la sucursal que tiene el producto.");
}

// The single step allowed after the current one. to_prepare splits on shipping: a shipping line
// goes to packed, anything else goes to ready. Ready, shipped and unknown steps return an empty
// string, which advance_fulfillment treats as "no move possible".
std::string next_step(const Line& l) {
  if (l.step == "to_transfer") return "in_transit";
  if (l.step == "in_transit") return "ready";
  if (l.step == "to_prepare") return shipping(l) ? "packed" : "ready";
  if (l.step == "packed") return "shipped";
  return "";  // "ready": only delivering follows
}

ApiError out_of_order() {
  return coded_error(409, kOutOfOrder, "fulfillment_step_out_of_order", "fulfillment_step_out_of_order");
}

// A missing or null field gives nullopt. A non-string, or a string over 200 bytes (size counts
// bytes, not characters), raises a field error on body.<field>. Only spaces and tabs are trimmed,
// and an all-blank value becomes nullopt. Example: "  Starken\t" becomes "Starken".
std::optional<std::string> text_or_null(const json& body, const char* field) {
  const json v = body.value(field, json());
  if (v.is_null()) return std::nullopt;
  if (!v.is_string() || v.get<std::string>().size() > 200) {
    throw field_errors({{json::array({"body", field}), "Debe ser un texto de hasta 200 caracteres."}});
  }
  const std::string& t = v.get_ref<const std::string&>();
  const auto a = t.find_first_not_of(" \t");
  if (a == std::string::npos) return std::nullopt;
  return t.substr(a, t.find_last_not_of(" \t") - a + 1);
}

}  // namespace

json list_pending_deliveries(Db& db, const AuthContext& caller, const PendingDeliveryQuery& query) {
  Stmt s = db.prepare(fmt::format("{} ORDER BY s.created_at, s.id, i.id", kLineSelect));
  s.bind_all(caller.company_id);
  // The search is folded once here, and each row's haystack is folded the same way below, so
  // matching ignores whatever fold_text normalizes.
  const std::string needle = fold_text(query.search);
  json list = json::array();
  while (s.step()) {
    const auto method = s.opt_text_at(9);
    const auto pickup_branch = s.opt_int_at(10);
    const std::string channel = s.text_at(20);
    // Compares optional with optional, so a line whose delivery method is NULL drops out whenever
    // a method filter is given.
    if (query.delivery_method && method != query.delivery_method) continue;
    if (query.channel && channel != *query.channel) continue;
    // A branch filter keeps lines that the branch either receives (pickup branch) or holds (stock
    // branch, column 14), so a branch sees what it must send as well as what it must hand over.
    if (query.pickup_branch_id && pickup_branch != query.pickup_branch_id && s.int_at(14) != *query.pickup_branch_id) {
      continue;
    }
    if (!needle.empty()) {
      // The searchable text is "#<sale_number> customer product sku rut". Example: "123" finds
      // sale #123, and also any line whose name, SKU or RUT contains 123.
      const std::string hay = fold_text(fmt::format("#{} {} {} {} {}", s.int_at(2), s.opt_text_at(21).value_or(""),
                                                    s.text_at(4), s.opt_text_at(5).value_or(""),
                                                    s.opt_text_at(24).value_or("")));
      if (hay.find(needle) == std::string::npos) continue;
    }
    // external_order_number, the personalization objects and made_to_order are constants, not read
    // from the row.
    list.push_back(json{{"item_id", s.int_at(0)},
                        {"sale_id", s.int_at(1)},
                        {"sale_number", s.int_at(2)},
                        {"sale_created_at", s.text_at(3)},
                        {"product_name", s.text_at(4)},
                        {"product_sku", opt(s.opt_text_at(5))},
                        {"quantity", quantity_json(s.int_at(6), s.int_at(7) != 0)},
                        {"line_total", s.int_at(8)},
                        {"delivery_method", opt(method)},
                        {"pickup_branch_id", opt(pickup_branch)},
                        {"pickup_branch_name", opt(s.opt_text_at(11))},
                        {"shipping_address", opt(s.opt_text_at(12))},
                        {"shipping_cost", opt(s.opt_int_at(13))},
                        {"stock_branch_id", s.int_at(14)},
                        {"stock_branch_name", opt(s.opt_text_at(15))},
                        {"sale_branch_id", s.int_at(16)},
                        {"sale_branch_name", s.text_at(17)},
                        {"fulfillment_step", s.text_at(18)},
                        {"delivery_notes", opt(s.opt_text_at(19))},
                        {"channel", channel},
                        {"external_order_number", nullptr},
                        {"customer_name", opt(s.opt_text_at(21))},
                        {"customer_phone", opt(s.opt_text_at(22))},
                        {"customer_email", opt(s.opt_text_at(23))},
                        {"customer_rut", opt(s.opt_text_at(24))},
                        {"dte_type", opt(s.opt_int_at(25))},
                        {"dte_folio", opt(s.opt_int_at(26))},
                        {"tracking_code", opt(s.opt_text_at(27))},
                        {"shipping_carrier", opt(s.opt_text_at(28))},
                        {"personalization_info", json::object()},
                        {"personalization_work", json::object()},
                        {"made_to_order", false}});
  }
  return list;
}

void advance_fulfillment(Db& db, const AuthContext& caller, std::int64_t sale_id, std::int64_t item_id,
                         const json& body) {
  const json step_field = body.value("step", json());
  // The body is checked before the transaction opens, so a malformed request never touches the
  // database.
  if (!step_field.is_string()) throw field_errors({{json::array({"body", "step"}), "Indica el paso siguiente."}});
  const std::string step = step_field.get<std::string>();
  Transaction tx(db);
  const Line l = load_line(db, caller, sale_id, item_id);
  require_acting_branch(db, caller, l);
  // step.empty() is needed because next_step returns an empty string for ready lines; without it
  // an empty step would match and be written.
  if (step.empty() || step != next_step(l)) throw out_of_order();
  // Shipping is the end of a shipment. Setting delivery_status and delivered_at takes the line out
  // of kLineSelect, so it leaves the pending list. Carrier and tracking are read only here and
  // ignored for other steps.
  if (step == "shipped") {
    const auto carrier = text_or_null(body, "shipping_carrier");
    const auto tracking = text_or_null(body, "tracking_code");
    db.run(
        "UPDATE sale_items SET fulfillment_step = 'shipped', delivery_status = 'delivered', delivered_at = ?, "
        "shipping_carrier = ?, tracking_code = ? WHERE id = ?",
        now_iso(), carrier, tracking, l.item_id);
  } else {
    db.run("UPDATE sale_items SET fulfillment_step = ? WHERE id = ?", step, l.item_id);
  }
  tx.commit();
}

void deliver_sale_item(Db& db, const AuthContext& caller, std::int64_t sale_id, std::int64_t item_id) {
  Transaction tx(db);
  const Line l = load_line(db, caller, sale_id, item_id);
  require_acting_branch(db, caller, l);
  // Only a line at ready that is not a shipment can be handed over. Shipping lines end through the
  // shipped step instead.
  if (l.step != "ready" || shipping(l)) throw out_of_order();
  db.run(
      "UPDATE sale_items SET fulfillment_step = 'delivered', delivery_status = 'delivered', delivered_at = ? "
      "WHERE id = ?",
      now_iso(), l.item_id);
  tx.commit();
}

// Goes back exactly one step. Packed goes to to_prepare, and ready goes to in_transit on a
// transfer path, else to to_prepare. Example: stock 3, pickup 5, at ready, goes back to
// in_transit. to_transfer, in_transit and to_prepare cannot go back and answer 409.
void revert_fulfillment(Db& db, const AuthContext& caller, std::int64_t sale_id, std::int64_t item_id) {
  Transaction tx(db);
  const Line l = load_line(db, caller, sale_id, item_id);
  require_acting_branch(db, caller, l);
  std::string back;
  if (l.step == "packed") back = "to_prepare";
  if (l.step == "ready") back = transfer_path(l) ? "in_transit" : "to_prepare";
  if (back.empty()) throw out_of_order();
  db.run("UPDATE sale_items SET fulfillment_step = ? WHERE id = ?", back, l.item_id);
  tx.commit();
}

json notify_pickup_ready(Db& db, const AuthContext& caller, std::int64_t sale_id, std::int64_t item_id) {
  // Runs without a transaction because nothing is written to sale_items. Only the step is checked,
  // not the delivery method.
  const Line l = load_line(db, caller, sale_id, item_id);
  require_acting_branch(db, caller, l);
  if (l.step != "ready") throw out_of_order();
  if (!l.customer_email || l.customer_email->empty()) {
    throw coded_error(409, "La clienta no tiene correo. Avísale por WhatsApp o por teléfono.", "customer_without_email",
                      "customer_without_email");
  }
  std::string first;
  if (l.customer_name) {
    const std::string& name = *l.customer_name;
    // The first name is the first space-separated word after leading spaces. When there is a
    // single word, find returns npos and substr takes the rest. Example: "  Ana María" becomes
    // "Ana", and a blank name leaves the greeting as plain "Hola".
    const auto a = name.find_first_not_of(' ');
    if (a != std::string::npos) first = name.substr(a, name.find(' ', a) - a);
  }
  const std::string text =
      fmt::format("Hola{}, tu {} ya está listo para retirar{}. Te esperamos cuando puedas pasar.",
                  first.empty() ? "" : " " + first, l.product,
                  l.pickup_branch_name ? " en " + *l.pickup_branch_name : std::string());
  OutgoingMessage message;
  message.company_id = caller.company_id;
  message.recipient = *l.customer_email;
  message.subject = "Tu pedido está listo para retirar";
  message.body = text;
  send_email(db, message);
  return json{{"sent_to", *l.customer_email}};
}

}  // namespace quelmora::service
