/*
 * Keeps product_stock and its stock_movements in step. apply_stock_change makes sure the branch
 * row exists, moves the quantity with a guarded UPDATE, and writes the movement with the
 * quantities before and after. The two readers answer zero for a branch with no row.
 * rescale_product_stock and record_opening_balances change or fill in rows in bulk, writing the
 * movements needed so that each branch's movements still add up to its quantity.
 */
#include "stock/stock_ledger.hpp"

#include "common/clock.hpp"

namespace quelmora::service {

std::optional<StockMoved> apply_stock_change(Db& db, const StockChange& change) {
  // A zero delta reports the current quantity (0 when the branch has no row) as both before and
  // after, without creating the row.
  if (change.delta == 0) {
    const std::int64_t now = stock_quantity(db, change.product_id, change.branch_id);
    return StockMoved{now, now};
  }
  // Creating the row first means the UPDATE below finds no row only when the floor refuses.
  // Without it, a first delivery to a new branch would read as a refusal.
  db.run("INSERT OR IGNORE INTO product_stock (product_id, branch_id, quantity, reserved_quantity) VALUES (?, ?, 0, 0)",
         change.product_id, change.branch_id);
  // The floor lives in the statement: whatever another writer did a moment ago, the row is
  // checked as it is when it changes.
  Stmt update = db.prepare(
      "UPDATE product_stock SET quantity = quantity + ?1 WHERE product_id = ?2 AND branch_id = ?3 "
      "AND (?4 = 0 OR ?1 > 0 OR quantity + ?1 >= reserved_quantity) RETURNING quantity");
  // The floor is bound as 1 or 0 into ?4. Example: quantity 10, reserved 4. A delta of −6 leaves 4
  // and passes; −7 leaves 3, the row is not updated, and step() finds nothing.
  update.bind_all(change.delta, change.product_id, change.branch_id, change.floor == StockFloor::Available);
  if (!update.step()) return std::nullopt;
  const std::int64_t after = update.int_at(0);
  update.reset();
  // The before quantity is derived rather than read: an after of 3 with a delta of −7 means 10
  // were there.
  const StockMoved moved{after - change.delta, after};
  db.run(
      "INSERT INTO stock_movements (company_id, product_id, branch_id, quantity_change, quantity_before, "
      "quantity_after, reason, sale_id, sale_item_id, transfer_id, sold_without_stock, user_id, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      change.company_id, change.product_id, change.branch_id, change.delta, moved.before, moved.after, change.reason,
      change.sale_id, change.sale_item_id, change.transfer_id, change.sold_without_stock, change.user_id, now_iso());
  return moved;
}

std::int64_t stock_quantity(Db& db, std::int64_t product_id, std::int64_t branch_id) {
  return db.scalar("SELECT quantity FROM product_stock WHERE product_id = ? AND branch_id = ?", product_id, branch_id)
      .value_or(0);
}

std::int64_t stock_available(Db& db, std::int64_t product_id, std::int64_t branch_id) {
  // MAX with two arguments is SQLite's scalar maximum, so a branch reserving more than it holds
  // reads as 0 free rather than negative. A missing row is 0 too.
  const auto free = db.scalar(
      "SELECT MAX(0, quantity - reserved_quantity) FROM product_stock WHERE product_id = ? AND branch_id = ?",
      product_id, branch_id);
  return free.value_or(0);
}

void rescale_product_stock(Db& db, std::int64_t company_id, std::int64_t product_id, bool to_bulk,
                           std::optional<std::int64_t> user_id) {
  if (to_bulk) {
    // Multiplying by 1000 loses nothing, so going to bulk needs no balancing movement.
    db.run(
        "UPDATE product_stock SET quantity = quantity * 1000, reserved_quantity = reserved_quantity * 1000, "
        "reorder_point = reorder_point * 1000 WHERE product_id = ?",
        product_id);
    db.run(
        "UPDATE stock_movements SET quantity_change = quantity_change * 1000, quantity_before = quantity_before * 1000, "
        "quantity_after = quantity_after * 1000 WHERE product_id = ?",
        product_id);
    return;
  }
  // Integer division truncates the stock and each movement separately, which is why the gaps below
  // can appear.
  db.run(
      "UPDATE product_stock SET quantity = quantity / 1000, reserved_quantity = reserved_quantity / 1000, "
      "reorder_point = reorder_point / 1000 WHERE product_id = ?",
      product_id);
  db.run(
      "UPDATE stock_movements SET quantity_change = quantity_change / 1000, quantity_before = quantity_before / 1000, "
      "quantity_after = quantity_after / 1000 WHERE product_id = ?",
      product_id);
  // Each movement and the stock lose their fractions separately; the difference is written down
  // so that the movements still add up to what the branch holds.
  Stmt gaps = db.prepare(
      "SELECT ps.branch_id, ps.quantity, ps.quantity - COALESCE((SELECT SUM(m.quantity_change) FROM stock_movements m "
      "WHERE m.product_id = ps.product_id AND m.branch_id = ps.branch_id), 0) FROM product_stock ps "
      "WHERE ps.product_id = ?");
  gaps.bind_all(product_id);
  struct Gap {
    std::int64_t branch, quantity, missing;
  };
  // All gaps are read into found before any insert, so no insert into stock_movements runs while
  // the SELECT over that table is still stepping.
  std::vector<Gap> found;
  // Example: movements of +1500 and +1500 make a stock of 3000. After division they are 1 and 1
  // while the stock is 3, so a gap of 1 is found and written as a movement from 2 to 3.
  while (gaps.step()) {
    if (gaps.int_at(2) != 0) found.push_back({gaps.int_at(0), gaps.int_at(1), gaps.int_at(2)});
  }
  gaps.reset();
  const std::string now = now_iso();
  for (const Gap& g : found) {
    db.run(
        "INSERT INTO stock_movements (company_id, product_id, branch_id, quantity_change, quantity_before, "
        "quantity_after, reason, user_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        company_id, product_id, g.branch, g.missing, g.quantity - g.missing, g.quantity, stock_reason::kUnitChange, user_id, now);
  }
}

void record_opening_balances(Db& db, std::int64_t company_id) {
  // Each product and branch of the company whose quantity differs from the sum of its movements
  // gets one movement for the difference. Example: quantity 12 with movements summing 5 writes +7,
  // from 5 to 12. Once written, the sums match, so a second run adds nothing.
  db.run(
      "INSERT INTO stock_movements (company_id, product_id, branch_id, quantity_change, quantity_before, "
      "quantity_after, reason, created_at) "
      "SELECT p.company_id, ps.product_id, ps.branch_id, ps.quantity - COALESCE(m.total, 0), COALESCE(m.total, 0), "
      "ps.quantity, ?, ? FROM product_stock ps JOIN products p ON p.id = ps.product_id "
      "LEFT JOIN (SELECT product_id, branch_id, SUM(quantity_change) AS total FROM stock_movements "
      "GROUP BY product_id, branch_id) m ON m.product_id = ps.product_id AND m.branch_id = ps.branch_id "
      "WHERE p.company_id = ? AND ps.quantity != COALESCE(m.total, 0)",
      stock_reason::kOpening, now_iso(), company_id);
}

}  // namespace quelmora::service
