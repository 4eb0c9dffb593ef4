/*
 * Detects what changed between the cart the counter showed and the cart the service priced, and
 * refuses the sale with a 409 listing the affected lines. Both refusers walk priced and requested
 * lines side by side by index, skip open lines, and collect one JSON entry and one phrase per
 * conflicting line. They throw once at the end, so the counter gets every conflict in one answer.
 */
#include "selling/sale_conflicts.hpp"

#include <fmt/format.h>

#include "common/money_text.hpp"
#include "selling/pos_catalog.hpp"
#include "stock/stock_ledger.hpp"

namespace quelmora::service {

namespace {

// A bulk price reads per sale unit, with the unit after the amount; a unit price is only the
// amount.
std::string price_text(const PricedLine& line, std::int64_t price) {
  return line.bulk ? fmt::format("{}/{}", pesos(price), line.sale_unit) : pesos(price);
}

// For bulk lines the stored thousandths are shown through thousandths() with the unit after them;
// unit lines show the whole count.
std::string quantity_text(const PricedLine& line, std::int64_t stored) {
  return line.bulk ? fmt::format("{} {}", thousandths(stored), line.sale_unit) : std::to_string(stored);
}

// Falls back to a generic phrase when the branch row is missing, so the message is still complete.
std::string branch_name(Db& db, std::int64_t branch_id) {
  Stmt s = db.prepare("SELECT name FROM branches WHERE id = ?");
  s.bind_all(branch_id);
  return s.step() ? s.text_at(0) : "la sucursal";
}

}  // namespace

// free_stock is the same measure move_stock checks at confirmation, so the two agree on what
// counts as free.
std::int64_t free_stock(Db& db, std::int64_t product_id, std::int64_t branch_id) {
  return stock_available(db, product_id, branch_id);
}

void refuse_changed_prices(const SaleRequest& request, const PricedCart& cart) {
  json lines = json::array();
  std::vector<std::string> changes;
  for (std::size_t i = 0; i < cart.lines.size() && i < request.lines.size(); ++i) {
    const PricedLine& line = cart.lines[i];
    const auto& sent = request.lines[i].cart_unit_price;
    // Open lines, lines sent without a cart price and lines whose price still matches are not
    // reported. For example, 990 sent against 1090 priced yields price 1090 and cart_price 990.
    if (line.open || !sent || *sent == line.unit_price) continue;
    lines.push_back(
        json{{"index", i}, {"product_id", *line.product_id}, {"price", line.unit_price}, {"cart_price", *sent}});
    changes.push_back(fmt::format("{} {} → {}", line.name, price_text(line, *sent), price_text(line, line.unit_price)));
  }
  if (lines.empty()) return;
  // One change gets a singular sentence; several are joined with "; ".
  const std::string head = changes.size() == 1 ? fmt::format("Cambió el precio de {}.", changes.front())
                                               : fmt::format("Cambiaron estos precios: {}.", fmt::join(changes, "; "));
  throw coded_error(409, head + " Revisa el total con el cliente y vuelve a cobrar.", "prices_changed",
                    "prices_changed", json{{"lines", std::move(lines)}});
}

void refuse_missing_stock(Db& db, const SaleRequest& request, const PricedCart& cart) {
  json lines = json::array();
  std::vector<std::string> shortfalls;
  for (std::size_t i = 0; i < cart.lines.size() && i < request.lines.size(); ++i) {
    const PricedLine& line = cart.lines[i];
    const SaleLineRequest& asked = request.lines[i];
    // Open lines, untracked products and lines the seller chose to sell without stock are not
    // checked.
    if (line.open || !line.tracks_stock || asked.sell_without_stock) continue;
    // A line without its own stock branch is checked against the sale's branch.
    const std::int64_t from = asked.stock_branch_id.value_or(request.branch_id);
    const std::int64_t available = free_stock(db, *line.product_id, from);
    if (available >= line.quantity) continue;
    // stock_branch_id echoes the request and is null when the line used the sale's branch;
    // available is in the client's units, so 1250 thousandths reads 1.25.
    lines.push_back(json{{"index", i},
                         {"product_id", *line.product_id},
                         {"stock_branch_id", asked.stock_branch_id ? json(*asked.stock_branch_id) : json(nullptr)},
                         {"available", quantity_json(available, line.bulk)}});
    // With nothing left, the phrase says none remain; otherwise it gives the remaining quantity
    // with its unit.
    shortfalls.push_back(available == 0 ? fmt::format("de {} no queda nada en {}", line.name, branch_name(db, from))
                                        : fmt::format("de {} quedan {} en {}", line.name,
                                                      quantity_text(line, available), branch_name(db, from)));
  }
  if (lines.empty()) return;
  throw coded_error(409,
                    fmt::format("Mientras cobrabas cambió el stock registrado: {}. Confirma si los tienes o cambia las "
                                "cantidades.",
                                fmt::join(shortfalls, "; ")),
                    "stock_changed", "stock_changed", json{{"lines", std::move(lines)}});
}

}  // namespace quelmora::service
