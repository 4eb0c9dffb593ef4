/*
 * Checks and stores PINs, with a failure count per user kept in pin_failures. check_pin takes each
 * user's account lock in sorted order and refuses with 429 while any of them is resting. It then
 * verifies the hashes inside one password-work slot, and in its own transaction either clears the
 * matched user's failures or counts one failure for every user. store_pin hashes inside a slot and
 * resets the failures in the same transaction as the new hash.
 */
#include "auth/pin.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "common/clock.hpp"
#include "store/secrets.hpp"

namespace quelmora::service {

namespace {

constexpr const char* kLocked = "Demasiados intentos con el PIN. Espera 15 minutos o usa otro método.";

// Attempts on one user's PIN wait for each other, so parallel guesses cannot pass the limit.
std::string lock_key(std::int64_t user_id) { return "pin:" + std::to_string(user_id); }

// A PIN rests when its run of failures has reached the limit and the last failure falls inside the
// lockout window. The times are compared as ISO text. For example, with a limit of 5 and a
// 15-minute lockout, 5 failures with the last one 3 minutes ago means it is resting.
bool is_resting(Db& db, const Config& config, std::int64_t user_id) {
  Stmt s = db.prepare("SELECT failures, last_failed_at FROM pin_failures WHERE user_id = ?");
  s.bind_all(user_id);
  if (!s.step()) return false;
  const std::string window_start = iso_utc(std::chrono::system_clock::now() - config.pin_lockout);
  return s.int_at(0) >= config.pin_failure_limit && s.text_at(1) > window_start;
}

void record_failure(Db& db, const Config& config, std::int64_t user_id) {
  const auto now = std::chrono::system_clock::now();
  // A run of failures older than the resting time starts over.
  db.run(R"sql(
INSERT INTO pin_failures (user_id, failures, last_failed_at) VALUES (?1, 1, ?2)
ON CONFLICT (user_id) DO UPDATE SET
  failures = CASE WHEN last_failed_at > ?3 THEN failures + 1 ELSE 1 END,
  last_failed_at = ?2)sql",
         user_id, iso_utc(now), iso_utc(now - config.pin_lockout));
}

// An unknown or inactive user gives nullopt, and so does a user whose pin_hash is empty, so
// neither can match.
std::optional<std::string> pin_hash_of(Db& db, std::int64_t user_id) {
  Stmt s = db.prepare("SELECT pin_hash FROM users WHERE id = ? AND is_active = 1");
  s.bind_all(user_id);
  if (!s.step()) return std::nullopt;
  return s.opt_text_at(0);
}

}  // namespace

bool is_valid_pin(std::string_view pin) {
  return pin.size() >= 4 && pin.size() <= 8 &&
         std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void store_pin(Db& db, PasswordGuards& guards, std::int64_t user_id, std::string_view pin) {
  std::string hash;
  {
    const PasswordWork::Slot slot = guards.work.enter();
    hash = hash_secret(pin);
  }
  Transaction tx(db);
  db.run("UPDATE users SET pin_hash = ? WHERE id = ?", hash, user_id);
  db.run("DELETE FROM pin_failures WHERE user_id = ?", user_id);
  tx.commit();
}

ApiError pin_locked_error() {
  return coded_error(429, kLocked, "pin_locked", "pin_locked").with_header("Retry-After", "900");
}

std::int64_t check_pin(Db& db, const Config& config, PasswordGuards& guards, const std::vector<std::int64_t>& user_ids,
                       std::string_view pin) {
  // A failure recorded inside the caller's transaction would be undone if that transaction rolled
  // back, so the check refuses to run there.
  if (db.in_transaction()) throw std::logic_error("check_pin inside a transaction would lose its failures");
  std::vector<std::int64_t> ids = user_ids;
  // Always taken in the same order, so two checks over the same owners never wait on each other.
  std::sort(ids.begin(), ids.end());
  // Duplicates are dropped, so each user's lock is taken once and a wrong PIN counts one failure
  // per user.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::vector<AccountLocks::Held> held;
  held.reserve(ids.size());
  for (const auto id : ids) held.push_back(guards.accounts.lock(lock_key(id)));

  for (const auto id : ids) {
    if (is_resting(db, config, id)) throw pin_locked_error();
  }
  std::int64_t matched = 0;
  {
    const PasswordWork::Slot slot = guards.work.enter();
    for (const auto id : ids) {
      const auto hash = pin_hash_of(db, id);
      // Stops at the first user, in ascending id, whose hash verifies.
      if (hash && verify_secret(*hash, pin)) {
        matched = id;
        break;
      }
    }
  }
  Transaction tx(db);
  if (matched != 0) {
    db.run("DELETE FROM pin_failures WHERE user_id = ?", matched);
  } else {
    for (const auto id : ids) record_failure(db, config, id);
  }
  tx.commit();
  return matched;
}

}  // namespace quelmora::service
