/*
 * Builds the line that shows who did something in a support session. support_access_of_sale reads
 * a sale's access id and hands it to support_access_record. That function joins the access to the
 * staff member and to the owner acted for. It returns null when there is no id or no joined row.
 */
#include "auth/support_record.hpp"

#include <fmt/format.h>

namespace quelmora::service {

json support_access_record(Db& db, std::optional<std::int64_t> support_access_id) {
  if (!support_access_id) return nullptr;
  Stmt s = db.prepare(R"sql(
SELECT staff.full_name, owner.full_name
FROM support_accesses a
JOIN users staff ON staff.id = a.platform_admin_user_id
JOIN users owner ON owner.id = a.acting_user_id
WHERE a.id = ?)sql");
  s.bind_all(*support_access_id);
  if (!s.step()) return nullptr;
  const std::string staff = s.text_at(0);
  const std::string owner = s.text_at(1);
  return json{{"support_access_id", *support_access_id},
              {"staff_name", staff},
              {"on_behalf_of_name", owner},
              {"description", fmt::format("Por soporte de Quelmora ({}) en nombre de {}", staff, owner)}};
}

json support_access_of_sale(Db& db, std::int64_t sale_id) {
  return support_access_record(db, db.scalar("SELECT support_access_id FROM sales WHERE id = ?", sale_id));
}

}  // namespace quelmora::service
