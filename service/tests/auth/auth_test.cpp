// Sign-in, the signed-in context, and the 401 answers that tell a lost session from one the
// service ended.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "store/secrets.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

std::set<std::string> keys_of(const json& object) {
  std::set<std::string> keys;
  for (const auto& [k, v] : object.items()) keys.insert(k);
  return keys;
}

const std::set<std::string> kUserFields{"id",
                                        "email",
                                        "full_name",
                                        "role",
                                        "default_branch_id",
                                        "is_platform_admin",
                                        "is_local_account",
                                        "avatar_url",
                                        "screen_lock_enabled",
                                        "screen_lock_timeout_minutes",
                                        "screen_lock_method",
                                        "screen_lock_has_backup_pin",
                                        "recovery_email",
                                        "recovery_email_verified",
                                        "require_mobile_login_approval"};
// The core of the company record; its settings come on top, each with its default.
const std::set<std::string> kCompanyFields{"id",
                                           "name",
                                           "display_name",
                                           "rut",
                                           "onboarding_completed_at",
                                           "email_brand_logo_url",
                                           "pos_provider",
                                           "transbank_pos_enabled",
                                           "workshop_enabled",
                                           "reservations_enabled",
                                           "gamification_enabled",
                                           "support_access_enabled",
                                           "dte_enabled",
                                           "factura_enabled",
                                           "dte_boleta_item_detail",
                                           "allow_skip_dte"};

bool includes(const std::set<std::string>& all, const std::set<std::string>& part) {
  return std::includes(all.begin(), all.end(), part.begin(), part.end());
}
const std::set<std::string> kBranchFields{"id", "name", "sells_at_counter", "is_pickup_location",
                                          "ticket_printer_name", "label_printer_name", "cash_float_amount"};

class Auth : public ::testing::Test {
 protected:
  json me(const std::string& token) { return json_of(svc_.client().Get("/api/auth/me", bearer(token))); }
  int me_status(const httplib::Headers& headers) {
    auto res = svc_.client().Get("/api/auth/me", headers);
    return res ? res->status : -1;
  }

  RunningService svc_;
};

TEST_F(Auth, DemoOwnerSignsInAndGetsUserAndCompany) {
  auto res = svc_.client().Post("/api/auth/login", R"({"email":"duena@tienda-demo.cl","password":"Demo2026!"})",
                                "application/json");
  const json body = json_of(res);
  ASSERT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(body["token_type"], "bearer");
  ASSERT_TRUE(body["access_token"].is_string());
  EXPECT_GE(body["access_token"].get<std::string>().size(), 43u);  // 256 bits in Base64
  EXPECT_EQ(keys_of(body["user"]), kUserFields);
  EXPECT_TRUE(includes(keys_of(body["company"]), kCompanyFields)) << body["company"];
  EXPECT_EQ(body["user"]["email"], "duena@tienda-demo.cl");
  EXPECT_EQ(body["user"]["full_name"], "Daniela Ortiz");
  EXPECT_EQ(body["user"]["role"], "owner");
  EXPECT_EQ(body["user"]["is_platform_admin"], false);
  EXPECT_EQ(body["company"]["name"], "Tienda Demo");
}

TEST_F(Auth, MeAnswersUserCompanyBranchesOfTheCaller) {
  const json body = me(svc_.login("caja@tienda-demo.cl"));
  EXPECT_EQ(keys_of(body), (std::set<std::string>{"user", "company", "branches", "impersonation"}));
  EXPECT_TRUE(body["impersonation"].is_null());
  EXPECT_EQ(body["user"]["role"], "cashier");
  ASSERT_EQ(body["branches"].size(), 3u);
  for (const auto& b : body["branches"]) EXPECT_EQ(keys_of(b), kBranchFields);
  EXPECT_EQ(body["branches"][0]["name"], "Casa Matriz");
  EXPECT_EQ(body["branches"][2]["name"], "Bodega");
  EXPECT_EQ(body["branches"][2]["sells_at_counter"], false);
  EXPECT_EQ(body["user"]["default_branch_id"], body["branches"][0]["id"]);
}

TEST_F(Auth, PlatformAdministratorSeesOnlyTheMakersCompany) {
  const json body = me(svc_.login("soporte@quelmora.cl"));
  EXPECT_EQ(body["user"]["is_platform_admin"], true);
  EXPECT_NE(body["company"]["name"], "Tienda Demo");
  for (const auto& b : body["branches"]) {
    EXPECT_NE(b["name"], "Casa Matriz");
    EXPECT_NE(b["name"], "Bodega");
  }
}

TEST_F(Auth, EmailIsMatchedWithoutRegardToCaseOrSurroundingBlanks) {
  EXPECT_FALSE(svc_.login("  DUENA@Tienda-Demo.CL ").empty());
}

