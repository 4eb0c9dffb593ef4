#include "store/idempotency.hpp"

#include "common/clock.hpp"
#include "store/secrets.hpp"

namespace quelmora::service {

std::string idempotency_key_of(const json& body) {
  auto it = body.find("idempotency_key");
  if (it == body.end() || !it->is_string() || it->get_ref<const std::string&>().empty() ||
      it->get_ref<const std::string&>().find_first_not_of(' ') == std::string::npos) {
    throw field_errors({{json::array({"body", "idempotency_key"}), "Falta la clave de la operación."}});
  }
  const auto& key = it->get_ref<const std::string&>();
  if (key.size() > 200) {
    throw field_errors({{json::array({"body", "idempotency_key"}), "La clave de la operación es demasiado larga."}});
  }
  return key;
}

StoredAnswer once_per_key(Db& db, std::int64_t company_id, std::string_view key, const json& request,
                          const std::function<StoredAnswer()>& operation) {
  // Object keys dump in sorted order, so equal bodies hash equally whatever their key order.
  const std::string request_hash = sha256_hex(request.dump(-1, ' ', false, json::error_handler_t::replace));
  // The write lock is taken before the lookup: a second request with the same key waits here
  // and then finds the first one's answer.
  Transaction tx(db);
  Stmt seen = db.prepare(
      "SELECT request_hash, status_code, response_body FROM idempotency_keys WHERE company_id = ? AND key = ?");
  seen.bind_all(company_id, key);
  if (seen.step()) {
    if (seen.text_at(0) != request_hash) {
      throw coded_error(409, "Esta operación ya se registró con otros datos. Revisa y vuelve a intentarlo.",
                        "idempotency_key_reused", "idempotency_key_reused");
    }
    StoredAnswer answer{static_cast<int>(seen.int_at(1)), json::parse(seen.text_at(2)), true};
    return answer;
  }
  StoredAnswer answer = operation();
  if (answer.status >= 200 && answer.status < 300) {
    db.run(
        "INSERT INTO idempotency_keys (company_id, key, request_hash, status_code, response_body, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        company_id, key, request_hash, answer.status,
        answer.body.dump(-1, ' ', false, json::error_handler_t::replace), now_iso());
    tx.commit();
  }
  return answer;
}

}  // namespace quelmora::service
