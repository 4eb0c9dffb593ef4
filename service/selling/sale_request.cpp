/*
 * Reads a createSale body into a SaleRequest, checking only shape and range. Top-level fields go
 * through BodyFields, which records errors; per-line and per-payment errors are gathered in a
 * local vector, moved into the same BodyFields, and then reported together by check(). Lines that
 * are not open also carry their stock branch, sell_without_stock flag, delivery state and cart
 * price. Payments are validated entry by entry, and entries of zero are dropped.
 */
#include "selling/sale_request.hpp"

#include <fmt/format.h>

#include "common/checked_numbers.hpp"
#include "common/plain_text.hpp"
#include "common/money_text.hpp"
#include "common/rut.hpp"
#include "http/json_body.hpp"

namespace quelmora::service {

namespace {

constexpr std::size_t kMaxNotes = 500;
constexpr std::size_t kMaxDocumentText = 200;
constexpr std::size_t kMaxPayments = 20;

// An over-long value records an error and comes back empty, so later steps treat the field as
// absent until check() reports it.
std::optional<std::string> limited_text(BodyFields& fields, const char* name, std::size_t limit) {
  auto text = fields.optional_text(name);
  if (text && text->size() > limit) {
    fields.add_error(name, fmt::format("Admite hasta {} caracteres.", limit));
    return std::nullopt;
  }
  return text;
}

std::string whole_pesos_message(const char* what) {
  return fmt::format("{} es un monto en pesos, sin decimales, de $0 a {}.", what, pesos(kMaxPesos));
}

// A non-object item yields a default, non-open line with no error from here. Open lines return
// right after their kind is read, so none of their other fields are read.
SaleLineRequest read_line(const json& item, std::size_t i, std::vector<FieldError>& errors) {
  SaleLineRequest line;
  // The line's kind, product, quantity and discount are read where the cart is priced.
  if (!item.is_object()) return line;
  line.open = item.value("item_type", json()) == "open";
  if (line.open) return line;
  // Only a whole number from 1 to the int64 maximum is accepted; anything else records an error
  // and leaves the line on the sale's branch.
  if (const auto b = item.find("stock_branch_id"); b != item.end() && !b->is_null()) {
    if (const auto id = whole_number(*b, 1, std::numeric_limits<std::int64_t>::max())) {
      line.stock_branch_id = *id;
    } else {
      errors.push_back({sale_field({"items", i, "stock_branch_id"}), "La sucursal de stock no es de esta empresa."});
    }
  }
  // A non-boolean records an error and reads as false.
  if (const auto w = item.find("sell_without_stock"); w != item.end() && !w->is_null()) {
    if (!w->is_boolean())
      errors.push_back({sale_field({"items", i, "sell_without_stock"}), "Debe ser verdadero o falso."});
    line.sell_without_stock = w->is_boolean() && w->get<bool>();
  }
  // A missing status counts as "delivered"; any other value, including a non-string, records an
  // error, and only an exact "pending" marks the line pending.
  const json status = item.value("delivery_status", json("delivered"));
  if (status != "pending" && status != "delivered") {
    errors.push_back({sale_field({"items", i, "delivery_status"}), "La entrega debe ser \"pending\" o \"delivered\"."});
  }
  line.pending_delivery = status == "pending";
  // Notes are read only for pending lines; they are trimmed before being measured, and a value
  // that is empty after trimming is not kept.
  if (const auto n = item.find("delivery_notes"); line.pending_delivery && n != item.end() && n->is_string()) {
    const std::string notes = trimmed(n->get<std::string>());
    if (notes.size() > kMaxNotes)
      errors.push_back({sale_field({"items", i, "delivery_notes"}), "Admite hasta 500 caracteres."});
    if (!notes.empty()) line.delivery_notes = notes;
  }
  // A missing or null price leaves cart_unit_price unset; a price must be whole pesos from 0 to
  // kMaxPesos.
  if (const auto p = item.find("unit_price"); p != item.end() && !p->is_null()) {
    if (const auto price = whole_number(*p, 0, kMaxPesos)) {
      line.cart_unit_price = *price;
    } else {
      errors.push_back({sale_field({"items", i, "unit_price"}), whole_pesos_message("El precio unitario")});
    }
  }
  return line;
}

std::vector<PaymentRequest> read_payments(const json& list, std::vector<FieldError>& errors) {
  std::vector<PaymentRequest> payments;
  // A non-array, or a list of more than 20 entries, yields one error and no payments.
  if (!list.is_array() || list.size() > kMaxPayments) {
    errors.push_back({sale_field({"payments"}), "Los pagos deben ser una lista."});
    return payments;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& p = list[i];
    // Each bad entry records its own error and is skipped, so later entries are still checked.
    if (!p.is_object()) {
      errors.push_back({sale_field({"payments", i}), "Cada pago debe ser un objeto."});
      continue;
    }
    const json method = p.value("method", json());
    if (method != "cash" && method != "card" && method != "transfer") {
      errors.push_back(
          {sale_field({"payments", i, "method"}), "El medio de pago debe ser efectivo, tarjeta o transferencia."});
      continue;
    }
    const auto amount = whole_number(p.value("amount", json()), 0, kMaxPesos);
    if (!amount) {
      errors.push_back({sale_field({"payments", i, "amount"}), whole_pesos_message("Cada pago")});
      continue;
    }
    std::optional<std::string> note;
    // The note is cut to 200 characters rather than refused.
    if (const json n = p.value("note", json()); n.is_string() && !n.get<std::string>().empty()) {
      note = n.get<std::string>().substr(0, kMaxDocumentText);
    }
    // A line left at zero pays nothing: it is not a payment.
    if (*amount == 0) continue;
    payments.push_back({method.get<std::string>(), *amount, note});
  }
  return payments;
}

}  // namespace

// For example, sale_field({"items", 2, "quantity"}) gives ["body", "items", 2, "quantity"].
json sale_field(std::initializer_list<json> path) {
  json loc = json::array({"body"});
  for (const auto& p : path) loc.push_back(p);
  return loc;
}

SaleRequest read_sale_request(const json& body) {
  SaleRequest r;
  BodyFields fields(body);
  // A missing branch records an error, and 0 stands in only until check() reports it.
  const auto branch_id = fields.optional_int("branch_id");
  if (!branch_id) fields.add_error("branch_id", "Indica la sucursal de la venta.");
  r.branch_id = branch_id.value_or(0);
  r.seller_id = fields.optional_int("seller_id");
  r.customer_id = fields.optional_int("customer_id");
  r.document_type = fields.optional_text("document_type").value_or("boleta");
  if (r.document_type != "boleta" && r.document_type != "factura") {
    fields.add_error("document_type", "El documento debe ser boleta o factura.");
  }
  r.customer_rut = limited_text(fields, "customer_rut", 20);
  r.customer_name = limited_text(fields, "customer_name", kMaxDocumentText);
  r.customer_giro = limited_text(fields, "customer_giro", kMaxDocumentText);
  r.customer_address = limited_text(fields, "customer_address", kMaxDocumentText);
  r.customer_comuna = limited_text(fields, "customer_comuna", kMaxDocumentText);
  // The length limit is checked before normalising; when normalize_rut returns nothing, the field
  // stays empty and the error is recorded.
  if (r.customer_rut) {
    r.customer_rut = normalize_rut(*r.customer_rut);
    if (!r.customer_rut) {
      fields.add_error("customer_rut", "RUT inválido. Revisa el dígito verificador (ej: 12.345.678-5).");
    }
  }
  r.skip_dte = fields.optional_bool("skip_dte").value_or(false);
  r.skip_dte_reason = limited_text(fields, "skip_dte_reason", kMaxNotes);
  // A reason is kept only when skip_dte is true.
  if (!r.skip_dte) r.skip_dte_reason.reset();
  r.delivery_method = fields.optional_text("delivery_method");
  r.pickup_branch_id = fields.optional_int("pickup_branch_id");
  r.shipping_address = limited_text(fields, "shipping_address", kMaxNotes);
  if (const json* cost = fields.raw("shipping_cost"); cost && !cost->is_null()) {
    r.shipping_cost = whole_number(*cost, 0, kMaxPesos);
    if (!r.shipping_cost) fields.add_error("shipping_cost", whole_pesos_message("El costo de envío"));
  }
  // Only an absent, null or true value is accepted.
  if (const json* awaiting = fields.raw("awaiting_payment"); awaiting && !awaiting->is_null() && *awaiting != true) {
    fields.add_error("awaiting_payment", "Una venta se crea esperando la confirmación del pago.");
  }
  std::vector<FieldError> errors;
  // A non-array items value is ignored here.
  if (const json* items = fields.raw("items"); items && items->is_array()) {
    for (std::size_t i = 0; i < items->size(); ++i) r.lines.push_back(read_line((*items)[i], i, errors));
  }
  // payments_given is true whenever the key is present and not null, even when every entry was
  // dropped.
  if (const json* payments = fields.raw("payments"); payments && !payments->is_null()) {
    r.payments_given = true;
    r.payments = read_payments(*payments, errors);
  }
  for (auto& e : errors) fields.add_error(std::move(e.loc), std::move(e.msg));
  fields.check();
  r.idempotency_key = body.value("idempotency_key", "");
  return r;
}

}  // namespace quelmora::service
