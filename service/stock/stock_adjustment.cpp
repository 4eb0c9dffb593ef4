/*
 * Applies an owner's signed stock adjustment to one branch of one product and answers the
 * refreshed product record. The input is checked in a fixed order: product, branch, whether the
 * product tracks stock, then the amount. A single change then goes to the ledger with the
 * Available floor. When the ledger refuses, the reserved and free amounts are read again only to
 * word the refusal.
 */
#include "stock/stock_adjustment.hpp"

#include <fmt/format.h>

#include "catalogue/product_record.hpp"
#include "common/checked_numbers.hpp"
#include "stock/stock_ledger.hpp"
#include "stock/stock_product.hpp"
#include "stock/stock_quantity.hpp"

namespace quelmora::service {

json adjust_product_stock(const CompanyScope& scope, std::int64_t product_id, const json& body) {
  Db& db = scope.db();
  const StockProduct product = stock_product(db, scope.company_id(), product_id);
  const auto branch_id = whole_number(body.value("branch_id", json()), 1, INT64_MAX);
  if (!branch_id) throw field_errors({{json{"body", "branch_id"}, "Indica la sucursal."}});
  const std::string branch = stock_branch_name(db, scope.company_id(), *branch_id);
  if (!product.tracks_stock) {
    throw coded_error(409, fmt::format("{} no lleva inventario: actívalo en el producto para contar su stock.", product.name),
                      "stock_not_tracked", "stock_not_tracked");
  }
  const StockQuantity delta = read_stock_quantity(body.value("delta", json()), product.bulk, true);
  if (!delta.stored) throw field_errors({{json{"body", "delta"}, delta.problem}});
  // A zero delta would pass the ledger without writing anything, so it is refused here as a
  // missing amount.
  if (*delta.stored == 0) throw field_errors({{json{"body", "delta"}, "Escribe cuánto sumar o restar."}});

  StockChange change;
  change.company_id = scope.company_id();
  change.product_id = product_id;
  change.branch_id = *branch_id;
  change.delta = *delta.stored;
  change.reason = stock_reason::kAdjustment;
  change.user_id = scope.auth().user_id;
  change.floor = StockFloor::Available;
  // Example: 10 in stock with 4 reserved. A delta of −7 would leave 3, below the 4 reserved, so
  // the ledger refuses and the message offers 6 as the most that can be subtracted.
  if (!apply_stock_change(db, change)) {
    const auto reserved = db.scalar("SELECT reserved_quantity FROM product_stock WHERE product_id = ? AND branch_id = ?",
                                    product_id, *branch_id)
                              .value_or(0);
    const std::int64_t available = stock_available(db, product_id, *branch_id);
    // The reservation is named only when one exists; otherwise the refusal is about subtracting
    // more than the branch has free.
    throw coded_error(
        409,
        reserved > 0
            ? fmt::format("No puedes descontar lo reservado ({} en un pedido pendiente). En {} puedes restar hasta {}.",
                          stock_text(reserved, product.bulk), branch, stock_text(available, product.bulk))
            : fmt::format("En {} quedan {} de {}: no puedes restar más que eso.", branch,
                          stock_text(available, product.bulk), product.name),
        "insufficient_stock", "insufficient_stock",
        json{{"branch_id", *branch_id}, {"available", stock_number_json(available, product.bulk)}});
  }
  return *load_product_record(db, scope.company_id(), product_id);
}

}  // namespace quelmora::service
