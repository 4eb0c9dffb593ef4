/*
 * A gtest fixture whose members initialise in declaration order: the service with test hooks on,
 * then two sessions, a database handle and three branch ids read by name, before SetUp freezes the
 * service clock. Helpers wrap the HTTP calls a test needs: connect each provider, assign its
 * simulated terminal to a branch, start and query charges, and steer the terminals. A provider
 * must be connected before its terminal can be assigned, and assigned before charges are started
 * in that branch. Helpers that take a token use the owner's session when it is empty.
 */
#pragma once

// The card-terminal tests' shop: the real service on the demo database with its test hooks (to
// steer the simulated terminals), the owner and the cashier signed in, and the service's clock
// stopped, so a test moves time on by hand instead of waiting for it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/rut.hpp"
#include "store/db.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {

// The credentials and commerce code the connect helpers post, held as constants so that every test
// sends the same values.
inline constexpr const char* kTuuKey = "tuu-live-4f9a8b7c6d5e4f3a2b1c";
inline constexpr const char* kTransbankKey = "tbk-client-0a1b2c3d4e5f6a7b8c9d";
inline constexpr const char* kCommerceCode = "597012345678";

// Wraps a Config adjustment in otherwise default ServiceOptions.
inline ServiceOptions adjusted(std::function<void(Config&)> adjust) {
  ServiceOptions options;
  options.adjust = std::move(adjust);
  return options;
}

class Terminals : public ::testing::Test {
 protected:
  // Must be the first member: the sessions, the database handle and the branch ids all call svc_
  // while they initialise.
  RunningService svc_{adjusted([](Config& c) { c.test_hooks = true; })};
  std::string owner_ = svc_.login("duena@tienda-demo.cl");
  std::string cashier_ = svc_.login("caja@tienda-demo.cl");  // works in Casa Matriz
  std::unique_ptr<Db> db_ = svc_.open_db();
  // The demo database must hold each named branch, because the result is dereferenced without a
  // check.
  std::int64_t matriz_ = *db_->scalar("SELECT id FROM branches WHERE name = 'Casa Matriz'");
  std::int64_t centro_ = *db_->scalar("SELECT id FROM branches WHERE name = 'Sucursal Centro'");
  std::int64_t bodega_ = *db_->scalar("SELECT id FROM branches WHERE name = 'Bodega'");
  // Counter behind the client keys in started(): the first call uses attempt-1, the next
  // attempt-2.
  int keys_ = 0;

  // Freezing at the real current time keeps timestamps realistic, but they move only through
  // advance().
  void SetUp() override { clock().freeze(std::chrono::system_clock::now()); }

  // The clock lives in the running service's shared state, so freezing and advancing it here also
  // changes what the request handlers see.
  ServiceClock& clock() { return svc_.service().state().clock; }
  void advance(std::int64_t ms) { clock().advance(std::chrono::milliseconds(ms)); }

