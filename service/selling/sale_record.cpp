#include "selling/sale_record.hpp"

#include "auth/support_record.hpp"
#include "selling/cart_pricing.hpp"
#include "selling/pos_catalog.hpp"

namespace quelmora::service {

namespace {
json opt(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }
json opt(const std::optional<std::int64_t>& v) { return v ? json(*v) : json(nullptr); }

// The card charge a terminal reported for the sale, from the voucher stored when it was paid.
json pos_transactions_of(const std::optional<std::string>& stored_voucher, std::int64_t sale_id) {
  json list = json::array();
  if (!stored_voucher) return list;
  const json voucher = json::parse(*stored_voucher, nullptr, false);
  if (!voucher.is_object()) return list;
  auto field = [&](const char* name) {
    const json value = voucher.value(name, json());
    return value.is_string() || value.is_number() ? value : json(nullptr);
  };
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

int dte_code_of(const std::string& document_type) { return document_type == "factura" ? 33 : 39; }

std::optional<json> find_sale(Db& db, std::int64_t company_id, std::int64_t sale_id) {
  Stmt s = db.prepare(R"sql(
SELECT s.id, s.sale_number, s.status, s.channel, s.branch_id, b.name, s.created_at, s.paid_at, s.rejected_at,
       s.subtotal, s.global_discount, s.points_redeemed, s.points_discount, s.points_earned, s.total,
       s.payment_method, s.document_type, s.skip_dte, s.skip_dte_reason, s.customer_id, s.customer_rut,
       s.customer_name, s.customer_giro, s.customer_address, s.customer_comuna, s.seller_user_id, u.full_name,
       s.delivery_method, s.pickup_branch_id, s.shipping_address, s.shipping_cost, s.cash_session_id,
       s.dte_type, s.dte_status, s.dte_folio, s.dte_environment, s.dte_error_message, s.dte_emitted_at,
       s.pos_voucher
FROM sales s
JOIN branches b ON b.id = s.branch_id
LEFT JOIN users u ON u.id = s.seller_user_id
WHERE s.id = ? AND s.company_id = ?)sql");
  s.bind_all(sale_id, company_id);
  if (!s.step()) return std::nullopt;
  const std::int64_t total = s.int_at(14);
  const std::int64_t net = net_of(total);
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
  sale["support_access"] = support_access_of_sale(db, sale_id);
  sale["pos_transactions"] = pos_transactions_of(s.opt_text_at(38), sale_id);
  const auto dte_type = s.opt_int_at(32);
  const auto dte_status = s.opt_text_at(33);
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

  Stmt items = db.prepare(R"sql(
SELECT i.id, i.item_type, i.product_id, i.description, p.sku, i.quantity, i.is_bulk, i.sale_unit, i.unit_price,
       COALESCE(i.gross, i.line_total + i.discount), i.discount, i.line_total, i.stock_branch_id,
       i.sell_without_stock, i.delivery_status, i.delivery_notes, p.sale_mode
FROM sale_items i LEFT JOIN products p ON p.id = i.product_id
WHERE i.sale_id = ? ORDER BY i.id)sql");
  items.bind_all(sale_id);
  json list = json::array();
  std::int64_t line_discounts = 0;
  while (items.step()) {
    // Lines written before bulk lines were marked know their mode only from the product.
    const bool bulk = items.int_at(6) != 0 || (!items.null_at(16) && items.text_at(16) == "bulk");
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
    });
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
  return sale;
}

json load_sale(Db& db, std::int64_t company_id, std::int64_t sale_id) {
  auto sale = find_sale(db, company_id, sale_id);
  if (!sale) throw text_error(404, "La venta no existe.");
  return std::move(*sale);
}

}  // namespace quelmora::service