TEST_F(Auth, WrongCredentialsAnswer401WithSpanishText) {
  struct Case {
    const char* email;
    const char* password;
  };
  for (const Case& c : {Case{"duena@tienda-demo.cl", "demo2026!"}, Case{"duena@tienda-demo.cl", "Demo2026! "},
                        Case{"nadie@tienda-demo.cl", "Demo2026!"}}) {
    SCOPED_TRACE(std::string(c.email) + " / " + c.password);
    auto res = svc_.client().Post("/api/auth/login", json{{"email", c.email}, {"password", c.password}}.dump(),
                                  "application/json");
    const json body = json_of(res);
    EXPECT_EQ(res->status, 401);
    EXPECT_EQ(body["detail"], "Correo o contraseña incorrectos.");
  }
}

TEST_F(Auth, MissingOrUnknownTokenAnswers401TextWithoutSessionCode) {
  const std::vector<httplib::Headers> cases{
      {},
      {{"Authorization", "Bearer not-a-real-token"}},
      {{"Authorization", "Bearer "}},
      {{"Authorization", "Basic ZHVlbmE6RGVtbzIwMjYh"}},
      {{"Authorization", "Bearer " + std::string(5000, 'x')}},
  };
  for (const auto& headers : cases) {
    SCOPED_TRACE(headers.empty() ? "no header" : headers.begin()->second.substr(0, 30));
    auto res = svc_.client().Get("/api/auth/me", headers);
    const json body = json_of(res);
    EXPECT_EQ(res->status, 401);
    ASSERT_TRUE(body["detail"].is_string()) << body;
    EXPECT_FALSE(body["detail"].get<std::string>().empty());
    EXPECT_EQ(res->get_header_value("WWW-Authenticate").rfind("Bearer", 0), 0u);
  }
}

TEST_F(Auth, LogoutRevokesOnlyThatToken) {
  const std::string first = svc_.login("duena@tienda-demo.cl");
  const std::string second = svc_.login("duena@tienda-demo.cl");
  ASSERT_NE(first, second);

  auto res = svc_.client().Post("/api/auth/logout", bearer(first), "{}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);

  auto after = svc_.client().Get("/api/auth/me", bearer(first));
  const json body = json_of(after);
  EXPECT_EQ(after->status, 401);
  ASSERT_TRUE(body["detail"].is_object()) << body;
  EXPECT_EQ(body["detail"]["error_code"], "session_revoked");
  EXPECT_EQ(body["detail"]["message"], "Tu sesión terminó. Vuelve a iniciar sesión.");
  EXPECT_TRUE(body["detail"]["reason"].is_string());

  // Logging out again with the dead token is refused the same way.
  EXPECT_EQ(svc_.client().Post("/api/auth/logout", bearer(first), "{}", "application/json")->status, 401);
  EXPECT_EQ(me_status(bearer(second)), 200);
}

TEST_F(Auth, ExpiredTokenAnswers401SessionExpired) {
  const std::string token = svc_.login("caja@tienda-demo.cl");
  EXPECT_EQ(me_status(bearer(token)), 200);
  svc_.open_db()->run("UPDATE auth_sessions SET expires_at = '2020-01-01T00:00:00Z' WHERE token_hash = ?",
                      sha256_hex(token));
  auto res = svc_.client().Get("/api/auth/me", bearer(token));
  const json body = json_of(res);
  EXPECT_EQ(res->status, 401);
  ASSERT_TRUE(body["detail"].is_object()) << body;
  EXPECT_EQ(body["detail"]["error_code"], "session_expired");
  EXPECT_EQ(body["detail"]["message"], "Tu sesión terminó. Vuelve a iniciar sesión.");
}

TEST_F(Auth, DeactivatedUserLosesTheSession) {
  const std::string token = svc_.login("caja@tienda-demo.cl");
  svc_.open_db()->exec("UPDATE users SET is_active = 0 WHERE email = 'caja@tienda-demo.cl'");
  const json body = json_of(svc_.client().Get("/api/auth/me", bearer(token)));
  EXPECT_EQ(body["detail"]["error_code"], "session_revoked");
  auto res = svc_.client().Post("/api/auth/login", R"({"email":"caja@tienda-demo.cl","password":"Demo2026!"})",
                                "application/json");
  EXPECT_EQ(res->status, 401);
}

TEST_F(Auth, TokensAreStoredOnlyAsHashesWithAnExpiry) {
  const std::string token = svc_.login("duena@tienda-demo.cl");
  auto db = svc_.open_db();
  Stmt s = db->prepare("SELECT token_hash, expires_at, created_at FROM auth_sessions");
  ASSERT_TRUE(s.step());
  EXPECT_EQ(s.text_at(0), sha256_hex(token));
  EXPECT_EQ(s.text_at(0).find(token), std::string::npos);
  EXPECT_GT(s.text_at(1), s.text_at(2));
  EXPECT_FALSE(s.step());
  // Password hashes are Argon2id, never the password.
  Stmt u = db->prepare("SELECT password_hash FROM users");
  while (u.step()) {
    EXPECT_EQ(u.text_at(0).rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(u.text_at(0).find("Demo2026!"), std::string::npos);
  }
}

}  // namespace
}  // namespace quelmora::service::testing

