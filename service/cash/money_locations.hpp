#pragma once

// Where cash goes to or comes from: the drawer's withdrawals name one, deposits may, and the
// vouchers print its labels. One table, so the service and the printed paper say the same.

#include <optional>
#include <string>
#include <string_view>

namespace quelmora::service {

struct MoneyLocation {
  const char* key;
  const char* name;         // "Caja fuerte"
  const char* from_label;   // "desde la caja fuerte"
  const char* to_label;     // "a la caja fuerte"
  const char* person_role;  // "guardado por"
};

// The location of a key, or nothing for a key we do not know.
std::optional<MoneyLocation> money_location(std::string_view key);

// Whether a withdrawal from the drawer may go there: the safe, the bank, the owner, another
// branch, an expense or another place (never back to the drawer, never "not yet decided").
bool is_drawer_withdrawal_destination(std::string_view key);

// Destinations whose cash stays in someone's custody and is followed by an envelope number.
bool keeps_custody(std::string_view key);

// The custody state a withdrawal starts in: "stored" in the safe, "in_transit" to the bank or
// another branch, "pending_storage" while undecided, "delivered" once it left for good.
std::string initial_custody_status(std::string_view key);

}  // namespace quelmora::service
