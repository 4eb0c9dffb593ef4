// Support sessions: only the maker's staff, only into companies that allow it, each entry on
// record; and the administrator operations refused to a shop's own users.

#include <gtest/gtest.h>

#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

class SupportSessions : public ::testing::Test {
 protected:
  // Logs in as the support staff account and picks the demo company out of the administrator's
  // company list by name. The ASSERT fails the fixture when no company matches, so every test may
  // read demo_ as an object with an "id".
  void SetUp() override {
    admin_ = svc_.login("soporte@quelmora.cl");
    for (const auto& c : svc_.get("/api/admin/companies", admin_).body) {
      if (c["name"] == "Tienda Demo") demo_ = c;
    }
    ASSERT_TRUE(demo_.is_object());
  }
  // Uses the company's numeric id from the listing. get<int>() throws if the listing ever sends
  // the id as something other than an integer.
  std::string demo_path() const { return "/api/admin/impersonate/" + std::to_string(demo_["id"].get<int>()); }
  // Reads element 0 with at(), which throws on an empty log. Each test that calls this has opened
  // exactly one support session beforehand, so element 0 is that session's record.
  json last_log_entry() { return svc_.get("/api/admin/impersonation/log", admin_).body.at(0); }

  // gtest builds a new fixture for each test, so each test gets its own RunningService.
  RunningService svc_;
  // Bearer token of the support staff login, used for every administrator call.
  std::string admin_;
  // The demo company as the administrator listing returns it, including its owner fields and its
  // support switch.
  json demo_;
};

// Both shop accounts try each administrator operation and must get 403 with the fixed message.
// Afterwards the support_accesses table must still be empty, so no refused call left a record
// behind.
TEST_F(SupportSessions, ShopUsersCannotCallAdministratorOperations) {
  struct Case {
    const char* method;
    std::string path;
  };
  // demo_path() runs here in the test body after SetUp, when demo_ has already been filled.
  const std::vector<Case> operations{{"GET", "/api/admin/companies"},
                                     {"POST", demo_path()},
                                     {"GET", "/api/admin/impersonation/log"}};
  // The owner is refused just like the cashier. Owning a company grants no platform operation.
  for (const char* who : {"caja@tienda-demo.cl", "duena@tienda-demo.cl"}) {
    const std::string token = svc_.login(who);
    for (const auto& op : operations) {
      SCOPED_TRACE(std::string(who) + " " + op.method + " " + op.path);
      // Only "GET" is matched. Any other method goes out as a POST with a reason, which would open
      // a session on the impersonate path if it were allowed.
      const auto answer = std::string(op.method) == "GET" ? svc_.get(op.path, token)
                                                           : svc_.post(op.path, {{"reason", "prueba"}}, token);
      EXPECT_EQ(answer.status, 403);
      EXPECT_EQ(answer.body["detail"], "Solo el equipo de soporte de Quelmora puede hacer esto.");
    }
  }
  // With no token at all the answer is 401. This keeps "not signed in" apart from the 403 for
  // "signed in without the role".
  EXPECT_EQ(svc_.get("/api/admin/companies").status, 401);
  // A count of zero proves that none of the six refused calls opened a support access.
  EXPECT_EQ(svc_.open_db()->scalar("SELECT COUNT(*) FROM support_accesses"), 0);

  // The company's own switches are the owner's, not the cashier's.
  const std::string cashier = svc_.login("caja@tienda-demo.cl");
  // The support switch belongs to the owner. The cashier's attempt to turn it off is refused.
  EXPECT_EQ(svc_.patch("/api/companies/me", {{"support_access_enabled", false}}, cashier).status, 403);
  // The cashier is also refused here even though the correct current password is supplied, so the
  // refusal comes from the role.
  EXPECT_EQ(svc_.post("/api/screen-lock/login-approval/enable", {{"current_password", "Demo2026!"}}, cashier).status,
            403);
  // Read back through the cashier's own profile, support access is still enabled after the refused
  // PATCH.
  EXPECT_EQ(svc_.get("/api/auth/me", cashier).body["company"]["support_access_enabled"], true);
}

