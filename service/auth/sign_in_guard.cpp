/*
 * Guards password attempts on one address: a failure counter in sign_in_failures decides lockouts,
 * and a map of per-address mutexes keeps attempts on the same address from overlapping.
 * attempt_password normalises the address with attempt_key, takes that address's AccountLocks
 * entry, checks the lockout, runs the test inside a PasswordWork slot and then clears or bumps the
 * counter, all while the lock is held. The Held handle unlocks when destroyed and drops the map
 * entry once nobody else holds or waits for it.
 */
#include "auth/sign_in_guard.hpp"

#include <cctype>

#include "common/clock.hpp"
#include "http/contract.hpp"

namespace quelmora::service {

void check_sign_in_allowed(Db& db, const Config& config, std::string_view email) {
  Stmt s = db.prepare("SELECT failures, last_failed_at FROM sign_in_failures WHERE email = ?");
  s.bind_all(email);
  if (!s.step()) return;
  // Timestamps are compared as ISO strings. The address stays locked while its last failure is
  // later than now minus the lockout. With a limit of 5, the fifth failure (count 5 ≥ 5) blocks
  // the sixth attempt until that much time has passed since it.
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

AccountLocks::Held::Held(AccountLocks& owner, std::string key, std::shared_ptr<std::mutex> mutex)
    : owner_(&owner), key_(std::move(key)), mutex_(std::move(mutex)) {}

AccountLocks::Held::Held(Held&& other) noexcept
    : owner_(other.owner_), key_(std::move(other.key_)), mutex_(std::move(other.mutex_)) {
  // Clearing the source's owner stops the moved-from handle from releasing the lock a second time
  // in its destructor.
  other.owner_ = nullptr;
}

AccountLocks::Held::~Held() {
  if (owner_) owner_->release(key_, mutex_);
}

AccountLocks::Held AccountLocks::lock(const std::string& key) {
  std::shared_ptr<std::mutex> entry;
  {
    std::lock_guard guard(mutex_);
    auto& slot = locks_[key];
    // A key seen for the first time gets a fresh mutex. Later callers share the same one through
    // the shared_ptr.
    if (!slot) slot = std::make_shared<std::mutex>();
    entry = slot;
  }
  // The map mutex is already released before waiting here, so a long attempt on one address never
  // blocks locking a different one.
  entry->lock();
  return Held(*this, key, std::move(entry));
}

void AccountLocks::release(const std::string& key, std::shared_ptr<std::mutex>& mutex) {
  mutex->unlock();
  std::lock_guard guard(mutex_);
  const auto it = locks_.find(key);
  // Only the map and this holder still know it: nobody waits, so the entry goes.
  if (it != locks_.end() && it->second == mutex && mutex.use_count() == 2) locks_.erase(it);
  mutex.reset();
}

std::string attempt_key(std::string_view email) {
  while (!email.empty() && std::isspace(static_cast<unsigned char>(email.front()))) email.remove_prefix(1);
  while (!email.empty() && std::isspace(static_cast<unsigned char>(email.back()))) email.remove_suffix(1);
  std::string key(email);
  for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

bool attempt_password(Db& db, const Config& config, PasswordGuards& guards, std::string_view email,
                      const std::function<bool()>& test) {
  const std::string key = attempt_key(email);
  // The lock is taken before the lockout check. Parallel attempts on one address each see the
  // failures recorded by the one before.
  const AccountLocks::Held held = guards.accounts.lock(key);
  check_sign_in_allowed(db, config, key);
  bool passed = false;
  {
    const PasswordWork::Slot slot = guards.work.enter();
    // If test throws, neither clearing nor recording runs. The slot and the lock are still given
    // back by their destructors.
    passed = test();
  }
  if (passed) {
    clear_sign_in_failures(db, key);
  } else {
    record_sign_in_failure(db, config, key);
  }
  return passed;
}

}  // namespace quelmora::service
