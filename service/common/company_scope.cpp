/*
 * Answers the signed-in caller's own user, company, branches and support session as JSON, and
 * guards branch ids. Every query is filtered by the caller's company id, so a foreign id reads as
 * missing. The seller list and the seller check share one SQL fragment, so both follow the same
 * rule.
 */
#include "common/company_scope.hpp"

#include <fmt/format.h>

#include "admin/company_fields.hpp"

namespace quelmora::service {

namespace {
// One rule for the list the counter offers and for the seller a sale names.
constexpr std::string_view kBranchSellers = R"sql(
FROM users
WHERE company_id = ?1 AND is_active = 1 AND is_platform_admin = 0
  AND (role = 'owner' OR default_branch_id = ?2))sql";

// These turn an absent value into JSON null.
json opt(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }
json opt(const std::optional<std::int64_t>& v) { return v ? json(*v) : json(nullptr); }
}  // namespace

json CompanyScope::user() const {
  // The PIN hash and the recovery verification time leave only as booleans, through IS NOT NULL.
  Stmt s = db_.prepare(R"sql(
SELECT id, email, full_name, role, default_branch_id, is_platform_admin, is_local_account, avatar_url,
       screen_lock_enabled, screen_lock_timeout_minutes, screen_lock_method, pin_hash IS NOT NULL,
       recovery_email, recovery_email_verified_at IS NOT NULL, require_mobile_login_approval
FROM users WHERE id = ? AND company_id = ?)sql");
  s.bind_all(auth_.user_id, auth_.company_id);
  // A user no longer in the caller's company answers 404.
  if (!s.step()) throw text_error(404, texts::kNotFound);
  return json{
      {"id", s.int_at(0)},
      {"email", s.text_at(1)},
      {"full_name", s.text_at(2)},
      {"role", s.text_at(3)},
      {"default_branch_id", opt(s.opt_int_at(4))},
      {"is_platform_admin", s.int_at(5) != 0},
      {"is_local_account", s.int_at(6) != 0},
      {"avatar_url", opt(s.opt_text_at(7))},
      {"screen_lock_enabled", s.int_at(8) != 0},
      {"screen_lock_timeout_minutes", s.int_at(9)},
      {"screen_lock_method", opt(s.opt_text_at(10))},
      {"screen_lock_has_backup_pin", s.int_at(11) != 0},
      {"recovery_email", opt(s.opt_text_at(12))},
      {"recovery_email_verified", s.int_at(13) != 0},
      {"require_mobile_login_approval", s.int_at(14) != 0},
  };
}

json CompanyScope::company() const {
  Stmt s = db_.prepare(R"sql(
SELECT id, name, display_name, rut, onboarding_completed_at, email_brand_logo_url, pos_provider,
       transbank_pos_enabled, workshop_enabled, reservations_enabled, gamification_enabled,
       support_access_enabled, settings
FROM companies WHERE id = ?)sql");
  s.bind_all(auth_.company_id);
  if (!s.step()) throw text_error(404, texts::kNotFound);
  // Defaults go in first, then the stored settings key by key, and the core columns last. A stored
  // key that shares a column's name, such as "name", is therefore overwritten by the column.
  json company = company_setting_defaults();
  // Parsing without exceptions turns bad text into a discarded value. A non-object is ignored, and
  // the defaults stand.
  const json stored = json::parse(s.text_at(12), nullptr, false);
  if (stored.is_object()) {
    for (const auto& [key, value] : stored.items()) company[key] = value;
  }
  const json core{
      {"id", s.int_at(0)},
      {"name", s.text_at(1)},
      {"display_name", opt(s.opt_text_at(2))},
      {"rut", s.text_at(3)},
      {"onboarding_completed_at", opt(s.opt_text_at(4))},
      {"email_brand_logo_url", opt(s.opt_text_at(5))},
      {"pos_provider", opt(s.opt_text_at(6))},
      {"transbank_pos_enabled", s.int_at(7) != 0},
      {"workshop_enabled", s.int_at(8) != 0},
      {"reservations_enabled", s.int_at(9) != 0},
      {"gamification_enabled", s.int_at(10) != 0},
      {"support_access_enabled", s.int_at(11) != 0},
  };
  for (const auto& [key, value] : core.items()) company[key] = value;
  return company;
}

