#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "auth/password_work.hpp"
#include "http/config.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// Failed sign-ins are counted per address, whether or not it has an account, so that the
// answers never tell which addresses exist. After `sign_in_failure_limit` failures in a row the
// address waits `sign_in_lockout` from the last one (429).
void check_sign_in_allowed(Db& db, const Config& config, std::string_view email);
void record_sign_in_failure(Db& db, const Config& config, std::string_view email);
void clear_sign_in_failures(Db& db, std::string_view email);

// One lock per address, held while an attempt on it runs. Entries live only while somebody
// holds or waits for them.
class AccountLocks {
 public:
  class Held {
   public:
    Held(AccountLocks& owner, std::string key, std::shared_ptr<std::mutex> mutex);
    Held(Held&& other) noexcept;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Held& operator=(Held&&) = delete;
    ~Held();

   private:
    AccountLocks* owner_;
    std::string key_;
    std::shared_ptr<std::mutex> mutex_;
  };

  // Waits until no other attempt on `key` runs. An attempt always ends: it waits at most the
  // password gate's time and one verification.
  Held lock(const std::string& key);

 private:
  void release(const std::string& key, std::shared_ptr<std::mutex>& mutex);

  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<std::mutex>, std::less<>> locks_;
};

// What every password attempt shares in the process.
struct PasswordGuards {
  explicit PasswordGuards(const Config& config)
      : work(config.password_work_slots, config.password_work_wait) {}
  PasswordWork work;
  AccountLocks accounts;
};

// A password attempt on the address `email` as one step: the lockout check, the test (run in a
// slot of the password gate) and the record of its outcome, while no other attempt on the same
// address runs. Parallel guesses therefore wait for each other and never pass the failure limit.
// Throws the lockout's 429 before testing anything; answers whether `test` passed.
bool attempt_password(Db& db, const Config& config, PasswordGuards& guards, std::string_view email,
                      const std::function<bool()>& test);

// The address as attempts are counted and locked: trimmed, lower case.
std::string attempt_key(std::string_view email);

}  // namespace quelmora::service
