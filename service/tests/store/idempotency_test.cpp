// One operation per key: replays answer the first result, a different body under the same key
// is refused, and failures leave the key free.

#include <gtest/gtest.h>

#include <thread>

#include "http/json_body.hpp"
#include "store/idempotency.hpp"
#include "store/migrations.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

// A money-like operation for the test: records a movement once per key.
void add_tally_route(Router& router) {
  // Registers a test-only endpoint. Its handler reads the key with idempotency_key_of, then passes
  // once_per_key the company, key, whole body and a lambda. The lambda's insert and answer happen
  // at most once per company and key, and later matching calls get the stored status and body
  // back.
  router.post("/api/test/tally", Access::SignedIn, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    const std::string key = idempotency_key_of(body);
    Db& db = ctx.db();
    const std::int64_t company = ctx.auth().company_id;
    const StoredAnswer answer = once_per_key(db, company, key, body, [&] {
      db.run("INSERT INTO tally (company_id, amount) VALUES (?, ?)", company, body.value("amount", 0));
      // The count covers every company's rows, so the answer shows how many movements existed when
      // the operation first ran: 1 after the first key, 2 after a second key, and a replay keeps
      // showing the old number.
      return StoredAnswer{201, json{{"movements", db.scalar("SELECT COUNT(*) FROM tally").value_or(0)}}};
    });
    send_json(ctx.res, answer.status, answer.body);
  });
}

class IdempotencyOverHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table is made through a separate connection to the service's own database file before
    // any request, so the route finds it when the first post arrives.
    svc_.open_db()->exec("CREATE TABLE tally (company_id INTEGER NOT NULL, amount INTEGER NOT NULL)");
    token_ = svc_.login("caja@tienda-demo.cl");
  }
  httplib::Result post(const std::string& body) {
    return svc_.client().Post("/api/test/tally", bearer(token_), body, "application/json");
  }
  std::int64_t movements() { return svc_.open_db()->scalar("SELECT COUNT(*) FROM tally").value_or(-1); }

  // Demo seeding provides the account that login signs in with; the null adjust leaves settings as
  // they are, and add_tally_route puts the route in place before the service starts serving.
  RunningService svc_{ServiceOptions{SeedMode::Demo, nullptr, add_tally_route}};
  std::string token_;
};

TEST_F(IdempotencyOverHttp, RepeatWithSameBodyReplaysTheFirstAnswer) {
  auto first = post(R"({"idempotency_key":"k-1","amount":12990})");
  EXPECT_EQ(first->status, 201);
  EXPECT_EQ(json_of(first)["movements"], 1);
  // Same content, keys in another order: still the same request.
  for (const char* again : {R"({"idempotency_key":"k-1","amount":12990})", R"({"amount":12990,"idempotency_key":"k-1"})"}) {
    auto res = post(again);
    EXPECT_EQ(res->status, 201);
    EXPECT_EQ(res->body, first->body);
  }
  EXPECT_EQ(movements(), 1);

  auto other_key = post(R"({"idempotency_key":"k-2","amount":12990})");
  EXPECT_EQ(json_of(other_key)["movements"], 2);
  EXPECT_EQ(movements(), 2);
}

