/*
 * Reads one sale back from storage and shapes it as the JSON the API answers. find_sale selects
 * the sale row with its branch, users, pickup branch and customer joined, then runs separate
 * queries for its items, payments and at most one credit note, each in id order.
 * effective_line_totals spreads the sale-level discount over the items, and find_sale attaches
 * each line's result as effective_line_total. load_sale turns an absent sale into a 404. The opt
 * helpers make every listed key present, with null standing for an absent column.
 */
#include "selling/sale_record.hpp"

#include "auth/support_record.hpp"
#include "common/money.hpp"
#include "selling/cart_pricing.hpp"
#include "selling/pos_catalog.hpp"

namespace quelmora::service {

namespace {
// An empty optional becomes JSON null rather than a missing key, so clients always see the same
// set of fields.
json opt(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }
json opt(const std::optional<std::int64_t>& v) { return v ? json(*v) : json(nullptr); }

// The card charge a terminal reported for the sale, from the voucher stored when it was paid.
json pos_transactions_of(const std::optional<std::string>& stored_voucher, std::int64_t sale_id) {
  // At most one entry results; no voucher, or one that is not a JSON object, gives an empty list
  // rather than an error.
  json list = json::array();
  if (!stored_voucher) return list;
  // Parsing without exceptions turns malformed text into a discarded value, which fails the object
  // check below instead of throwing out of the whole sale.
  const json voucher = json::parse(*stored_voucher, nullptr, false);
  if (!voucher.is_object()) return list;
  // Only string or number fields are copied; a missing, nested or boolean value reads as null.
  auto field = [&](const char* name) {
    const json value = voucher.value(name, json());
    return value.is_string() || value.is_number() ? value : json(nullptr);
  };
  // The entry's id is the sale's own id, since a sale keeps a single voucher.
  list.push_back(json{{"id", sale_id},
                      {"provider", field("provider")},
                      {"card_type", field("card_type")},
                      {"operation_number", field("operation_number")},
                      {"card_brand", field("card_brand")},
                      {"card_last4", field("card_last4")},
                      {"amount", field("amount")}});
  return list;
}
}  // namespace

// Worked example: a discount of 100 and lines of 300 and 700 (sum 1000); the first line's part is
// 100·300/1000 = 30, giving 270, and the last takes 100 − 30 = 70, giving 630, so the shares add
// to 900.
std::map<std::int64_t, std::int64_t> effective_line_totals(Db& db, std::int64_t sale_id) {
  std::map<std::int64_t, std::int64_t> shares;
  // A missing sale row counts as no discount, so every share is its line total.
  const auto discount =
      db.scalar("SELECT global_discount + points_discount FROM sales WHERE id = ?", sale_id).value_or(0);
  std::vector<std::pair<std::int64_t, std::int64_t>> lines;
  std::int64_t sum = 0;
  // All rows are read before splitting because the last line must be known in order to hand it the
  // remainder.
  Stmt s = db.prepare("SELECT id, line_total FROM sale_items WHERE sale_id = ? ORDER BY id");
  s.bind_all(sale_id);
  while (s.step()) {
    lines.emplace_back(s.int_at(0), s.int_at(1));
    sum += s.int_at(1);
  }
  s.reset();
  std::int64_t given = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& [id, line_total] = lines[i];
    std::int64_t part = 0;
    // With no discount, or with every line at zero, nothing is split; sum > 0 also keeps the
    // division from seeing a zero divisor.
    if (discount > 0 && sum > 0) {
      part = i + 1 == lines.size() ? discount - given : round_half_away(discount * line_total, sum);
      // The cap stops a share going below zero when a line's part exceeds its total.
      if (part > line_total) part = line_total;
      given += part;
    }
    shares[id] = line_total - part;
  }
  return shares;
}

// Any value other than "factura" maps to 39, not only "boleta".
int dte_code_of(const std::string& document_type) { return document_type == "factura" ? 33 : 39; }