// Covers the full session: entering with a reason, what the session sees of itself, what it may
// not do, and how stopping it revokes the token and closes its log entry.
TEST_F(SupportSessions, StaffEnterTheCompanyOnRecordAndLeave) {
  EXPECT_EQ(demo_["owner_email"], "duena@tienda-demo.cl");
  EXPECT_EQ(demo_["owner_name"], "Daniela Ortiz");
  EXPECT_EQ(demo_["support_access_enabled"], true);

  // The reason is padded with spaces, and the log entry below must hold it trimmed.
  const auto entered = svc_.post(demo_path(), {{"reason", "  Revisar boletas  "}}, admin_);
  ASSERT_EQ(entered.status, 200) << entered.body;
  const std::string support = entered.body["access_token"];
  // The session token acts as the company's owner and not as a platform administrator. Its
  // "impersonation" block names both the target company and the acting staff member.
  const json me = svc_.get("/api/auth/me", support).body;
  EXPECT_EQ(me["company"]["name"], "Tienda Demo");
  EXPECT_EQ(me["user"]["role"], "owner");
  EXPECT_EQ(me["user"]["is_platform_admin"], false);
  EXPECT_EQ(me["impersonation"]["target_company_name"], "Tienda Demo");
  EXPECT_EQ(me["impersonation"]["actor_name"], "Soporte Quelmora");
  EXPECT_EQ(me["branches"].size(), 3u);

  // While the session runs, its record is active and has no end time.
  json entry = last_log_entry();
  EXPECT_EQ(entry["target_company_name"], "Tienda Demo");
  EXPECT_EQ(entry["platform_admin_name"], "Soporte Quelmora");
  EXPECT_EQ(entry["reason"], "Revisar boletas");
  EXPECT_EQ(entry["active"], true);
  EXPECT_TRUE(entry["ended_at"].is_null());

  // Inside, staff are not administrators of the platform, nor the owner for personal matters.
  EXPECT_EQ(svc_.get("/api/admin/companies", support).status, 403);
  // A support session cannot start another impersonation. The empty body is not the cause: the
  // sign-out test enters with an empty body under the staff token.
  EXPECT_EQ(svc_.post(demo_path(), json::object(), support).status, 403);
  // Personal account matters, such as the recovery email and registering a fingerprint, stay
  // closed to the session even though it acts as the owner.
  EXPECT_EQ(svc_.post("/api/auth/recovery/set-email", {{"email", "x@correo.cl"}, {"current_password", "Demo2026!"}},
                      support)
                .status,
            403);
  EXPECT_EQ(svc_.post("/api/webauthn/register/options", json::object(), support).status, 403);

  // Stopping answers 204 with no body.
  const auto stopped = svc_.post("/api/admin/impersonation/stop", json::object(), support);
  EXPECT_EQ(stopped.status, 204);
  // The same token is now answered 401 with "session_revoked", so stopping revokes the token
  // itself.
  const auto after = svc_.get("/api/auth/me", support);
  EXPECT_EQ(after.status, 401);
  EXPECT_EQ(after.body["detail"]["error_code"], "session_revoked");
  // Reads the entry again: it is now inactive, and ended_at has become a timestamp string.
  entry = last_log_entry();
  EXPECT_EQ(entry["active"], false);
  EXPECT_TRUE(entry["ended_at"].is_string());
  // The staff member's own session was never touched; and there is nothing to stop there.
  EXPECT_EQ(svc_.get("/api/auth/me", admin_).body["user"]["email"], "soporte@quelmora.cl");
  // The staff token is not in a support session, so stop answers 409 (conflict) instead of 204.
  EXPECT_EQ(svc_.post("/api/admin/impersonation/stop", json::object(), admin_).status, 409);
}

// An ordinary logout of the support token also closes its record. Entering with an empty body
// stores the reason as null.
TEST_F(SupportSessions, SigningOutOfASupportSessionClosesItsRecord) {
  const std::string support = svc_.post(demo_path(), json::object(), admin_).body["access_token"];
  ASSERT_EQ(svc_.post("/api/auth/logout", json::object(), support).status, 200);
  EXPECT_EQ(last_log_entry()["active"], false);
  EXPECT_TRUE(last_log_entry()["reason"].is_null());
}

