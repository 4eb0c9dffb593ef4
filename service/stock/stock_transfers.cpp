/*
 * Moves stock from one branch to others and lists the transfers made. Both writers read the body
 * into a TransferPlan: branches and notes are checked before a transaction opens, and the lines
 * are read inside it. record_transfers then refuses every shortfall in one message, writes a
 * completed transfer per destination with a snapshot of each line, and moves the stock out of the
 * source and into the destination through the ledger. The readers build each transfer's JSON from
 * kTransferSelect plus one query of its items.
 */
#include "stock/stock_transfers.hpp"

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "catalogue/product_record.hpp"
#include "common/checked_numbers.hpp"
#include "common/clock.hpp"
#include "common/money_text.hpp"
#include "common/plain_text.hpp"
#include "stock/stock_ledger.hpp"
#include "stock/stock_product.hpp"
#include "stock/stock_quantity.hpp"

namespace quelmora::service {

namespace {

// These limit the lines of one list, the destinations of one distribution, and the letters of the
// trimmed notes.
constexpr std::size_t kMaxLines = 500;
constexpr std::size_t kMaxTargets = 50;
constexpr std::size_t kMaxNoteLetters = 500;

// A product as read when the transfer was planned, with its amount in the stored scale: whole
// units, or thousandths when bulk.
struct TransferLine {
  StockProduct product;
  std::int64_t quantity = 0;  // stored units
};

struct TransferTarget {
  std::int64_t dest_branch_id = 0;
  std::vector<TransferLine> lines;
};

// source_branch_id is shared by every target, and the notes are written on each transfer the plan
// creates.
struct TransferPlan {
  std::int64_t source_branch_id = 0;
  std::vector<TransferTarget> targets;
  std::optional<std::string> notes;
};

// A missing, non-whole or below-1 id is one error at loc. Whether the branch belongs to the
// company is checked separately.
std::int64_t read_branch(const json& body, const char* field, const json& loc) {
  const auto id = whole_number(body.value(field, json()), 1, INT64_MAX);
  if (!id) throw field_errors({{loc, "Elige la sucursal."}});
  return *id;
}

// Absent or null notes, and notes that are empty once trimmed, are stored as none. The length
// limit counts the letters of the trimmed text.
std::optional<std::string> read_notes(const json& body) {
  const json notes = body.value("notes", json());
  if (notes.is_null()) return std::nullopt;
  if (!notes.is_string()) throw field_errors({{json{"body", "notes"}, "Las notas deben ser un texto."}});
  std::string text = trimmed(notes.get<std::string>());
  if (letters(text) > kMaxNoteLetters) {
    throw field_errors({{json{"body", "notes"}, "Las notas pueden tener hasta 500 caracteres."}});
  }
  if (text.empty()) return std::nullopt;
  return text;
}

// Gathers every line's problem, each at its index under loc, and throws them together so the user
// sees all of them at once. An unknown product id still stops at once with stock_product's 404. A
// line that fails a check adds nothing to out.
std::vector<TransferLine> read_lines(Db& db, std::int64_t company_id, const json& lines, const json& loc) {
  if (!lines.is_array() || lines.empty()) throw field_errors({{loc, "Agrega al menos un producto."}});
  if (lines.size() > kMaxLines) throw field_errors({{loc, "Un traspaso puede tener hasta 500 productos."}});
  std::vector<TransferLine> out;
  std::vector<FieldError> errors;
  std::set<std::int64_t> seen;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const json& line = lines[i];
    json here = loc;
    here.push_back(i);
    const auto product_id = line.is_object() ? whole_number(line.value("product_id", json()), 1, INT64_MAX) : std::nullopt;
    if (!product_id) {
      json at = here;
      at.push_back("product_id");
      errors.push_back({at, "Indica el producto."});
      continue;
    }
    StockProduct product = stock_product(db, company_id, *product_id);
    // The id is marked as seen before the later checks, so a second line for the same product is
    // reported as a duplicate even when the first line had an error. Duplicates are caught only
    // within this one list.
    if (!seen.insert(product.id).second) {
      errors.push_back({here, fmt::format("{} está dos veces en la lista: deja una sola línea.", product.name)});
      continue;
    }
    if (!product.tracks_stock) {
      errors.push_back({here, fmt::format("{} no lleva inventario: no se puede traspasar.", product.name)});
      continue;
    }
    const StockQuantity quantity = read_stock_quantity(line.value("quantity", json()), product.bulk, false);
    if (!quantity.stored) {
      json at = here;
      at.push_back("quantity");
      errors.push_back({at, fmt::format("{}: {}", product.name, quantity.problem)});
      continue;
    }
    out.push_back({std::move(product), *quantity.stored});
  }
  if (!errors.empty()) throw field_errors(std::move(errors));
  return out;
}

// The sum of the quantities as the shop reads them: units plus amounts of the sale unit.
json total_items(const std::vector<TransferLine>& lines) {
  // Example: 2 units and 1500 thousandths give 3500 thousandths, shown as the bulk number for 3.5.
  // With no bulk line, the plain unit count is answered.
  std::int64_t units = 0, thousandths = 0;
  bool any_bulk = false;
  for (const auto& l : lines) {
    if (l.product.bulk) {
      thousandths += l.quantity;
      any_bulk = true;
    } else {
      units += l.quantity;
    }
  }
  if (!any_bulk) return units;
  return stock_number_json(units * 1000 + thousandths, true);
}

// Every product asked for more than the source has free, named in one message so the user fixes
// them all at once.
void refuse_shortfalls(Db& db, const TransferPlan& plan, const std::string& source, const char* tail) {
  // Quantities are summed per product across all targets, since distribute_stock may send one
  // product to several branches. With 10 free at the source, 6 to one branch and 5 to another ask
  // for 11 and are refused. The map orders the named products by id, and its pointers stay valid
  // while the plan lives.
  std::map<std::int64_t, std::pair<const StockProduct*, std::int64_t>> asked;
  for (const auto& target : plan.targets) {
    for (const auto& line : target.lines) {
      auto& entry = asked[line.product.id];
      entry.first = &line.product;
      entry.second += line.quantity;
    }
  }
  std::vector<std::string> short_names;
  json lines = json::array();
  for (const auto& [id, entry] : asked) {
    const std::int64_t available = stock_available(db, id, plan.source_branch_id);
    // Asking for exactly the free amount passes. The comparison is against stock_available, which
    // already leaves out the reserved part.
    if (entry.second <= available) continue;
    const bool bulk = entry.first->bulk;
    short_names.push_back(fmt::format("{} (hay {}, pides {})", entry.first->name, stock_text(available, bulk),
                                      stock_text(entry.second, bulk)));
    lines.push_back(json{{"product_id", id}, {"available", stock_number_json(available, bulk)}});
  }
  if (short_names.empty()) return;
  throw coded_error(409,
                    fmt::format("No alcanza el stock en {}: {}. {}", source, fmt::join(short_names, "; "), tail),
                    "insufficient_stock", "insufficient_stock", json{{"lines", std::move(lines)}});
}

// Stores the plan's transfers and moves their stock; answers the new ids. The check above is for
// the message; the ledger's floor is what holds when two requests race for the same units.
std::vector<std::int64_t> record_transfers(const CompanyScope& scope, const TransferPlan& plan,
                                           const std::string& source, const char* tail) {
  Db& db = scope.db();
  // The check runs before anything is written, so a shortfall it finds leaves no transfer rows
  // behind.
  refuse_shortfalls(db, plan, source, tail);
  const std::string now = now_iso();
  std::vector<std::int64_t> ids;
  for (const auto& target : plan.targets) {
    // One transfer row is written per destination, all with the same time, source, notes and
    // creator.
    db.run(
        "INSERT INTO stock_transfers (company_id, source_branch_id, dest_branch_id, status, notes, created_by, "
        "created_at) VALUES (?, ?, ?, 'completed', ?, ?, ?)",
        scope.company_id(), plan.source_branch_id, target.dest_branch_id, plan.notes, scope.auth().user_id, now);
    const std::int64_t transfer_id = db.last_insert_id();
    ids.push_back(transfer_id);
    for (const auto& line : target.lines) {
      // Name, sku and bulk are copied onto the item, so the history reads them from the item
      // rather than from products.
      db.run(
          "INSERT INTO stock_transfer_items (transfer_id, product_id, product_name, product_sku, bulk, quantity) "
          "VALUES (?, ?, ?, ?, ?, ?)",
          transfer_id, line.product.id, line.product.name, line.product.sku, line.product.bulk, line.quantity);
      StockChange out;
      out.company_id = scope.company_id();
      out.product_id = line.product.id;
      out.branch_id = plan.source_branch_id;
      out.delta = -line.quantity;
      out.reason = stock_reason::kTransferOut;
      out.user_id = scope.auth().user_id;
      out.floor = StockFloor::Available;
      out.transfer_id = transfer_id;
      // Reached when the floor refuses even though the summed check passed. The throw leaves
      // before the callers' commit.
      if (!apply_stock_change(db, out)) {
        const std::int64_t available = stock_available(db, line.product.id, plan.source_branch_id);
        throw coded_error(409,
                          fmt::format("No alcanza el stock en {}: {} (hay {}). {}", source, line.product.name,
                                      stock_text(available, line.product.bulk), tail),
                          "insufficient_stock", "insufficient_stock");
      }
      // The incoming change copies the outgoing one, keeping its company, product, user and
      // transfer. As an increase it always passes the floor, so its result is not checked.
      StockChange in = out;
      in.branch_id = target.dest_branch_id;
      in.delta = line.quantity;
      in.reason = stock_reason::kTransferIn;
      apply_stock_change(db, in);
    }
  }
  return ids;
}

// Expects row in kTransferSelect's column order. Items keep their own name and sku, and a null
// product_id or sku is passed through as null. The total is built the same way total_items builds
// it.
json transfer_json(Db& db, Stmt& row) {
  const std::int64_t id = row.int_at(0);
  json items = json::array();
  std::int64_t units = 0, thousandths = 0;
  bool any_bulk = false;
  Stmt s = db.prepare(
      "SELECT id, product_id, product_name, product_sku, bulk, quantity FROM stock_transfer_items WHERE transfer_id = ? "
      "ORDER BY id");
  s.bind_all(id);
  while (s.step()) {
    // Each quantity is added to units or thousandths by the item's stored bulk flag, not by the
    // product's current mode.
    const bool bulk = s.int_at(4) != 0;
    (bulk ? thousandths : units) += s.int_at(5);
    any_bulk = any_bulk || bulk;
    items.push_back(json{{"id", s.int_at(0)},
                         {"product_id", s.null_at(1) ? json(nullptr) : json(s.int_at(1))},
                         {"product_name", s.text_at(2)},
                         {"product_sku", s.null_at(3) ? json(nullptr) : json(s.text_at(3))},
                         {"quantity", stock_number_json(s.int_at(5), bulk)}});
  }
  return json{{"id", id},
              {"created_at", row.text_at(1)},
              {"source_branch_id", row.int_at(2)},
              {"source_branch_name", row.text_at(3)},
              {"dest_branch_id", row.int_at(4)},
              {"dest_branch_name", row.text_at(5)},
              {"status", row.text_at(6)},
              {"notes", row.null_at(7) ? json(nullptr) : json(row.text_at(7))},
              {"created_by_name", row.null_at(8) ? json(nullptr) : json(row.text_at(8))},
              {"total_items", any_bulk ? stock_number_json(units * 1000 + thousandths, true) : json(units)},
              {"items", std::move(items)}};
}

// Ends at the company filter so callers can append their own condition or ordering. The creator's
// name comes from a LEFT JOIN and may be null.
constexpr const char* kTransferSelect =
    "SELECT t.id, t.created_at, t.source_branch_id, s.name, t.dest_branch_id, d.name, t.status, t.notes, u.full_name "
    "FROM stock_transfers t JOIN branches s ON s.id = t.source_branch_id JOIN branches d ON d.id = t.dest_branch_id "
    "LEFT JOIN users u ON u.id = t.created_by WHERE t.company_id = ?";

}  // namespace

