#include "selling/sale_checkout.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "cash/cash_sessions.hpp"
#include "common/clock.hpp"
#include "common/company_scope.hpp"
#include "common/money.hpp"
#include "common/money_text.hpp"
#include "common/rut.hpp"
#include "http/json_body.hpp"
#include "selling/cart_pricing.hpp"
#include "selling/sale_record.hpp"
#include "tax_documents/sii_simulation.hpp"

namespace quelmora::service {

namespace {

constexpr std::int64_t kDefaultShippingCost = 4990;
constexpr std::size_t kMaxNotes = 500;
constexpr std::size_t kMaxDocumentText = 200;

json at(std::initializer_list<json> path) {
  json loc = json::array({"body"});
  for (const auto& p : path) loc.push_back(p);
  return loc;
}

bool setting_true(const json& company, const char* key, bool fallback) {
  const auto it = company.find(key);
  return it != company.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::int64_t setting_int(const json& company, const char* key, std::int64_t fallback) {
  const auto it = company.find(key);
  return it != company.end() && it->is_number() ? static_cast<std::int64_t>(it->get<double>()) : fallback;
}

std::string quantity_text(std::int64_t stored, bool bulk, const std::string& unit) {
  if (!bulk) return std::to_string(stored);
  std::string text = fmt::format("{},{:03}", stored / 1000, stored % 1000);
  while (text.back() == '0' && text[text.size() - 2] != ',') text.pop_back();
  return fmt::format("{} {}", text, unit);
}

struct Product {
  std::string name;
  bool tracks_stock;
  bool bulk;
  std::string unit;
};

Product product_of(Db& db, std::int64_t company_id, std::int64_t id) {
  Stmt s = db.prepare(
      "SELECT name, track_stock, sale_mode = 'bulk', COALESCE(sale_unit, 'kg') FROM products WHERE id = ? AND "
      "company_id = ?");
  s.bind_all(id, company_id);
  if (!s.step()) throw text_error(404, "El producto no existe.");
  return Product{s.text_at(0), s.int_at(1) != 0, s.int_at(2) != 0, s.text_at(3)};
}

std::string branch_name(Db& db, std::int64_t branch_id) {
  Stmt s = db.prepare("SELECT name FROM branches WHERE id = ?");
  s.bind_all(branch_id);
  return s.step() ? s.text_at(0) : "la sucursal";
}

struct Payment {
  std::string method;
  std::int64_t amount;
  std::optional<std::string> note;
};

std::vector<Payment> read_payments(const json& body, std::int64_t total) {
  const auto it = body.find("payments");
  std::vector<FieldError> errors;
  std::vector<Payment> payments;
  if (it == body.end() || it->is_null()) {
    if (total > 0) throw field_errors({{at({"payments"}), "Indica cómo se paga la venta."}});
    return payments;
  }
  if (!it->is_array() || it->size() > 20) throw field_errors({{at({"payments"}), "Los pagos deben ser una lista."}});
  for (std::size_t i = 0; i < it->size(); ++i) {
    const json& p = (*it)[i];
    if (!p.is_object()) {
      errors.push_back({at({"payments", i}), "Cada pago debe ser un objeto."});
      continue;
    }
    const std::string method = p.contains("method") && p["method"].is_string() ? p["method"].get<std::string>() : "";
    if (method != "cash" && method != "card" && method != "transfer") {
      errors.push_back({at({"payments", i, "method"}), "El medio de pago debe ser efectivo, tarjeta o transferencia."});
      continue;
    }
    const json& amount = p.contains("amount") ? p["amount"] : json();
    if (!amount.is_number_integer() || amount.get<std::int64_t>() < 0 || amount.get<std::int64_t>() > 10'000'000'000) {
      errors.push_back({at({"payments", i, "amount"}), "Cada pago es un monto en pesos, sin decimales."});
      continue;
    }
    std::optional<std::string> note;
    if (p.contains("note") && p["note"].is_string() && !p["note"].get<std::string>().empty()) {
      note = p["note"].get<std::string>().substr(0, kMaxDocumentText);
    }
    // A line left at zero pays nothing: it is not a payment.
    if (amount.get<std::int64_t>() == 0) continue;
    payments.push_back({method, amount.get<std::int64_t>(), note});
  }
  if (!errors.empty()) throw field_errors(std::move(errors));
  std::int64_t non_cash = 0;
  std::int64_t sum = 0;
  for (const auto& p : payments) {
    sum += p.amount;
    if (p.method != "cash") non_cash += p.amount;
  }
  if (non_cash > total) {
    throw field_errors({{at({"payments"}),
                         fmt::format("La tarjeta y la transferencia se cobran justas: suman {} y el total es {}.",
                                     pesos(non_cash), pesos(total))}});
  }
  if (sum != total) {
    throw field_errors({{at({"payments"}), fmt::format("Los pagos no cuadran con el total: suman {} y la venta es de {}.",
                                                       pesos(sum), pesos(total))}});
  }
  return payments;
}

std::optional<std::string> limited_text(BodyFields& fields, const char* name, std::size_t limit) {
  auto text = fields.optional_text(name);
  if (text && text->size() > limit) {
    fields.add_error(name, fmt::format("Admite hasta {} caracteres.", limit));
    return std::nullopt;
  }
  return text;
}

}  // namespace

json create_sale(Db& db, const AuthContext& auth, const json& company, const json& body) {
  BodyFields fields(body);
  const auto branch_id = fields.optional_int("branch_id");
  if (!branch_id) fields.add_error("branch_id", "Indica la sucursal de la venta.");
  const auto seller_id = fields.optional_int("seller_id");
  const auto customer_id = fields.optional_int("customer_id");
  const std::string document_type = fields.optional_text("document_type").value_or("boleta");
  if (document_type != "boleta" && document_type != "factura") {
    fields.add_error("document_type", "El documento debe ser boleta o factura.");
  }
  auto customer_rut = limited_text(fields, "customer_rut", 20);
  const auto customer_name = limited_text(fields, "customer_name", kMaxDocumentText);
  const auto customer_giro = limited_text(fields, "customer_giro", kMaxDocumentText);
  const auto customer_address = limited_text(fields, "customer_address", kMaxDocumentText);
  const auto customer_comuna = limited_text(fields, "customer_comuna", kMaxDocumentText);
  if (customer_rut) {
    const auto normalized = normalize_rut(*customer_rut);
    if (!normalized) {
      fields.add_error("customer_rut", "RUT inválido. Revisa el dígito verificador (ej: 12.345.678-5).");
    }
    customer_rut = normalized;
  }
  const bool skip_dte = fields.optional_bool("skip_dte").value_or(false);
  auto skip_reason = limited_text(fields, "skip_dte_reason", kMaxNotes);
  if (!skip_dte) skip_reason.reset();
  auto delivery_method = fields.optional_text("delivery_method");
  auto pickup_branch_id = fields.optional_int("pickup_branch_id");
  auto shipping_address = limited_text(fields, "shipping_address", kMaxNotes);
  auto shipping_cost = fields.optional_int("shipping_cost");
  if (const json* awaiting = fields.raw("awaiting_payment"); awaiting && !awaiting->is_null() && *awaiting != true) {
    fields.add_error("awaiting_payment", "Una venta se crea esperando la confirmación del pago.");
  }
  fields.check();

  const CompanyScope scope(db, auth);
  scope.require_branch_for_caller(*branch_id);
  require_counter_branch(db, auth.company_id, *branch_id);
  const bool dte_enabled = setting_true(company, "dte_enabled", false);

  std::vector<FieldError> errors;
  if (document_type == "factura") {
    if (!dte_enabled || !setting_true(company, "factura_enabled", false)) {
      errors.push_back({at({"document_type"}), "Esta empresa no emite facturas."});
    } else {
      if (!customer_rut) errors.push_back({at({"customer_rut"}), "La factura necesita el RUT de la empresa."});
      if (!customer_name) errors.push_back({at({"customer_name"}), "La factura necesita la razón social."});
      if (!customer_giro) errors.push_back({at({"customer_giro"}), "La factura necesita el giro."});
      if (!customer_address) errors.push_back({at({"customer_address"}), "La factura necesita la dirección."});
      if (!customer_comuna) errors.push_back({at({"customer_comuna"}), "La factura necesita la comuna."});
    }
  }
  if (skip_dte) {
    if (auth.role != "owner" && !setting_true(company, "allow_skip_dte", false)) {
      throw text_error(403, "Solo un administrador puede registrar una venta sin boleta.");
    }
    if (document_type == "factura") errors.push_back({at({"skip_dte"}), "Una factura siempre se emite."});
  }
  // The same people the counter offers for this branch: a sale credited elsewhere would pay
  // someone else's commission.
  if (seller_id && !scope.is_branch_seller(*seller_id, *branch_id)) {
    errors.push_back({at({"seller_id"}), "Esa persona no vende en esta sucursal. Elige a quién atendió de la lista."});
  }
  if (customer_id && !db.scalar("SELECT 1 FROM customers WHERE id = ? AND company_id = ? AND is_active = 1",
                                *customer_id, auth.company_id)) {
    errors.push_back({at({"customer_id"}), "El cliente no existe."});
  }
  if (!errors.empty()) throw field_errors(std::move(errors));

  // A closed drawer would leave the cash of this sale outside every count.
  if (setting_true(company, "require_open_cash_session", true) && !open_cash_session_id(db, *branch_id)) {
    throw coded_error(409, "La caja de esta sucursal está cerrada. Ábrela para poder cobrar.", "cash_session_closed",
                      "cash_session_closed");
  }

  const json priced = price_cart(db, auth, company, body);
  const json& items = body["items"];
  const std::int64_t total = priced["total"].get<std::int64_t>();

  struct Line {
    json priced;
    std::optional<std::int64_t> product_id;
    Product product;
    std::int64_t stored_quantity = 1;
    std::optional<std::int64_t> stock_branch_id;
    bool sell_without_stock = false;
    bool pending = false;
    std::optional<std::string> notes;
    double discount_value = 0;
    std::string discount_type = "amount";
  };
  std::vector<Line> lines;
  bool any_pending = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const json& item = items[i];
    Line line;
    line.priced = priced["items"][i];
    if (line.priced["item_type"] == "open") {
      lines.push_back(std::move(line));
      continue;
    }
    line.product_id = item["product_id"].get<std::int64_t>();
    line.product = product_of(db, auth.company_id, *line.product_id);
    line.stored_quantity = line.product.bulk ? std::llround(item["quantity"].get<double>() * 1000)
                                             : item["quantity"].get<std::int64_t>();
    if (const auto b = item.find("stock_branch_id"); b != item.end() && !b->is_null()) {
      if (!b->is_number_integer() ||
          !db.scalar("SELECT 1 FROM branches WHERE id = ? AND company_id = ?", b->get<std::int64_t>(), auth.company_id)) {
        errors.push_back({at({"items", i, "stock_branch_id"}), "La sucursal de stock no es de esta empresa."});
        continue;
      }
      line.stock_branch_id = b->get<std::int64_t>();
    }
    if (const auto w = item.find("sell_without_stock"); w != item.end() && !w->is_null()) {
      if (!w->is_boolean()) errors.push_back({at({"items", i, "sell_without_stock"}), "Debe ser verdadero o falso."});
      line.sell_without_stock = w->is_boolean() && w->get<bool>();
    }
    const std::string status = item.value("delivery_status", json("delivered")).is_string()
                                   ? item.value("delivery_status", json("delivered")).get<std::string>()
                                   : "";
    if (status != "pending" && status != "delivered") {
      errors.push_back({at({"items", i, "delivery_status"}), "La entrega debe ser \"pending\" o \"delivered\"."});
    }
    line.pending = status == "pending";
    any_pending = any_pending || line.pending;
    if (const auto n = item.find("delivery_notes"); line.pending && n != item.end() && n->is_string()) {
      std::string notes = n->get<std::string>();
      const auto first = notes.find_first_not_of(" \t\r\n");
      notes = first == std::string::npos ? "" : notes.substr(first, notes.find_last_not_of(" \t\r\n") - first + 1);
      if (notes.size() > kMaxNotes) errors.push_back({at({"items", i, "delivery_notes"}), "Admite hasta 500 caracteres."});
      if (!notes.empty()) line.notes = notes;
    }
    if (const auto v = item.find("discount_value"); v != item.end() && v->is_number()) line.discount_value = v->get<double>();
    if (item.value("discount_type", json("amount")) == "percent") line.discount_type = "percent";

    // Stock is checked where it leaves from; it moves only when the payment is confirmed.
    if (line.product.tracks_stock && !line.sell_without_stock) {
      const std::int64_t from = line.stock_branch_id.value_or(*branch_id);
      Stmt s = db.prepare("SELECT quantity - reserved_quantity FROM product_stock WHERE product_id = ? AND branch_id = ?");
      s.bind_all(*line.product_id, from);
      const std::int64_t available = s.step() ? std::max<std::int64_t>(0, s.int_at(0)) : 0;
      if (available < line.stored_quantity) {
        errors.push_back({at({"items", i, "quantity"}),
                          available == 0
                              ? fmt::format("No queda stock de \"{}\" en {}.", line.product.name, branch_name(db, from))
                              : fmt::format("Solo hay {} de \"{}\" en {}.",
                                            quantity_text(available, line.product.bulk, line.product.unit),
                                            line.product.name, branch_name(db, from))});
      }
    }
    lines.push_back(std::move(line));
  }

