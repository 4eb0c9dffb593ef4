/*
 * Keeps one table of the places cash moves between, each with a key, a display name, from and to
 * labels and the role of the person involved. It answers questions about a key: its table row,
 * whether a drawer withdrawal may go there, whether the cash stays in custody, and which custody
 * state a withdrawal to it starts in. The three predicates compare key strings directly rather
 * than reading the table.
 */
#include "cash/money_locations.hpp"

#include <array>

namespace quelmora::service {

namespace {
// money_location walks this array in order and returns a copy of the matching row; an unknown key
// gives no location.
constexpr std::array<MoneyLocation, 8> kLocations{{
    {"unassigned", "Todavía no se guarda", "sin origen registrado", "sin destino todavía", "a cargo de"},
    {"drawer", "De vuelta al cajón (vuelto)", "desde el cajón", "al cajón", "repuesto por"},
    {"safe", "Caja fuerte", "desde la caja fuerte", "a la caja fuerte", "guardado por"},
    {"bank", "Banco", "desde el banco", "al banco", "llevado por"},
    {"owner", "Retiro del dueño", "desde el dueño", "al dueño", "entregado a"},
    {"expense", "Pago de un gasto", "desde un gasto", "a un gasto", "pagado por"},
    {"branch_transfer", "Otra sucursal", "desde otra sucursal", "a otra sucursal", "recibido por"},
    {"other", "Otro", "desde otro lado", "a otro destino", "a cargo de"},
}};
}  // namespace

std::optional<MoneyLocation> money_location(std::string_view key) {
  for (const auto& l : kLocations) {
    if (key == l.key) return l;
  }
  return std::nullopt;
}

// "drawer" and "unassigned" are left out, as is any unknown key.
bool is_drawer_withdrawal_destination(std::string_view key) {
  return key == "safe" || key == "bank" || key == "owner" || key == "branch_transfer" || key == "expense" ||
         key == "other";
}

bool keeps_custody(std::string_view key) {
  return key == "safe" || key == "bank" || key == "branch_transfer" || key == "unassigned";
}

// Every key not named here, including "owner", "expense", "other" and any unknown key, starts as
// "delivered".
std::string initial_custody_status(std::string_view key) {
  if (key == "safe") return "stored";
  if (key == "bank" || key == "branch_transfer") return "in_transit";
  if (key == "unassigned") return "pending_storage";
  return "delivered";
}

}  // namespace quelmora::service
