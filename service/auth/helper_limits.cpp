#include "auth/helper_limits.hpp"

#include "auth/sign_in_guard.hpp"
#include "common/clock.hpp"
#include "http/contract.hpp"
#include "store/secrets.hpp"

namespace quelmora::service {

namespace {

const char* name_of(SignInHelper helper) {
  switch (helper) {
    case SignInHelper::PasswordReset: return "password_reset";
    case SignInHelper::Recovery: return "recovery";
    case SignInHelper::PhoneApproval: return "phone_approval";
  }
  return "";
}

const char* address_refusal(SignInHelper helper) {
  if (helper == SignInHelper::PhoneApproval) {
    return "Ya pediste varios ingresos con este correo. Revisa las notificaciones de tu celular o espera unos minutos "
           "para pedir otro.";
  }
  return "Ya pediste varios links para este correo. Revisa tu bandeja de entrada y la carpeta de spam, o espera unos "
         "minutos para pedir otro.";
}

constexpr const char* kCallerRefusal = "Demasiadas solicitudes desde esta conexión. Espera unos minutos e intenta de nuevo.";

// Adds the request to its window (a new window when the last one is over) and answers the
// window's count. Addresses and IP addresses are kept only as hashes.
std::int64_t count_in_window(Db& db, const std::string& now, const std::string& window_start, const char* helper,
                             const char* scope, std::string_view subject) {
  Stmt s = db.prepare(R"sql(
INSERT INTO sign_in_helper_requests (helper, scope, subject_hash, window_started_at, requests)
VALUES (?1, ?2, ?3, ?4, 1)
ON CONFLICT (helper, scope, subject_hash) DO UPDATE SET
  requests = CASE WHEN window_started_at > ?5 THEN requests + 1 ELSE 1 END,
  window_started_at = CASE WHEN window_started_at > ?5 THEN window_started_at ELSE ?4 END
RETURNING requests)sql");
  s.bind_all(helper, scope, sha256_hex(subject), now, window_start);
  const std::int64_t requests = s.step() ? s.int_at(0) : 1;
  while (s.step()) {
  }
  return requests;
}

}  // namespace

void count_helper_request(Db& db, const Config& config, SignInHelper helper, std::string_view address,
                          std::string_view caller_ip) {
  const auto now = std::chrono::system_clock::now();
  const std::string now_text = iso_utc(now);
  const std::string window_start = iso_utc(now - config.helper_request_window);
  const std::string retry_after = std::to_string(config.helper_request_window.count());
  const char* refusal = nullptr;
  {
    Transaction tx(db);
    // A caller over its limit is refused before its request counts against the address.
    if (count_in_window(db, now_text, window_start, name_of(helper), "caller", caller_ip) >
        config.helper_requests_per_caller) {
      refusal = kCallerRefusal;
    } else if (count_in_window(db, now_text, window_start, name_of(helper), "address", attempt_key(address)) >
               config.helper_requests_per_address) {
      refusal = address_refusal(helper);
    }
    // Windows over for a day are forgotten, so guessed addresses do not pile up.
    db.run("DELETE FROM sign_in_helper_requests WHERE window_started_at < ?",
           iso_utc(now - std::chrono::hours(24)));
    tx.commit();
  }
  if (refusal) throw text_error(429, refusal).with_header("Retry-After", retry_after);
}

}  // namespace quelmora::service