  if (any_pending) {
    if (!delivery_method || (*delivery_method != "pickup" && *delivery_method != "shipping")) {
      errors.push_back({at({"delivery_method"}), "Elige cómo se entrega: retiro en sucursal o envío a domicilio."});
    } else if (*delivery_method == "pickup") {
      if (!pickup_branch_id) {
        errors.push_back({at({"pickup_branch_id"}), "Elige la sucursal donde el cliente va a retirar."});
      } else if (const auto takes = db.scalar("SELECT is_pickup_location FROM branches WHERE id = ? AND company_id = ?",
                                              *pickup_branch_id, auth.company_id);
                 !takes) {
        errors.push_back({at({"pickup_branch_id"}), "La sucursal de retiro no es de esta empresa."});
      } else if (*takes == 0) {
        errors.push_back({at({"pickup_branch_id"}),
                          "Esa sucursal no recibe retiros. Elige otra o actívala en Configuración → Sucursales."});
      }
      shipping_address.reset();
      shipping_cost.reset();
    } else {
      if (!shipping_address) errors.push_back({at({"shipping_address"}), "Falta la dirección de envío."});
      if (shipping_cost && *shipping_cost < 0) {
        errors.push_back({at({"shipping_cost"}), "El costo de envío no puede ser negativo."});
      }
      if (!shipping_cost) shipping_cost = setting_int(company, "default_shipping_cost", kDefaultShippingCost);
      pickup_branch_id.reset();
    }
  } else {
    delivery_method.reset();
    pickup_branch_id.reset();
    shipping_address.reset();
    shipping_cost.reset();
  }
  if (!errors.empty()) throw field_errors(std::move(errors));

