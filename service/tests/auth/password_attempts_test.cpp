// Password attempts under load: guesses sent in parallel at one account still stop at the failure
// limit, and password work (Argon2id) runs a few at a time, the rest waiting or asked to retry.

#include <gtest/gtest.h>

#include <latch>
#include <map>
#include <mutex>
#include <thread>

#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

constexpr const char* kOwner = "duena@tienda-demo.cl";
constexpr const char* kLockedOut =
    "Demasiados intentos fallidos con este correo. Espera unos minutos o restablece tu contraseña desde "
    "«¿Olvidaste tu contraseña?».";
constexpr const char* kBusy = "Hay muchos ingresos al mismo tiempo. Espera unos segundos e intenta de nuevo.";

// Sends `count` requests at once, each on its own connection, and answers how many got each
// status. The connections are opened one after another first (the listening socket's queue is
// short), so that what arrives together is the requests themselves.
std::map<int, int> in_parallel(const RunningService& svc, int count,
                               const std::function<httplib::Result(httplib::Client&, int)>& send) {
  std::vector<int> statuses(static_cast<std::size_t>(count), -1);
  std::vector<std::string> bodies(static_cast<std::size_t>(count));
  std::mutex connecting;
  std::latch all_connected(count);
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      auto cli = svc.client();
      cli.set_keep_alive(true);
      cli.set_read_timeout(60);
      {
        const std::lock_guard one_at_a_time(connecting);
        const auto warm = cli.Get("/api/health");
        EXPECT_TRUE(warm && warm->status == 200);
      }
      all_connected.arrive_and_wait();
      if (auto res = send(cli, i)) {
        statuses[static_cast<std::size_t>(i)] = res->status;
        bodies[static_cast<std::size_t>(i)] = res->body;
      }
    });
  }
  for (auto& t : threads) t.join();
  std::map<int, int> tally;
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    ++tally[statuses[i]];
    // Every refusal says in Spanish what to do.
    if (statuses[i] == 429) {
      const json body = json::parse(bodies[i], nullptr, false);
      EXPECT_TRUE(body["detail"] == kLockedOut || body["detail"] == kBusy) << bodies[i];
    }
  }
  return tally;
}

// The connections wait for their burst longer than the 3 s an idle connection is usually kept.
ServiceOptions patient(std::function<void(Config&)> more = nullptr) {
  ServiceOptions options;
  options.adjust = [more](Config& c) {
    c.keep_alive_timeout = std::chrono::seconds(60);
    if (more) more(c);
  };
  return options;
}

httplib::Result sign_in(httplib::Client& cli, const std::string& email, const std::string& password) {
  return cli.Post("/api/auth/login", json{{"email", email}, {"password", password}}.dump(), "application/json");
}

TEST(PasswordAttempts, ParallelWrongGuessesAtOneAccountStopAtTheLimit) {
  RunningService svc(patient());
  ASSERT_EQ(svc.config().sign_in_failure_limit, 10);
  const auto tally = in_parallel(svc, 16, [](httplib::Client& cli, int i) {
    // The address as people type it, in several ways: one account all the same.
    return sign_in(cli, i % 2 ? " DUENA@tienda-demo.cl" : kOwner, "adivinanza-" + std::to_string(i));
  });
  EXPECT_EQ(tally, (std::map<int, int>{{401, 10}, {429, 6}}));
  EXPECT_EQ(svc.open_db()->scalar("SELECT failures FROM sign_in_failures WHERE email = ?", kOwner), 10);

  // The right password now waits like any other.
  const auto locked = svc.post("/api/auth/login", {{"email", kOwner}, {"password", "Demo2026!"}});
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.body["detail"], kLockedOut);
  // Other accounts are not held up.
  EXPECT_FALSE(svc.login("caja@tienda-demo.cl").empty());
}