namespace quelmora::service::testing {
namespace {

TEST(CompanyRecord, SettingsAnswerTheirDefaultsUntilTheCompanyChangesThem) {
  RunningService svc;
  const std::string token = svc.login("duena@tienda-demo.cl");
  // The demo shop stores settings of its own (receipts, points); start from a company that has none.
  svc.open_db()->exec(R"(UPDATE companies SET settings = '{}' WHERE name = 'Tienda Demo')");
  json company = svc.get("/api/auth/me", token).body["company"];
  EXPECT_EQ(company["support_access_enabled"], true);
  EXPECT_EQ(company["dte_enabled"], false);
  EXPECT_EQ(company["dte_boleta_item_detail"], true);
  EXPECT_EQ(company["ticket_copies"], 2);
  EXPECT_EQ(company["seller_selection_mode"], "required");
  EXPECT_EQ(company["inventory_group_variants"], true);

  svc.open_db()->exec(
      R"(UPDATE companies SET settings = '{"ticket_copies":1,"dte_enabled":true}' WHERE name = 'Tienda Demo')");
  company = svc.get("/api/auth/me", token).body["company"];
  EXPECT_EQ(company["ticket_copies"], 1);
  EXPECT_EQ(company["dte_enabled"], true);
  EXPECT_EQ(company["dte_boleta_item_detail"], true);
  // A stored setting never hides a core field.
  svc.open_db()->exec(R"(UPDATE companies SET settings = '{"name":"Otra"}' WHERE name = 'Tienda Demo')");
  EXPECT_EQ(svc.get("/api/auth/me", token).body["company"]["name"], "Tienda Demo");
}

TEST(Renewal, NewTokenAtOnceAndTheOldOneOnlyForAShortWhile) {
  RunningService svc;
  const std::string old_token = svc.login("duena@tienda-demo.cl");
  const auto renewed = svc.post("/api/auth/renew", json::object(), old_token);
  ASSERT_EQ(renewed.status, 200) << renewed.body;
  const std::string new_token = renewed.body["access_token"];
  EXPECT_NE(new_token, old_token);
  EXPECT_EQ(svc.get("/api/auth/me", new_token).status, 200);
  // Requests already on their way with the old token still pass…
  EXPECT_EQ(svc.get("/api/auth/me", old_token).status, 200);
  // …but the old token cannot renew a second time behind the new one's back.
  EXPECT_EQ(svc.post("/api/auth/renew", json::object(), old_token).status, 409);
  EXPECT_EQ(svc.get("/api/auth/me", new_token).status, 200);

  svc.open_db()->run("UPDATE auth_sessions SET previous_valid_until = '2020-01-01T00:00:00Z' WHERE token_hash = ?",
                     sha256_hex(new_token));
  const auto late = svc.get("/api/auth/me", old_token);
  EXPECT_EQ(late.status, 401);
  EXPECT_EQ(late.body["detail"]["error_code"], "session_expired");
  EXPECT_EQ(svc.get("/api/auth/me", new_token).status, 200);

  // Signing out with the new token ends the session for both.
  EXPECT_EQ(svc.post("/api/auth/logout", json::object(), new_token).status, 200);
  EXPECT_EQ(svc.get("/api/auth/me", new_token).body["detail"]["error_code"], "session_revoked");
}

TEST(FailedSignIns, UnknownAndWrongAnswerAlikeAndRepeatedFailuresWait) {
  ServiceOptions options;
  options.adjust = [](Config& c) { c.sign_in_failure_limit = 3; };
  RunningService svc(options);
  const auto wrong = svc.post("/api/auth/login", {{"email", "duena@tienda-demo.cl"}, {"password", "nope"}});
  const auto unknown = svc.post("/api/auth/login", {{"email", "nadie@tienda-demo.cl"}, {"password", "nope"}});
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(unknown.status, wrong.status);
  EXPECT_EQ(unknown.body, wrong.body);

  for (const char* email : {"duena@tienda-demo.cl", "nadie@tienda-demo.cl"}) {
    SCOPED_TRACE(email);
    for (int i = 0; i < 2; ++i) svc.post("/api/auth/login", {{"email", email}, {"password", "nope"}});
    // The third failure in a row makes the address wait, even with the right password.
    const auto locked = svc.post("/api/auth/login", {{"email", email}, {"password", "Demo2026!"}});
    EXPECT_EQ(locked.status, 429) << locked.body;
    EXPECT_TRUE(locked.body["detail"].is_string());
  }
  // Other addresses are not affected.
  EXPECT_FALSE(svc.login("caja@tienda-demo.cl").empty());

  // Once the wait is over the right password works and the count starts over.
  svc.open_db()->exec("UPDATE sign_in_failures SET last_failed_at = '2020-01-01T00:00:00Z'");
  EXPECT_FALSE(svc.login("duena@tienda-demo.cl").empty());
  EXPECT_FALSE(svc.open_db()->scalar("SELECT 1 FROM sign_in_failures WHERE email = 'duena@tienda-demo.cl'"));
  EXPECT_EQ(svc.post("/api/auth/login", {{"email", "duena@tienda-demo.cl"}, {"password", "nope"}}).status, 401);
}

}  // namespace
}  // namespace quelmora::service::testing