// Shows that turning the switch off ends a running session, refuses new ones without logging them,
// shows up in the administrator listing, and can be undone.
TEST_F(SupportSessions, RefusedWhereTheCompanyTurnedSupportOff) {
  // This session is opened while the switch is still on, so its ending below comes only from the
  // switch.
  const std::string running = svc_.post(demo_path(), json::object(), admin_).body["access_token"];
  ASSERT_EQ(svc_.get("/api/auth/me", running).status, 200);

  const std::string owner = svc_.login("duena@tienda-demo.cl");
  const auto changed = svc_.patch("/api/companies/me", {{"support_access_enabled", false}}, owner);
  ASSERT_EQ(changed.status, 200) << changed.body;
  EXPECT_EQ(changed.body["support_access_enabled"], false);

  // A support session already inside ends with the switch.
  const auto ended = svc_.get("/api/auth/me", running);
  // The running session is revoked on its next request, and its record is closed at the same time.
  EXPECT_EQ(ended.status, 401);
  EXPECT_EQ(ended.body["detail"]["error_code"], "session_revoked");
  EXPECT_EQ(last_log_entry()["active"], false);

  // The refusal carries its own error code, and the log still holds one entry, so a refused entry
  // writes no record.
  const auto refused = svc_.post(demo_path(), {{"reason", "ayuda"}}, admin_);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body["detail"]["error_code"], "support_access_disabled");
  EXPECT_EQ(svc_.get("/api/admin/impersonation/log", admin_).body.size(), 1u);
  for (const auto& c : svc_.get("/api/admin/companies", admin_).body) {
    if (c["name"] == "Tienda Demo") {
      EXPECT_EQ(c["support_access_enabled"], false);
    }
  }

  // Turned on again, staff may enter again.
  ASSERT_EQ(svc_.patch("/api/companies/me", {{"support_access_enabled", true}}, owner).status, 200);
  // Once the switch is back on, entering succeeds again.
  EXPECT_EQ(svc_.post(demo_path(), json::object(), admin_).status, 200);
  // An id with no company behind it is answered 404.
  EXPECT_EQ(svc_.post("/api/admin/impersonate/999999", json::object(), admin_).status, 404);
  // Renaming through this endpoint is answered 422, so the owner's PATCH does not accept every
  // company field.
  EXPECT_EQ(svc_.patch("/api/companies/me", {{"name", "Otra"}}, owner).status, 422);
}

