#pragma once

#include <cstdint>
#include <string>

#include "common/clock.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// The demo shop's sign-in password. Public demo data, printed by `make run` and the README.
inline constexpr const char* kDemoPassword = "Demo2026!";

struct DemoShop {
  std::int64_t company_id = 0;
  std::string owner_email;
  std::string cashier_email;
  std::string admin_email;
  // A partner whose password sign-ins wait for approval from her phone; her recovery address
  // is confirmed, so a first sign-in can come through the recovery link.
  std::string approval_email;
  std::string approval_recovery_email;
  std::string password;
  int products = 0;
  int customers = 0;
  int sales = 0;
};

// True when no company exists yet: only such a database receives the demo shop.
bool database_is_empty(Db& db);

// Writes the demo shop in one transaction. Everything but the sales' dates (the past two
// weeks before `now`) and the password salts is the same on every run.
DemoShop seed_demo(Db& db, TimePoint now);

}  // namespace quelmora::service
