#include "auth/sign_in_guard.hpp"

#include "common/clock.hpp"
#include "http/contract.hpp"

namespace quelmora::service {

void check_sign_in_allowed(Db& db, const Config& config, std::string_view email) {
  Stmt s = db.prepare("SELECT failures, last_failed_at FROM sign_in_failures WHERE email = ?");
  s.bind_all(email);
  if (!s.step()) return;
  const std::string window_start = iso_utc(std::chrono::system_clock::now() - config.sign_in_lockout);
  if (s.int_at(0) >= config.sign_in_failure_limit && s.text_at(1) > window_start) {
    throw text_error(429,
                     "Demasiados intentos fallidos con este correo. Espera unos minutos o restablece tu contraseña "
                     "desde «¿Olvidaste tu contraseña?».");
  }
}

void record_sign_in_failure(Db& db, const Config& config, std::string_view email) {
  const auto now = std::chrono::system_clock::now();
  const std::string window_start = iso_utc(now - config.sign_in_lockout);
  // A run of failures older than the lockout window starts over.
  db.run(R"sql(
INSERT INTO sign_in_failures (email, failures, last_failed_at) VALUES (?1, 1, ?2)
ON CONFLICT (email) DO UPDATE SET
  failures = CASE WHEN last_failed_at > ?3 THEN failures + 1 ELSE 1 END,
  last_failed_at = ?2)sql",
         email, iso_utc(now), window_start);
  // Addresses nobody tried for a day are forgotten, so guessed addresses do not pile up.
  db.run("DELETE FROM sign_in_failures WHERE last_failed_at < ?", iso_utc(now - std::chrono::hours(24)));
}

void clear_sign_in_failures(Db& db, std::string_view email) {
  db.run("DELETE FROM sign_in_failures WHERE email = ?", email);
}

}  // namespace quelmora::service