// A plain TEST with its own service per case, because each case changes the staff user directly in
// the database.
TEST(SupportStaff, StaffWhoLoseTheirAccessLeaveEveryShopAtOnce) {
  struct Case {
    const char* name;
    const char* change;
    const char* reason;
  };
  // Two ways of losing access, each tied to the reason code that the revoked session must report.
  const std::vector<Case> cases{
      {"deactivated", "UPDATE users SET is_active = 0 WHERE email = 'soporte@quelmora.cl'", "support_staff_disabled"},
      {"no longer a platform administrator", "UPDATE users SET is_platform_admin = 0 WHERE email = 'soporte@quelmora.cl'",
       "support_role_removed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new service for each case, because the SQL change below is never undone.
    RunningService svc;
    const std::string admin = svc.login("soporte@quelmora.cl");
    const auto demo_id = svc.open_db()->scalar("SELECT id FROM companies WHERE name = 'Tienda Demo'");
    const auto entered = svc.post("/api/admin/impersonate/" + std::to_string(*demo_id), json::object(), admin);
    ASSERT_EQ(entered.status, 200) << entered.body;
    const std::string support = entered.body["access_token"];
    // The owner signs in before the change, so the last check can show that shop sessions survive
    // it.
    const std::string owner = svc.login("duena@tienda-demo.cl");
    ASSERT_EQ(svc.get("/api/auth/me", support).status, 200);

    // The change goes straight into the database, bypassing the API. The service must detect it on
    // the next request of the support token.
    svc.open_db()->exec(c.change);
    // Twice: the session is over for good, not refused once.
    for (int i = 0; i < 2; ++i) {
      const auto ended = svc.get("/api/auth/me", support);
      EXPECT_EQ(ended.status, 401);
      EXPECT_EQ(ended.body["detail"]["error_code"], "session_revoked");
      EXPECT_EQ(ended.body["detail"]["reason"], c.reason);
    }
    // A write endpoint refuses the token too, so the revocation is not limited to the profile
    // read.
    EXPECT_EQ(svc.post("/api/sales", json::object(), support).status, 401);
    auto db = svc.open_db();
    // Some support access now has ended_at set, so the record is closed as well as the token.
    EXPECT_TRUE(db->scalar("SELECT 1 FROM support_accesses WHERE ended_at IS NOT NULL"));
    // The shop's own people go on as before.
    EXPECT_EQ(svc.get("/api/auth/me", owner).status, 200);
  }
}

// A sale made through a support session carries a support_access block naming the log entry, the
// staff member and the owner. The sale keeps this block after the session ends, while the owner's
// own sales carry none.
TEST_F(SupportSessions, ASaleMadeInsideIsOnRecordAsSupportsOnBehalfOfTheOwner) {
  const std::string support = svc_.post(demo_path(), {{"reason", "Probar una venta"}}, admin_).body["access_token"];
  const std::string owner = svc_.login("duena@tienda-demo.cl");
  auto db = svc_.open_db();
  // The branch, product and stock come from direct SQL, so the test depends only on the sale
  // endpoint.
  const auto branch = *db->scalar("SELECT id FROM branches WHERE name = 'Casa Matriz'");
  // Price 1990 matches the cash payment in sale_body, so payment and total agree.
  db->run(
      "INSERT INTO products (company_id, name, sku, price, sale_mode, created_at, updated_at) "
      "VALUES (?, 'Producto de soporte', 'SOP-1', 1990, 'unit', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')",
      demo_["id"].get<std::int64_t>());
  const auto product = db->last_insert_id();
  // Ten units in stock at the branch, enough for the two one-unit sales below.
  db->run("INSERT INTO product_stock (product_id, branch_id, quantity) VALUES (?, ?, 10)", product, branch);
  // The owner opens a cash session at the branch before either sale is posted.
  ASSERT_EQ(svc_.post("/api/cash/sessions", {{"branch_id", branch}, {"opening_amount", 0}, {"notes", nullptr}}, owner)
                .status,
            201);
  // Builds a one-unit cash sale. Only the idempotency key differs between calls, so the two sales
  // are not taken as one repeated request.
  auto sale_body = [&](const std::string& key) {
    return json{{"items", json::array({json{{"item_type", "catalog"},
                                            {"product_id", product},
                                            {"quantity", 1},
                                            {"discount_value", 0},
                                            {"discount_type", "amount"}}})},
                {"payments", json::array({json{{"method", "cash"}, {"amount", 1990}}})},
                {"payment_method", "cash"},
                {"branch_id", branch},
                {"document_type", "boleta"},
                {"awaiting_payment", true},
                {"idempotency_key", key}};
  };

  const auto by_support = svc_.post("/api/sales", sale_body("soporte-1"), support);
  ASSERT_EQ(by_support.status, 201) << by_support.body;
  // Links the sale to the log entry's id, together with both names and the readable description
  // built from them.
  const json expected{{"support_access_id", last_log_entry()["id"]},
                      {"staff_name", "Soporte Quelmora"},
                      {"on_behalf_of_name", "Daniela Ortiz"},
                      {"description", "Por soporte de Quelmora (Soporte Quelmora) en nombre de Daniela Ortiz"}};
  EXPECT_EQ(by_support.body["support_access"], expected);
  const std::string id = std::to_string(by_support.body["id"].get<std::int64_t>());
  // The owner sees it so, after the support session too.
  ASSERT_EQ(svc_.post("/api/admin/impersonation/stop", json::object(), support).status, 204);
  EXPECT_EQ(svc_.get("/api/sales/" + id, owner).body["support_access"], expected);

  const auto by_owner = svc_.post("/api/sales", sale_body("duena-1"), owner);
  ASSERT_EQ(by_owner.status, 201) << by_owner.body;
  EXPECT_TRUE(by_owner.body["support_access"].is_null());

  const json entry = last_log_entry();
  EXPECT_EQ(entry["on_behalf_of_name"], "Daniela Ortiz");
  // Only the sale made inside is counted; the owner's own sale is not.
  EXPECT_EQ(entry["sales_created"], 1);
}

}  // namespace
}  // namespace quelmora::service::testing