std::optional<json> find_sale(Db& db, std::int64_t company_id, std::int64_t sale_id) {
  // The company filter makes another company's sale read as absent. The branch is an inner join,
  // so the row must have a matching branch; the other joins are LEFT, so their columns may come
  // back null.
  Stmt s = db.prepare(R"sql(
SELECT s.id, s.sale_number, s.status, s.channel, s.branch_id, b.name, s.created_at, s.paid_at, s.rejected_at,
       s.subtotal, s.global_discount, s.points_redeemed, s.points_discount, s.points_earned, s.total,
       s.payment_method, s.document_type, s.skip_dte, s.skip_dte_reason, s.customer_id, s.customer_rut,
       s.customer_name, s.customer_giro, s.customer_address, s.customer_comuna, s.seller_user_id, u.full_name,
       s.delivery_method, s.pickup_branch_id, s.shipping_address, s.shipping_cost, s.cash_session_id,
       s.dte_type, s.dte_status, s.dte_folio, s.dte_environment, s.dte_error_message, s.dte_emitted_at,
       s.pos_voucher, s.cancelled_at, cu.full_name, s.refund_amount, s.refund_movement_id, s.refund_session_id,
       cb.full_name, pb.name, c.email, c.phone
FROM sales s
JOIN branches b ON b.id = s.branch_id
LEFT JOIN users u ON u.id = s.seller_user_id
LEFT JOIN users cu ON cu.id = s.cancelled_by_user_id
LEFT JOIN users cb ON cb.id = s.created_by_user_id
LEFT JOIN branches pb ON pb.id = s.pickup_branch_id
LEFT JOIN customers c ON c.id = s.customer_id
WHERE s.id = ? AND s.company_id = ?)sql");
  s.bind_all(sale_id, company_id);
  if (!s.step()) return std::nullopt;
  // Column 14 is the gross total; tax_amount is whatever net_of leaves of it.
  const std::int64_t total = s.int_at(14);
  const std::int64_t net = net_of(total);
  // seller_message and unlocked_achievements are always null and empty when read back here.
  json sale{
      {"id", s.int_at(0)},
      {"sale_number", s.int_at(1)},
      {"status", s.text_at(2)},
      {"channel", s.text_at(3)},
      {"branch_id", s.int_at(4)},
      {"branch_name", s.text_at(5)},
      {"created_at", s.text_at(6)},
      {"paid_at", opt(s.opt_text_at(7))},
      {"rejected_at", opt(s.opt_text_at(8))},
      {"subtotal", s.int_at(9)},
      {"global_discount", s.int_at(10)},
      {"points_redeemed", s.int_at(11)},
      {"points_discount", s.int_at(12)},
      {"points_earned", s.int_at(13)},
      {"total", total},
      {"subtotal_net", net},
      {"tax_amount", total - net},
      {"payment_method", opt(s.opt_text_at(15))},
      {"document_type", s.text_at(16)},
      {"skip_dte", s.int_at(17) != 0},
      {"skip_dte_reason", opt(s.opt_text_at(18))},
      {"customer_id", opt(s.opt_int_at(19))},
      {"customer_rut", opt(s.opt_text_at(20))},
      {"customer_name", opt(s.opt_text_at(21))},
      {"customer_giro", opt(s.opt_text_at(22))},
      {"customer_address", opt(s.opt_text_at(23))},
      {"customer_comuna", opt(s.opt_text_at(24))},
      {"seller_id", opt(s.opt_int_at(25))},
      {"seller_name", opt(s.opt_text_at(26))},
      {"seller_message", nullptr},
      {"unlocked_achievements", json::array()},
      {"delivery_method", opt(s.opt_text_at(27))},
      {"pickup_branch_id", opt(s.opt_int_at(28))},
      {"shipping_address", opt(s.opt_text_at(29))},
      {"shipping_cost", opt(s.opt_int_at(30))},
      {"cash_session_id", opt(s.opt_int_at(31))},
  };
  // These indexes follow the select list order; adding a column to the query shifts every later
  // index.
  sale["cancelled_at"] = opt(s.opt_text_at(39));
  sale["cancelled_by"] = opt(s.opt_text_at(40));
  sale["refund_amount"] = opt(s.opt_int_at(41));
  sale["refund_movement_id"] = opt(s.opt_int_at(42));
  sale["refund_session_id"] = opt(s.opt_int_at(43));
  sale["created_by_user_name"] = opt(s.opt_text_at(44));
  sale["pickup_branch_name"] = opt(s.opt_text_at(45));
  sale["customer_email"] = opt(s.opt_text_at(46));
  sale["customer_phone"] = opt(s.opt_text_at(47));
  sale["dte_folio"] = opt(s.opt_int_at(34));
  sale["dte_status"] = opt(s.opt_text_at(33));
  // dte_total is present exactly when a document status exists, and then equals the sale's total.
  sale["dte_total"] = s.opt_text_at(33) ? json(total) : json(nullptr);
  sale["support_access"] = support_access_of_sale(db, sale_id);
  sale["pos_transactions"] = pos_transactions_of(s.opt_text_at(38), sale_id);
  const auto dte_type = s.opt_int_at(32);
  const auto dte_status = s.opt_text_at(33);
  // dte_emision is an object only when dte_status is set; emitted_sale in the routes relies on
  // this to refuse receipts for sales with no document.
  if (dte_status) {
    sale["dte_emision"] = json{{"status", *dte_status},
                               {"folio", opt(s.opt_int_at(34))},
                               {"document_type", opt(dte_type)},
                               {"environment", opt(s.opt_text_at(35))},
                               {"error_message", opt(s.opt_text_at(36))},
                               {"emitted_at", opt(s.opt_text_at(37))}};
  } else {
    sale["dte_emision"] = nullptr;
  }

  // Rows whose gross is null fall back to line_total + discount.
  Stmt items = db.prepare(R"sql(
SELECT i.id, i.item_type, i.product_id, i.description, p.sku, i.quantity, i.is_bulk, i.sale_unit, i.unit_price,
       COALESCE(i.gross, i.line_total + i.discount), i.discount, i.line_total, i.stock_branch_id,
       i.sell_without_stock, i.delivery_status, i.delivery_notes, p.sale_mode, sb.name, i.fulfillment_step,
       i.delivered_at
FROM sale_items i LEFT JOIN products p ON p.id = i.product_id LEFT JOIN branches sb ON sb.id = i.stock_branch_id
WHERE i.sale_id = ? ORDER BY i.id)sql");
  items.bind_all(sale_id);
  json list = json::array();
  std::int64_t line_discounts = 0;
  // Shares are computed by a separate query over the same sale; the count check below leaves the
  // field null for an item missing from that map.
  const auto effective = effective_line_totals(db, sale_id);
  while (items.step()) {
    // Lines written before bulk lines were marked know their mode only from the product.
    const bool bulk = items.int_at(6) != 0 || (!items.null_at(16) && items.text_at(16) == "bulk");
    // A bulk line with no stored unit defaults to "kg", and a unit line gets a null unit; sku and
    // product_sku carry the same value.
    list.push_back(json{
        {"id", items.int_at(0)},
        {"item_type", items.text_at(1)},
        {"product_id", opt(items.opt_int_at(2))},
        {"product_name", items.text_at(3)},
        {"sku", opt(items.opt_text_at(4))},
        {"quantity", quantity_json(items.int_at(5), bulk)},
        {"sale_mode", bulk ? "bulk" : "unit"},
        {"sale_unit", bulk ? json(items.opt_text_at(7).value_or("kg")) : json(nullptr)},
        {"unit_price", items.int_at(8)},
        {"gross", items.int_at(9)},
        {"discount", items.int_at(10)},
        {"line_total", items.int_at(11)},
        {"stock_branch_id", opt(items.opt_int_at(12))},
        {"sell_without_stock", items.int_at(13) != 0},
        {"delivery_status", items.text_at(14)},
        {"delivery_notes", opt(items.opt_text_at(15))},
        {"product_sku", opt(items.opt_text_at(4))},
        {"effective_line_total", effective.count(items.int_at(0)) ? json(effective.at(items.int_at(0))) : json(nullptr)},
        {"stock_branch_name", opt(items.opt_text_at(17))},
        {"fulfillment_step", opt(items.opt_text_at(18))},
        {"delivered_at", opt(items.opt_text_at(19))},
    });
    // Per-line discounts are summed here for discount_total, which is computed once all items have
    // been read.
    line_discounts += items.int_at(10);
  }
  sale["items"] = std::move(list);
  // What the ticket's "Descuento" line reads: the lines' own discounts, the discount on the whole
  // sale and the points reward.
  sale["discount_total"] = line_discounts + sale["global_discount"].get<std::int64_t>() +
                           sale["points_discount"].get<std::int64_t>();

  Stmt pays = db.prepare("SELECT method, amount, note, card_type FROM sale_payments WHERE sale_id = ? ORDER BY id");
  pays.bind_all(sale_id);
  json payments = json::array();
  while (pays.step()) {
    payments.push_back(json{{"method", pays.text_at(0)},
                            {"amount", pays.int_at(1)},
                            {"note", opt(pays.opt_text_at(2))},
                            {"card_type", opt(pays.opt_text_at(3))}});
  }
  sale["payments"] = std::move(payments);

  // The void's credit note is the one the history shows; a partial note otherwise.
  Stmt note = db.prepare(
      "SELECT status, folio, environment, error_message, amount FROM credit_notes WHERE sale_id = ? "
      "ORDER BY kind = 'cancellation' DESC, id LIMIT 1");
  note.bind_all(sale_id);
  // The query is limited to one row, so at most one note is reported.
  if (note.step()) {
    sale["dte_nota_credito"] = json{{"status", note.text_at(0)},
                                    {"folio", opt(note.opt_int_at(1))},
                                    {"environment", note.text_at(2)},
                                    {"error_message", opt(note.opt_text_at(3))},
                                    {"amount", note.int_at(4)}};
    // credit_note_folio repeats the chosen note's folio at the top level.
    sale["credit_note_folio"] = opt(note.opt_int_at(1));
  } else {
    sale["dte_nota_credito"] = nullptr;
    sale["credit_note_folio"] = nullptr;
  }
  return sale;
}

json load_sale(Db& db, std::int64_t company_id, std::int64_t sale_id) {
  auto sale = find_sale(db, company_id, sale_id);
  // The same 404 answers both a missing sale and one that belongs to another company.
  if (!sale) throw text_error(404, "La venta no existe.");
  return std::move(*sale);
}

}  // namespace quelmora::service