TEST(PasswordAttempts, ParallelWrongCurrentPasswordsStopAtTheLimitToo) {
  RunningService svc(patient([](Config& c) { c.sign_in_failure_limit = 3; }));
  const std::string token = svc.login(kOwner);
  auto password_hash = [&] {
    const auto db = svc.open_db();
    Stmt s = db->prepare("SELECT password_hash FROM users WHERE email = ?");
    s.bind_all(kOwner);
    return s.step() ? s.text_at(0) : std::string();
  };
  const std::string before = password_hash();
  const auto tally = in_parallel(svc, 10, [&](httplib::Client& cli, int i) {
    return cli.Post("/api/users/me/password", bearer(token),
                    json{{"current_password", "adivinanza-" + std::to_string(i)}, {"new_password", "Nueva-2026!"}}
                        .dump(),
                    "application/json");
  });
  EXPECT_EQ(tally, (std::map<int, int>{{400, 3}, {429, 7}}));
  EXPECT_EQ(svc.open_db()->scalar("SELECT failures FROM sign_in_failures WHERE email = ?", kOwner), 3);
  const auto right = svc.post("/api/users/me/password", {{"current_password", "Demo2026!"}, {"new_password", "Nueva-2026!"}},
                              token);
  EXPECT_EQ(right.status, 429);
  EXPECT_EQ(right.body["detail"], kLockedOut);
  EXPECT_EQ(password_hash(), before);
}

TEST(PasswordWork, ABurstOfSignInsRunsAFewAtATimeAndIsAnsweredOrAskedToWait) {
  RunningService svc(patient([](Config& c) {
    c.password_work_slots = 2;
    c.password_work_wait = std::chrono::milliseconds(50);
  }));
  const std::vector<std::string> accounts{kOwner, "caja@tienda-demo.cl", "soporte@quelmora.cl"};
  const auto tally = in_parallel(svc, 16, [&](httplib::Client& cli, int i) {
    return sign_in(cli, accounts[static_cast<std::size_t>(i) % accounts.size()], "Demo2026!");
  });
  int answered = 0;
  for (const auto& [status, count] : tally) {
    EXPECT_TRUE(status == 200 || status == 429) << status << " × " << count;
    answered += count;
  }
  EXPECT_EQ(answered, 16);
  EXPECT_GE(tally.count(200) ? tally.at(200) : 0, 1);
  EXPECT_LE(svc.service().state().passwords.work.most_at_once(), 2u);
  // A busy service counted nobody's password as wrong.
  EXPECT_EQ(svc.open_db()->scalar("SELECT COUNT(*) FROM sign_in_failures"), 0);
  EXPECT_FALSE(svc.login(kOwner).empty());
}

TEST(PasswordWork, WithEverySlotTakenPasswordOperationsAreAskedToRetry) {
  ServiceOptions options;
  options.adjust = [](Config& c) {
    c.password_work_slots = 2;
    c.password_work_wait = std::chrono::milliseconds(20);
  };
  RunningService svc(options);
  const std::string token = svc.login(kOwner);
  {
    PasswordWork& work = svc.service().state().passwords.work;
    const PasswordWork::Slot first = work.enter();
    const PasswordWork::Slot second = work.enter();
    const std::vector<std::pair<std::string, json>> operations{
        {"/api/auth/login", {{"email", kOwner}, {"password", "Demo2026!"}}},
        {"/api/users/me/password", {{"current_password", "Demo2026!"}, {"new_password", "Nueva-2026!"}}},
        {"/api/auth/recovery/set-email", {{"email", "daniela@correo.cl"}, {"current_password", "Demo2026!"}}},
        {"/api/auth/register",
         {{"company_name", "Ferretería Sur"},
          {"company_rut", "76.086.428-5"},
          {"full_name", "Ana Sur"},
          {"email", "ana@ferreteria-sur.cl"},
          {"password", "Clave-2026!"},
          {"accepted_terms", true}}},
    };
    for (const auto& [path, body] : operations) {
      SCOPED_TRACE(path);
      auto res = svc.client().Post(path, bearer(token), body.dump(), "application/json");
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, 429) << res->body;
      EXPECT_EQ(json_of(res)["detail"], kBusy);
      EXPECT_TRUE(res->has_header("Retry-After"));
    }
  }
  // Nothing was counted against the account nor changed, and with the slots free it all works.
  EXPECT_EQ(svc.open_db()->scalar("SELECT COUNT(*) FROM sign_in_failures"), 0);
  EXPECT_FALSE(svc.open_db()->scalar("SELECT 1 FROM users WHERE email = 'ana@ferreteria-sur.cl'"));
  EXPECT_FALSE(svc.login(kOwner).empty());
}

}  // namespace
}  // namespace quelmora::service::testing
