// Sign-in, the signed-in context, and the 401 answers that tell a lost session from one the
// service ended.

#include <gtest/gtest.h>

#include <set>

#include "core/secrets.hpp"
#include "support.hpp"

namespace quelmora::service::testing {
namespace {

std::set<std::string> keys_of(const json& object) {
  std::set<std::string> keys;
  for (const auto& [k, v] : object.items()) keys.insert(k);
  return keys;
}

const std::set<std::string> kUserFields{"id",         "email",          "full_name",          "role",
                                        "default_branch_id", "is_platform_admin", "is_local_account",
                                        "avatar_url", "screen_lock_enabled", "screen_lock_timeout_minutes"};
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
                                           "gamification_enabled"};
const std::set<std::string> kBranchFields{"id", "name", "sells_at_counter", "ticket_printer_name",
                                          "label_printer_name"};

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
  EXPECT_EQ(keys_of(body["company"]), kCompanyFields);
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