  const std::vector<Payment> payments = read_payments(body, total);
  // The sale's method is its first payment's, as the counter states it; a split shows in the
  // payments themselves. Tickets print this value as it stands, so it is always a method's name.
  const std::string payment_method = payments.empty() ? "card" : payments.front().method;

  const std::int64_t points_redeemed = priced["points_discount"].get<std::int64_t>() > 0
                                           ? body["points_redeem"].get<std::int64_t>()
                                           : 0;
  const std::string now = now_iso();
  const std::int64_t number =
      db.scalar("SELECT COALESCE(MAX(sale_number), 0) + 1 FROM sales WHERE company_id = ?", auth.company_id).value_or(1);
  const json& global_value = body.contains("discount_value") && body["discount_value"].is_number() ? body["discount_value"] : json(0);
  db.run(
      "INSERT INTO sales (company_id, branch_id, sale_number, status, channel, customer_id, seller_user_id, total, "
      "idempotency_key, created_at, created_by_user_id, subtotal, global_discount, discount_value, discount_type, "
      "points_redeemed, points_discount, payment_method, document_type, skip_dte, skip_dte_reason, customer_rut, "
      "customer_name, customer_giro, customer_address, customer_comuna, delivery_method, pickup_branch_id, "
      "shipping_address, shipping_cost) VALUES (?, ?, ?, 'pending_payment', 'pos', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      auth.company_id, *branch_id, number, customer_id, seller_id.value_or(auth.user_id), total,
      body.value("idempotency_key", ""), now, auth.user_id, priced["subtotal"].get<std::int64_t>(),
      priced["global_discount"].get<std::int64_t>(), global_value.get<double>(),
      body.value("discount_type", json("amount")) == "percent" ? "percent" : "amount", points_redeemed,
      priced["points_discount"].get<std::int64_t>(), payment_method, document_type, skip_dte, skip_reason,
      customer_rut, customer_name, customer_giro, customer_address, customer_comuna, delivery_method,
      pickup_branch_id, shipping_address, shipping_cost);
  const std::int64_t sale_id = db.last_insert_id();
  db.run("UPDATE sales SET support_access_id = ? WHERE id = ?", auth.support_access_id, sale_id);

