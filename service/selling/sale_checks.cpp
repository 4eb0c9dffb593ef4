/*
 * Checks a sale request against the company's data and settings. check_sale_request first throws
 * at once on branch access, the counter branch and the skip permission. It then gathers field
 * errors for invoice data, the seller, the customer, the stock branches and delivery into one 422,
 * and rewrites the request's delivery fields along the way. The other functions run separately
 * during checkout: the open drawer, bulk lines sold without stock, and the payments against the
 * priced total.
 */
#include "selling/sale_checks.hpp"

#include <fmt/format.h>

#include "cash/cash_sessions.hpp"
#include "common/company_scope.hpp"
#include "common/company_settings.hpp"
#include "common/money_text.hpp"

namespace quelmora::service {

namespace {

// Used when a shipping sale sends no cost and the company has no default_shipping_cost setting.
constexpr std::int64_t kDefaultShippingCost = 4990;

// Skipping the receipt is an exception the owner makes, in a shop that issues receipts and has
// chosen to allow it; the counter offers it only then.
void require_skip_permission(const AuthContext& auth, const json& company) {
  // All three must hold: the owner role, allow_skip_dte and dte_enabled. Both flags count as off
  // when absent.
  if (auth.role == "owner" && setting_flag(company, "allow_skip_dte", false) &&
      setting_flag(company, "dte_enabled", false)) {
    return;
  }
  throw text_error(403,
                   "Solo un administrador puede registrar una venta sin boleta, y solo si la empresa emite boletas "
                   "y lo permite en su configuración.");
}

// A company without DTE or invoices gets one error and its customer fields are not checked.
// Otherwise each missing customer field gets its own error, so all of them are reported together.
void check_invoice(const json& company, const SaleRequest& r, std::vector<FieldError>& errors) {
  if (!setting_flag(company, "dte_enabled", false) || !setting_flag(company, "factura_enabled", false)) {
    errors.push_back({sale_field({"document_type"}), "Esta empresa no emite facturas."});
    return;
  }
  if (!r.customer_rut) errors.push_back({sale_field({"customer_rut"}), "La factura necesita el RUT de la empresa."});
  if (!r.customer_name) errors.push_back({sale_field({"customer_name"}), "La factura necesita la razón social."});
  if (!r.customer_giro) errors.push_back({sale_field({"customer_giro"}), "La factura necesita el giro."});
  if (!r.customer_address) errors.push_back({sale_field({"customer_address"}), "La factura necesita la dirección."});
  if (!r.customer_comuna) errors.push_back({sale_field({"customer_comuna"}), "La factura necesita la comuna."});
}

// Holds only when the branch exists and belongs to the company.
bool company_branch(Db& db, std::int64_t company_id, std::int64_t branch_id) {
  return db.scalar("SELECT 1 FROM branches WHERE id = ? AND company_id = ?", branch_id, company_id).has_value();
}

void check_delivery(Db& db, const AuthContext& auth, const json& company, SaleRequest& r,
                    std::vector<FieldError>& errors) {
  const bool any_pending =
      std::any_of(r.lines.begin(), r.lines.end(), [](const SaleLineRequest& l) { return l.pending_delivery; });
  // When no line is pending delivery, every delivery field is cleared, so the stored sale carries
  // none even if the client sent them.
  if (!any_pending) {
    r.delivery_method.reset();
    r.pickup_branch_id.reset();
    r.shipping_address.reset();
    r.shipping_cost.reset();
    return;
  }
  // The method must be exactly "pickup" or "shipping"; anything else, or none, is one error.
  if (!r.delivery_method || (*r.delivery_method != "pickup" && *r.delivery_method != "shipping")) {
    errors.push_back(
        {sale_field({"delivery_method"}), "Elige cómo se entrega: retiro en sucursal o envío a domicilio."});
  } else if (*r.delivery_method == "pickup") {
    // is_pickup_location is read within the company. No row means the branch belongs to another
    // company, and 0 means it takes no pickups.
    if (!r.pickup_branch_id) {
      errors.push_back({sale_field({"pickup_branch_id"}), "Elige la sucursal donde el cliente va a retirar."});
    } else if (const auto takes = db.scalar("SELECT is_pickup_location FROM branches WHERE id = ? AND company_id = ?",
                                            *r.pickup_branch_id, auth.company_id);
               !takes) {
      errors.push_back({sale_field({"pickup_branch_id"}), "La sucursal de retiro no es de esta empresa."});
    } else if (*takes == 0) {
      errors.push_back({sale_field({"pickup_branch_id"}),
                        "Esa sucursal no recibe retiros. Elige otra o actívala en Configuración → Sucursales."});
    }
    // A pickup sale drops any shipping address and cost that were sent.
    r.shipping_address.reset();
    r.shipping_cost.reset();
  } else {
    // A sent shipping cost is kept as given, 0 included. A missing one takes the setting clamped
    // at 0; for example, a setting of -100 gives 0 and no setting gives 4990.
    if (!r.shipping_address) errors.push_back({sale_field({"shipping_address"}), "Falta la dirección de envío."});
    // The shipping cost is collected on delivery; it is never part of the charge.
    if (!r.shipping_cost)
      r.shipping_cost =
          std::max<std::int64_t>(0, setting_whole(company, "default_shipping_cost", kDefaultShippingCost));
    // A shipping sale drops any pickup branch that was sent.
    r.pickup_branch_id.reset();
  }
}

}  // namespace

// The scope and counter-branch checks and the skip permission throw immediately, before any field
// error is gathered, so a caller outside the branch never sees field errors.
void check_sale_request(Db& db, const AuthContext& auth, const json& company, SaleRequest& r) {
  const CompanyScope scope(db, auth);
  scope.require_branch_for_caller(r.branch_id);
  require_counter_branch(db, auth.company_id, r.branch_id);
  if (r.skip_dte) require_skip_permission(auth, company);

  std::vector<FieldError> errors;
  if (r.document_type == "factura") check_invoice(company, r, errors);
  // Because require_skip_permission ran first, a non-owner asking to skip the receipt on an
  // invoice gets the 403 rather than this error.
  if (r.skip_dte && r.document_type == "factura")
    errors.push_back({sale_field({"skip_dte"}), "Una factura siempre se emite."});
  // The same people the counter offers for this branch: a sale credited elsewhere would pay
  // someone else's commission.
  if (r.seller_id && !scope.is_branch_seller(*r.seller_id, r.branch_id)) {
    errors.push_back(
        {sale_field({"seller_id"}), "Esa persona no vende en esta sucursal. Elige a quién atendió de la lista."});
  }
  // The customer must belong to the company and still be active.
  if (r.customer_id && !db.scalar("SELECT 1 FROM customers WHERE id = ? AND company_id = ? AND is_active = 1",
                                  *r.customer_id, auth.company_id)) {
    errors.push_back({sale_field({"customer_id"}), "El cliente no existe."});
  }
  // Each error names its line by index, as items[i].stock_branch_id.
  for (std::size_t i = 0; i < r.lines.size(); ++i) {
    const auto& from = r.lines[i].stock_branch_id;
    if (from && !company_branch(db, auth.company_id, *from)) {
      errors.push_back({sale_field({"items", i, "stock_branch_id"}), "La sucursal de stock no es de esta empresa."});
    }
  }
  // Delivery runs last and rewrites `r` even when errors were found; the single 422 then lists
  // every gathered error.
  check_delivery(db, auth, company, r, errors);
  if (!errors.empty()) throw field_errors(std::move(errors));
}

// The setting counts as on when absent, so a company that never set it needs an open drawer.
void require_open_drawer(Db& db, const json& company, std::int64_t branch_id) {
  // A closed drawer would leave the cash of this sale outside every count.
  if (setting_flag(company, "require_open_cash_session", true) && !open_cash_session_id(db, branch_id)) {
    throw coded_error(409, "La caja de esta sucursal está cerrada. Ábrela para poder cobrar.", "cash_session_closed",
                      "cash_session_closed");
  }
}

// Priced and requested lines are paired by index, up to the shorter list, so the two must stay in
// the same order.
void check_lines_against_products(const SaleRequest& request, const PricedCart& cart) {
  std::vector<FieldError> errors;
  for (std::size_t i = 0; i < cart.lines.size() && i < request.lines.size(); ++i) {
    if (cart.lines[i].bulk && request.lines[i].sell_without_stock) {
      errors.push_back({sale_field({"items", i, "sell_without_stock"}),
                        fmt::format("{} se vende a granel y no puede venderse sin stock: ajusta la cantidad a lo "
                                    "que hay.",
                                    cart.lines[i].name)});
    }
  }
  if (!errors.empty()) throw field_errors(std::move(errors));
}

void check_payments_cover(const SaleRequest& request, std::int64_t total) {
  // With no payments given, only a sale totalling 0 passes.
  if (!request.payments_given) {
    if (total > 0) throw field_errors({{sale_field({"payments"}), "Indica cómo se paga la venta."}});
    return;
  }
  // At most twenty payments of at most kMaxPesos each: the sums fit.
  std::int64_t non_cash = 0;
  std::int64_t sum = 0;
  for (const auto& p : request.payments) {
    sum += p.amount;
    if (p.method != "cash") non_cash += p.amount;
  }
  // The card and transfer check comes first, so its message wins. For example, a 12000 card
  // payment for a 10000 total gets this message, while 6000 by card plus 4000 in cash passes.
  if (non_cash > total) {
    throw field_errors({{sale_field({"payments"}),
                         fmt::format("La tarjeta y la transferencia se cobran justas: suman {} y el total es {}.",
                                     pesos(non_cash), pesos(total))}});
  }
  if (sum != total) {
    throw field_errors(
        {{sale_field({"payments"}),
          fmt::format("Los pagos no cuadran con el total: suman {} y la venta es de {}.", pesos(sum), pesos(total))}});
  }
}

}  // namespace quelmora::service
