/*
 * Writes a priced sale in the pending_payment state inside the caller's transaction. store_sale
 * numbers the sale per company and inserts the sale row from the request and the priced cart. It
 * then passes the new id to store_lines and store_payments, and takes any redeemed points off the
 * customer's balance. The cart and the request are read side by side, so the cart's lines must
 * match the request's lines in order. No stock or cash moves here.
 */
#include "selling/sale_store.hpp"

#include "common/clock.hpp"

namespace quelmora::service {

namespace {

// Writes one sale_items row per priced line with a single prepared statement, resetting it before
// each bind so the previous run is cleared. The request line at the same index supplies the stock
// branch, delivery state and notes, so request.lines must be at least as long as cart.lines.
void store_lines(Db& db, std::int64_t sale_id, const SaleRequest& request, const PricedCart& cart) {
  Stmt insert = db.prepare(
      "INSERT INTO sale_items (sale_id, product_id, description, quantity, unit_price, discount, line_total, "
      "stock_branch_id, item_type, is_bulk, sale_unit, gross, discount_value, discount_type, sell_without_stock, "
      "delivery_status, delivery_notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (std::size_t i = 0; i < cart.lines.size(); ++i) {
    const PricedLine& line = cart.lines[i];
    const SaleLineRequest& asked = request.lines[i];
    insert.reset();
    // An open line has no product: it is stored as quantity 1 of its total, with no discount and
    // no stock branch, as type "open", and it counts as delivered at once.
    if (line.open) {
      insert
          .bind_all(sale_id, nullptr, line.name, 1, line.total, 0, line.total, nullptr, "open", false, nullptr,
                    line.total, 0.0, "amount", false, "delivered", nullptr)
          .run();
      continue;
    }
    // A catalog line takes stock from its own branch when the request names one, else from the
    // sale's branch. sale_unit is kept only for bulk lines, and product_id is dereferenced, so
    // every non-open line must carry one.
    insert
        .bind_all(sale_id, *line.product_id, line.name, line.quantity, line.unit_price, line.discount, line.total,
                  asked.stock_branch_id.value_or(request.branch_id), "catalog", line.bulk,
                  line.bulk ? std::optional<std::string>(line.sale_unit) : std::nullopt, line.gross,
                  line.discount_value, line.percent ? "percent" : "amount", asked.sell_without_stock,
                  asked.pending_delivery ? "pending" : "delivered", asked.delivery_notes)
        .run();
  }
}

// Each requested payment gets the same timestamp the sale was stamped with, in the order the
// request lists them.
void store_payments(Db& db, std::int64_t sale_id, const SaleRequest& request, const std::string& now) {
  Stmt insert =
      db.prepare("INSERT INTO sale_payments (sale_id, method, amount, note, created_at) VALUES (?, ?, ?, ?, ?)");
  for (const auto& p : request.payments) {
    insert.reset();
    insert.bind_all(sale_id, p.method, p.amount, p.note, now).run();
  }
}

}  // namespace

std::int64_t store_sale(Db& db, const AuthContext& auth, const SaleRequest& r, const PricedCart& cart) {
  // The sale's method is its first payment's, as the counter states it; a split shows in the
  // payments themselves. Tickets print this value as it stands, so it is always a method's name.
  const std::string payment_method = r.payments.empty() ? "card" : r.payments.front().method;
  const std::string now = now_iso();
  // Numbers run per company: the next one is one above the company's highest. MAX over no rows is
  // NULL and COALESCE makes it 0, so a company's first sale is 1.
  const std::int64_t number =
      db.scalar("SELECT COALESCE(MAX(sale_number), 0) + 1 FROM sales WHERE company_id = ?", auth.company_id)
          .value_or(1);
  db.run(
      "INSERT INTO sales (company_id, branch_id, sale_number, status, channel, customer_id, seller_user_id, total, "
      "idempotency_key, created_at, created_by_user_id, subtotal, global_discount, discount_value, discount_type, "
      "points_redeemed, points_discount, payment_method, document_type, skip_dte, skip_dte_reason, customer_rut, "
      "customer_name, customer_giro, customer_address, customer_comuna, delivery_method, pickup_branch_id, "
      "shipping_address, shipping_cost) VALUES (?, ?, ?, 'pending_payment', 'pos', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      auth.company_id, r.branch_id, number, r.customer_id, r.seller_id.value_or(auth.user_id), cart.total,
      r.idempotency_key, now, auth.user_id, cart.subtotal, cart.global_discount, cart.discount_value,
      cart.percent ? "percent" : "amount", cart.points_redeemed, cart.points_discount, payment_method, r.document_type,
      r.skip_dte, r.skip_dte_reason, r.customer_rut, r.customer_name, r.customer_giro, r.customer_address,
      r.customer_comuna, r.delivery_method, r.pickup_branch_id, r.shipping_address, r.shipping_cost);
  // The id is read right after the sale insert, before any other row is written, and is then used
  // for the support access, the lines and the payments.
  const std::int64_t sale_id = db.last_insert_id();
  db.run("UPDATE sales SET support_access_id = ? WHERE id = ?", auth.support_access_id, sale_id);
  store_lines(db, sale_id, r, cart);
  store_payments(db, sale_id, r, now);
  // Redeemed points are held by the sale from now on, so two open sales cannot spend them twice;
  // a rejected payment gives them back.
  if (cart.points_redeemed > 0) {
    // customer_id is dereferenced here, so a cart that redeems points must come with a customer.
    // The company condition leaves another company's customer untouched.
    db.run("UPDATE customers SET points_balance = points_balance - ? WHERE id = ? AND company_id = ?",
           cart.points_redeemed, *r.customer_id, auth.company_id);
  }
  return sale_id;
}

}  // namespace quelmora::service