  Stmt insert_item = db.prepare(
      "INSERT INTO sale_items (sale_id, product_id, description, quantity, unit_price, discount, line_total, "
      "stock_branch_id, item_type, is_bulk, sale_unit, gross, discount_value, discount_type, sell_without_stock, "
      "delivery_status, delivery_notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (const Line& line : lines) {
    insert_item.reset();
    if (line.priced["item_type"] == "open") {
      const std::int64_t amount = line.priced["total"].get<std::int64_t>();
      insert_item
          .bind_all(sale_id, nullptr, line.priced["description"].get<std::string>(), 1, amount, 0, amount, nullptr,
                    "open", false, nullptr, amount, 0.0, "amount", false, "delivered", nullptr)
          .run();
      continue;
    }
    insert_item
        .bind_all(sale_id, *line.product_id, line.product.name, line.stored_quantity,
                  line.priced["unit_price"].get<std::int64_t>(), line.priced["discount"].get<std::int64_t>(),
                  line.priced["total"].get<std::int64_t>(), line.stock_branch_id.value_or(*branch_id), "catalog",
                  line.product.bulk,
                  line.product.bulk ? std::optional<std::string>(line.product.unit) : std::nullopt,
                  line.priced["gross"].get<std::int64_t>(), line.discount_value, line.discount_type,
                  line.sell_without_stock, line.pending ? "pending" : "delivered", line.notes)
        .run();
  }
  Stmt insert_payment =
      db.prepare("INSERT INTO sale_payments (sale_id, method, amount, note, created_at) VALUES (?, ?, ?, ?, ?)");
  for (const auto& p : payments) {
    insert_payment.reset();
    insert_payment.bind_all(sale_id, p.method, p.amount, p.note, now).run();
  }
  // Redeemed points are held by the sale from now on, so two open sales cannot spend them twice;
  // a rejected payment gives them back.
  if (points_redeemed > 0) {
    db.run("UPDATE customers SET points_balance = points_balance - ? WHERE id = ? AND company_id = ?", points_redeemed,
           *customer_id, auth.company_id);
  }
  return load_sale(db, auth.company_id, sale_id);
}

json confirm_sale_payment(Db& db, const AuthContext& auth, const json& company, std::int64_t sale_id,
                          const json& body) {
  const json* voucher = body.contains("pos_voucher") && !body["pos_voucher"].is_null() ? &body["pos_voucher"] : nullptr;
  if (voucher && (!voucher->is_object() || voucher->value("status", json()) != "approved")) {
    throw field_errors({{at({"pos_voucher"}), "El comprobante de la maquinita no es un cobro aprobado."}});
  }
  Transaction tx(db);
  Stmt s = db.prepare(
      "SELECT status, sale_number, branch_id, customer_id, total, skip_dte, document_type FROM sales "
      "WHERE id = ? AND company_id = ?");
  s.bind_all(sale_id, auth.company_id);
  if (!s.step()) throw text_error(404, "La venta no existe.");
  const std::string status = s.text_at(0);
  const std::int64_t number = s.int_at(1);
  const std::int64_t branch_id = s.int_at(2);
  const auto customer_id = s.opt_int_at(3);
  const std::int64_t total = s.int_at(4);
  const bool skip_dte = s.int_at(5) != 0;
  const std::string document_type = s.text_at(6);
  s.reset();
  // A repeated confirmation (a time-out, a second click) gets the paid sale, and nothing moves twice.
  if (status == "paid") return load_sale(db, auth.company_id, sale_id);
  if (status != "pending_payment") {
    throw coded_error(409, fmt::format("La venta #{} no está esperando pago: no se puede confirmar.", number),
                      "sale_not_pending", status);
  }
  const std::string now = now_iso();

  Stmt items = db.prepare(
      "SELECT i.id, i.product_id, i.quantity, COALESCE(i.stock_branch_id, ?), i.sell_without_stock FROM sale_items i "
      "JOIN products p ON p.id = i.product_id WHERE i.sale_id = ? AND i.item_type = 'catalog' AND p.track_stock = 1 "
      "ORDER BY i.id");
  items.bind_all(branch_id, sale_id);
  struct Move {
    std::int64_t item, product, quantity, branch;
    bool without_stock;
  };
  std::vector<Move> moves;
  while (items.step()) {
    moves.push_back({items.int_at(0), items.int_at(1), items.int_at(2), items.int_at(3), items.int_at(4) != 0});
  }
  items.reset();
  for (const Move& m : moves) {
    db.run("UPDATE product_stock SET quantity = quantity - ? WHERE product_id = ? AND branch_id = ?", m.quantity,
           m.product, m.branch);
    if (db.changes() == 0) {
      db.run("INSERT INTO product_stock (product_id, branch_id, quantity) VALUES (?, ?, ?)", m.product, m.branch,
             -m.quantity);
    }
    db.run(
        "INSERT INTO stock_movements (company_id, product_id, branch_id, quantity_change, reason, sale_id, "
        "sale_item_id, sold_without_stock, user_id, created_at) VALUES (?, ?, ?, ?, 'sale', ?, ?, ?, ?, ?)",
        auth.company_id, m.product, m.branch, -m.quantity, sale_id, m.item, m.without_stock, auth.user_id, now);
  }

  const std::int64_t cash =
      db.scalar("SELECT COALESCE(SUM(amount), 0) FROM sale_payments WHERE sale_id = ? AND method = 'cash'", sale_id)
          .value_or(0);
  // The drawer open now takes the cash; a drawer closed meanwhile leaves the sale outside any session.
  const auto session = open_cash_session_id(db, branch_id);
  if (session && cash > 0) book_cash_sale(db, *session, cash);

  std::int64_t earned = 0;
  if (customer_id && setting_true(company, "points_enabled", false)) {
    const std::int64_t per_point = setting_int(company, "points_earn_clp_per_point", 1000);
    if (per_point > 0) earned = total / per_point;
    if (earned > 0) {
      db.run("UPDATE customers SET points_balance = points_balance + ? WHERE id = ?", earned, *customer_id);
    }
  }

  db.run(
      "UPDATE sales SET status = 'paid', paid_at = ?, cash_session_id = ?, points_earned = ?, pos_voucher = ? "
      "WHERE id = ?",
      now, session, earned, voucher ? std::optional<std::string>(voucher->dump()) : std::nullopt, sale_id);
  if (voucher) {
    const json card_type = voucher->value("card_type", json());
    if (card_type == "credit" || card_type == "debit") {
      db.run("UPDATE sale_payments SET card_type = ? WHERE sale_id = ? AND method = 'card'",
             card_type.get<std::string>(), sale_id);
    }
  }

  if (!skip_dte && setting_true(company, "dte_enabled", false)) {
    const int dte_type = dte_code_of(document_type);
    const Emission e = emit_document(db, auth.company_id, branch_id, dte_type);
    db.run(
        "UPDATE sales SET dte_type = ?, dte_status = ?, dte_folio = ?, dte_environment = ?, dte_error_message = ?, "
        "dte_emitted_at = ? WHERE id = ?",
        dte_type, e.status, e.folio, e.environment, e.error_message,
        e.status == "emitted" ? std::optional<std::string>(now) : std::nullopt, sale_id);
  }
  json answer = load_sale(db, auth.company_id, sale_id);
  tx.commit();
  return answer;
}

json reject_sale_payment(Db& db, const AuthContext& auth, std::int64_t sale_id) {
  Transaction tx(db);
  Stmt s = db.prepare(
      "SELECT status, sale_number, customer_id, points_redeemed FROM sales WHERE id = ? AND company_id = ?");
  s.bind_all(sale_id, auth.company_id);
  if (!s.step()) throw text_error(404, "La venta no existe.");
  const std::string status = s.text_at(0);
  const std::int64_t number = s.int_at(1);
  const auto customer_id = s.opt_int_at(2);
  const std::int64_t points = s.int_at(3);
  s.reset();
  if (status == "payment_rejected") return load_sale(db, auth.company_id, sale_id);
  if (status != "pending_payment") {
    throw coded_error(409,
                      fmt::format("La venta #{} ya está {}: no se puede rechazar su pago.", number,
                                  status == "paid" ? "pagada" : "cancelada"),
                      "sale_not_pending", status);
  }
  db.run("UPDATE sales SET status = 'payment_rejected', rejected_at = ? WHERE id = ?", now_iso(), sale_id);
  if (customer_id && points > 0) {
    db.run("UPDATE customers SET points_balance = points_balance + ? WHERE id = ?", points, *customer_id);
  }
  json answer = load_sale(db, auth.company_id, sale_id);
  tx.commit();
  return answer;
}

}  // namespace quelmora::service