json CompanyScope::branches() const {
  Stmt s = db_.prepare(R"sql(
SELECT id, name, sells_at_counter, is_pickup_location, ticket_printer_name, label_printer_name, cash_float_amount
FROM branches WHERE company_id = ? ORDER BY id)sql");
  s.bind_all(auth_.company_id);
  json list = json::array();
  while (s.step()) {
    list.push_back(json{
        {"id", s.int_at(0)},
        {"name", s.text_at(1)},
        {"sells_at_counter", s.int_at(2) != 0},
        {"is_pickup_location", s.int_at(3) != 0},
        {"ticket_printer_name", opt(s.opt_text_at(4))},
        {"label_printer_name", opt(s.opt_text_at(5))},
        {"cash_float_amount", s.int_at(6)},
    });
  }
  return list;
}

json CompanyScope::impersonation() const {
  // Without a support session, the answer is null and no query is made.
  if (!auth_.support_access_id) return nullptr;
  Stmt s = db_.prepare(R"sql(
SELECT COALESCE(NULLIF(TRIM(c.display_name), ''), c.name), admin.full_name, a.reason, a.started_at
FROM support_accesses a
JOIN companies c ON c.id = a.target_company_id
JOIN users admin ON admin.id = a.platform_admin_user_id
WHERE a.id = ?)sql");
  s.bind_all(*auth_.support_access_id);
  if (!s.step()) return nullptr;
  return json{{"target_company_name", s.text_at(0)},
              {"actor_name", s.text_at(1)},
              {"reason", opt(s.opt_text_at(2))},
              {"started_at", s.text_at(3)}};
}

void CompanyScope::require_branch(std::int64_t branch_id) const {
  // A branch of another company gives the same 404 as one that does not exist.
  if (!db_.scalar("SELECT 1 FROM branches WHERE id = ? AND company_id = ?", branch_id, auth_.company_id)) {
    throw text_error(404, "La sucursal no existe.");
  }
}

void CompanyScope::require_branch_for_caller(std::int64_t branch_id) const {
  require_branch(branch_id);
  // Owners pass once the branch is known to be their company's.
  if (auth_.role == "owner") return;
  const auto own = db_.scalar("SELECT default_branch_id FROM users WHERE id = ? AND company_id = ?", auth_.user_id,
                              auth_.company_id);
  // An empty result is taken as no branch assigned, which answers 403 before the comparison.
  if (!own) {
    throw text_error(403, "No tienes una sucursal asignada. Pídele a un administrador que te asigne una.");
  }
  if (*own != branch_id) {
    throw text_error(403,
                     "Solo puedes trabajar en tu sucursal. Si necesitas otra, pídele a un administrador que te cambie "
                     "de sucursal.");
  }
}

json CompanyScope::branch_sellers(std::int64_t branch_id) const {
  Stmt s =
      db_.prepare(fmt::format("SELECT id, full_name, role{}\nORDER BY full_name COLLATE NOCASE, id", kBranchSellers));
  s.bind_all(auth_.company_id, branch_id);
  json list = json::array();
  while (s.step()) list.push_back(json{{"id", s.int_at(0)}, {"full_name", s.text_at(1)}, {"role", s.text_at(2)}});
  return list;
}

bool CompanyScope::is_branch_seller(std::int64_t user_id, std::int64_t branch_id) const {
  // ?3 adds the user id, so the check accepts exactly the people the list would show.
  return db_.scalar(fmt::format("SELECT 1{} AND id = ?3", kBranchSellers), auth_.company_id, branch_id, user_id)
      .has_value();
}

}  // namespace quelmora::service