TEST_F(IdempotencyOverHttp, SimultaneousRepeatsRecordOnce) {
  // A client that retries while the first attempt is still running must not record twice.
  constexpr int kAttempts = 8;
  std::vector<std::thread> threads;
  std::vector<int> statuses(kAttempts, -1);
  std::vector<std::string> bodies(kAttempts);
  for (int i = 0; i < kAttempts; ++i) {
    // Each thread writes only its own slot, so no lock is needed; a missing answer leaves status
    // -1, which the check below then reports as a failure.
    threads.emplace_back([&, i] {
      auto res = post(R"({"idempotency_key":"same","amount":500})");
      if (!res) return;
      statuses[i] = res->status;
      bodies[i] = res->body;
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kAttempts; ++i) {
    EXPECT_EQ(statuses[i], 201) << bodies[i];
    EXPECT_EQ(bodies[i], bodies[0]);
  }
  EXPECT_EQ(movements(), 1);
}

TEST_F(IdempotencyOverHttp, SameKeyWithAnotherBodyAnswers409) {
  ASSERT_EQ(post(R"({"idempotency_key":"k-1","amount":12990})")->status, 201);
  auto res = post(R"({"idempotency_key":"k-1","amount":1})");
  const json body = json_of(res);
  EXPECT_EQ(res->status, 409);
  ASSERT_TRUE(body["detail"].is_object());
  EXPECT_EQ(body["detail"]["error_code"], "idempotency_key_reused");
  EXPECT_FALSE(body["detail"]["message"].get<std::string>().empty());
  EXPECT_EQ(movements(), 1);
}

TEST_F(IdempotencyOverHttp, MissingKeyIsAFieldError) {
  // An absent key, an empty string and a number all count as a missing key: 422 with a field error
  // at body.idempotency_key, and nothing recorded.
  for (const char* body : {R"({"amount":5})", R"({"idempotency_key":"","amount":5})", R"({"idempotency_key":7})"}) {
    SCOPED_TRACE(body);
    auto res = post(body);
    EXPECT_EQ(res->status, 422);
    EXPECT_EQ(json_of(res)["detail"][0]["loc"], json::array({"body", "idempotency_key"}));
  }
  EXPECT_EQ(movements(), 0);
}

class IdempotencyStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // These tests call once_per_key directly on a migrated database in a temporary folder;
    // companies 1 and 2 are inserted so keys can be recorded under each.
    db_ = Db::open((dir_.path() / "q.db").string());
    apply_migrations(*db_);
    db_->exec(
        "INSERT INTO companies (id, name, rut, created_at) VALUES (1, 'A', '1-9', 'x'), (2, 'B', '2-7', 'x');"
        "CREATE TABLE tally (company_id INTEGER, amount INTEGER)");
  }
  StoredAnswer record(std::int64_t company, const std::string& key, const json& body) {
    return once_per_key(*db_, company, key, body, [&] {
      db_->run("INSERT INTO tally VALUES (?, ?)", company, body.value("amount", 0));
      return StoredAnswer{200, json{{"ok", true}}};
    });
  }
  std::int64_t movements() { return db_->scalar("SELECT COUNT(*) FROM tally").value_or(-1); }

  TempDir dir_;
  std::unique_ptr<Db> db_;
};

TEST_F(IdempotencyStore, FailedOperationStoresNothingAndMayBeRetried) {
  const json body{{"idempotency_key", "k"}, {"amount", 5}};
  // A throw from the operation comes out as ApiError and takes the operation's own insert with it,
  // leaving the key unused.
  EXPECT_THROW(once_per_key(*db_, 1, "k", body,
                            [&]() -> StoredAnswer {
                              db_->run("INSERT INTO tally VALUES (1, 5)");
                              throw text_error(409, "La caja está cerrada.");
                            }),
               ApiError);
  EXPECT_EQ(movements(), 0);  // the half-done write went with the failure
  // A 422 answer is returned but not kept: its insert is gone, and the next call with the same key
  // runs the operation again instead of replaying.
  const StoredAnswer refused = once_per_key(*db_, 1, "k", body, [&] {
    db_->run("INSERT INTO tally VALUES (1, 5)");
    return StoredAnswer{422, json{{"detail", "no"}}};
  });
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(movements(), 0);

  const StoredAnswer ok = record(1, "k", body);
  EXPECT_FALSE(ok.replayed);
  EXPECT_EQ(movements(), 1);
  EXPECT_TRUE(record(1, "k", body).replayed);
  EXPECT_EQ(movements(), 1);
}

TEST_F(IdempotencyStore, KeysBelongToOneCompany) {
  const json body{{"idempotency_key", "shared"}, {"amount", 5}};
  EXPECT_FALSE(record(1, "shared", body).replayed);
  EXPECT_FALSE(record(2, "shared", body).replayed);
  EXPECT_EQ(movements(), 2);
  // The same key under two companies gives two rows in idempotency_keys and runs the operation
  // twice.
  EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM idempotency_keys"), 2);
}

}  // namespace
}  // namespace quelmora::service::testing