// Both branches are checked to exist in the company before they are compared, so an unknown
// destination answers 404 even when it equals the source.
json create_stock_transfer(const CompanyScope& scope, const json& body) {
  Db& db = scope.db();
  TransferPlan plan;
  plan.source_branch_id = read_branch(body, "source_branch_id", json{"body", "source_branch_id"});
  const std::int64_t dest = read_branch(body, "dest_branch_id", json{"body", "dest_branch_id"});
  const std::string source = stock_branch_name(db, scope.company_id(), plan.source_branch_id);
  stock_branch_name(db, scope.company_id(), dest);
  if (dest == plan.source_branch_id) {
    throw field_errors({{json{"body", "dest_branch_id"}, "El destino debe ser otra sucursal."}});
  }
  plan.notes = read_notes(body);
  // The transaction opens before the lines are read, so the product reads, the shortfall check and
  // the stock moves happen in one transaction.
  Transaction tx(db);
  plan.targets.push_back({dest, read_lines(db, scope.company_id(), body.value("lines", json()), json{"body", "lines"})});
  const auto ids = record_transfers(scope, plan, source, "Revisa las cantidades y vuelve a intentarlo.");
  tx.commit();
  // The plan has one target, so there is exactly one id, and total_items counts that target's
  // lines.
  return json{{"id", ids.front()}, {"total_items", total_items(plan.targets.front().lines)}};
}