  // A failed ASSERT leaves only this helper, and the calling test goes on running.
  void connect_tuu() {
    const auto a = svc_.post("/api/tuu/connect", json{{"api_key", kTuuKey}}, owner_);
    ASSERT_EQ(a.status, 200) << a.body.dump();
  }
  void connect_transbank() {
    // base_url is sent as JSON null.
    const auto a = svc_.post("/api/transbank-c2c/connect",
                             json{{"api_key", kTransbankKey}, {"commerce_code", kCommerceCode}, {"base_url", nullptr}},
                             owner_);
    ASSERT_EQ(a.status, 200) << a.body.dump();
  }
  // The owner's authorisation, opened as her browser would: without her session.
  void connect_mercado_pago(const std::string& token = "") {
    const auto start = svc_.post("/api/mercado-pago-point/oauth/start", json::object(), token.empty() ? owner_ : token);
    ASSERT_EQ(start.status, 200) << start.body.dump();
    const std::string url = start.body["authorization_url"];
    // Fetches the path from /api/ onward with the bare client and no session header. A URL without
    // /api/ makes substr throw std::out_of_range.
    const auto page = svc_.client().Get(url.substr(url.find("/api/")));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200) << page->body;
  }
  // Each provider has its own endpoint and fixed simulated device; any name other than tuu and
  // mercado-pago-point goes to the Transbank assign call.
  void assign(const std::string& provider, std::int64_t branch) {
    RunningService::Answer a;
    if (provider == "tuu") {
      a = svc_.post("/api/tuu/devices/select", json{{"serial_number", "TUU-SIM-000101"}, {"branch_id", branch}}, owner_);
    } else if (provider == "mercado-pago-point") {
      a = svc_.post("/api/mercado-pago-point/terminals/select",
                    json{{"terminal_id", "POINT-SMART-0001"}, {"branch_id", branch}}, owner_);
    } else {
      a = svc_.post("/api/transbank-c2c/terminals/assign", json{{"terminal_id", "PAX-77120"}, {"branch_id", branch}},
                    owner_);
    }
    ASSERT_EQ(a.status, 200) << a.body.dump();
  }
  // Every provider connected, with a terminal in Casa Matriz.
  void connect_all_in_matriz() {
    connect_tuu();
    connect_transbank();
    connect_mercado_pago();
    // All three connects finish before any terminal is assigned.
    for (const char* p : {"tuu", "mercado-pago-point", "transbank-c2c"}) assign(p, matriz_);
  }

  // A branch of 0 means matriz_. For example, start("tuu", 5000, "k") posts 5000 to
  // /api/tuu/payments for Casa Matriz with the owner's session.
  RunningService::Answer start(const std::string& provider, std::int64_t amount, const std::string& client_key,
                               const std::string& token = "", std::int64_t branch = 0,
                               const std::string& ticket = "1234") {
    return svc_.post("/api/" + provider + "/payments",
                     json{{"amount_clp", amount},
                          {"ticket_number", ticket},
                          {"branch_id", branch ? branch : matriz_},
                          {"client_key", client_key}},
                     token.empty() ? owner_ : token);
  }
  // Mercado Pago Point names a charge by order_id; the other providers use request_key.
  static std::string id_field(const std::string& provider) {
    return provider == "mercado-pago-point" ? "order_id" : "request_key";
  }
  // The id of a charge just started.
  std::string started(const std::string& provider, std::int64_t amount = 5000, std::int64_t branch = 0,
                      const std::string& ticket = "1234") {
    // A fresh key on each call means no two charges in one test share a client key. A missing id
    // field yields an empty string.
    const auto a = start(provider, amount, "attempt-" + std::to_string(++keys_), "", branch, ticket);
    EXPECT_EQ(a.status, 200) << a.body.dump();
    return a.body.value(id_field(provider), std::string());
  }
  RunningService::Answer query(const std::string& provider, const std::string& id, const std::string& token = "",
                               const std::string& query_text = "") {
    // query_text is appended as is, so it must carry its own leading "?".
    return svc_.get("/api/" + provider + "/payments/" + id + query_text, token.empty() ? owner_ : token);
  }
  std::string status_now(const std::string& provider, const std::string& id) {
    const auto a = query(provider, id);
    EXPECT_EQ(a.status, 200) << a.body.dump();
    // A reply with no status shows as "(sin estado)" in the result, so a failed comparison shows
    // it as a distinct value.
    return a.body.value("status", std::string("(sin estado)"));
  }
  // Posted without a session token.
  RunningService::Answer steer(json body) { return svc_.post("/api/test-hooks/terminals", body); }

  // Another shop, with its own owner signed in.
  std::string other_company_owner() {
    // Registers without a token and expects 201; the new owner's access token is returned, or an
    // empty string if the reply lacks one.
    const auto other = svc_.post("/api/auth/register", json{{"company_name", "Otra Tienda"},
                                                            {"company_rut", format_rut(12345678)},
                                                            {"full_name", "Olga Tapia"},
                                                            {"email", "otra@tienda.cl"},
                                                            {"password", "Otra2026!"},
                                                            {"accepted_terms", true}});
    EXPECT_EQ(other.status, 201) << other.body.dump();
    return other.body.value("access_token", std::string());
  }
  // Yields -1 when the query returns no value, which keeps "no row" apart from a count of 0.
  std::int64_t count(const std::string& sql) { return db_->scalar(sql).value_or(-1); }
};

}  // namespace quelmora::service::testing