json distribute_stock(const CompanyScope& scope, const json& body) {
  Db& db = scope.db();
  TransferPlan plan;
  plan.source_branch_id = read_branch(body, "source_branch_id", json{"body", "source_branch_id"});
  const std::string source = stock_branch_name(db, scope.company_id(), plan.source_branch_id);
  plan.notes = read_notes(body);
  const json targets = body.value("targets", json());
  // Destinations are checked one by one and the first bad one throws. This differs from the lines
  // within a destination, whose errors are gathered.
  if (!targets.is_array() || targets.empty()) {
    throw field_errors({{json{"body", "targets"}, "Escribe cuánto va a cada sucursal."}});
  }
  if (targets.size() > kMaxTargets) throw field_errors({{json{"body", "targets"}, "Demasiadas sucursales de destino."}});
  Transaction tx(db);
  std::set<std::int64_t> destinations;
  std::vector<TransferLine> all_lines;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const json& target = targets[i];
    const json loc{"body", "targets", i};
    if (!target.is_object()) throw field_errors({{loc, "Cada destino debe indicar la sucursal y sus productos."}});
    const std::int64_t dest = read_branch(target, "dest_branch_id", json{"body", "targets", i, "dest_branch_id"});
    stock_branch_name(db, scope.company_id(), dest);
    if (dest == plan.source_branch_id) throw field_errors({{loc, "Un destino no puede ser la sucursal de origen."}});
    // A repeated destination is refused, so each branch gets at most one transfer per
    // distribution.
    if (!destinations.insert(dest).second) throw field_errors({{loc, "La sucursal de destino está repetida."}});
    auto lines = read_lines(db, scope.company_id(), target.value("lines", json()), json{"body", "targets", i, "lines"});
    // all_lines keeps every target's lines together, only to compute the answer's total.
    all_lines.insert(all_lines.end(), lines.begin(), lines.end());
    plan.targets.push_back({dest, std::move(lines)});
  }
  const auto ids = record_transfers(scope, plan, source, "No se repartió nada: ajusta las cantidades y vuelve a intentarlo.");
  tx.commit();
  const json items = total_items(all_lines);
  // The total comes back as a JSON number; a fractional one is turned back into thousandths for
  // the text. Example: 3.5 becomes 3500.
  const std::string items_text =
      items.is_number_integer() ? std::to_string(items.get<std::int64_t>())
                                : thousandths(static_cast<std::int64_t>(std::llround(items.get<double>() * 1000)));
  // A single transfer is worded in the singular; several get the plural with "en total".
  const std::string message =
      ids.size() == 1 ? fmt::format("Repartido: 1 traspaso desde {} con {} items.", source, items_text)
                      : fmt::format("Repartido: {} traspasos desde {} con {} items en total.", ids.size(), source,
                                    items_text);
  return json{{"message", message}, {"transfer_ids", ids}, {"total_items", items}};
}

json list_stock_transfers(Db& db, std::int64_t company_id) {
  // Newest first, with id breaking ties on the same created_at, and at most 500. Each listed
  // transfer runs its own query of items.
  Stmt s = db.prepare(fmt::format("{} ORDER BY t.created_at DESC, t.id DESC LIMIT 500", kTransferSelect));
  s.bind_all(company_id);
  json list = json::array();
  while (s.step()) list.push_back(transfer_json(db, s));
  return list;
}

json get_stock_transfer(Db& db, std::int64_t company_id, std::int64_t transfer_id) {
  // The id is added to the company filter, so another company's transfer answers 404 just like a
  // missing one.
  Stmt s = db.prepare(fmt::format("{} AND t.id = ?", kTransferSelect));
  s.bind_all(company_id, transfer_id);
  if (!s.step()) throw text_error(404, "El traspaso no existe.");
  return transfer_json(db, s);
}

}  // namespace quelmora::service
