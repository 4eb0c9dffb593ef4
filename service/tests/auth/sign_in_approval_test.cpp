// Sign-ins that wait for the user's phone: the pending request, its approval or denial from
// another session of the same user, its single collection, its expiry, and who may not approve.

#include <gtest/gtest.h>

#include "auth/auth.hpp"
#include "common/clock.hpp"
#include "store/secrets.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

// The seeded partner account, whose password sign-ins wait for phone approval; start() fails if
// they do not.
constexpr const char* kPartner = "socia@tienda-demo.cl";

class PhoneApproval : public ::testing::Test {
 protected:
  // A session of the user opened elsewhere earlier (their phone), as a first sign-in through
  // the recovery link would have left.
  std::string phone_session(const std::string& email) {
    auto db = svc_.open_db();
    const auto id = db->scalar("SELECT id FROM users WHERE email = ?", email);
    // Opened directly in the database, so it needs no approval of its own.
    return open_session(*db, *id, std::chrono::hours(1), SessionOrigin{"Chrome en Android", "10.0.0.7", std::nullopt})
        .access_token;
  }

  // Signs in with the password, optionally with a bearer token, and expects a pending answer
  // instead of a session. The returned body holds pending_token, unlock_url and expires_at.
  json start(const std::string& email = kPartner, const std::string& token = "") {
    const auto answer = svc_.post("/api/auth/login", {{"email", email}, {"password", "Demo2026!"}}, token);
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.body["requires_mobile_approval"], true) << answer.body;
    return answer.body;
  }

  // Polls by pending_token alone, with no session, as the waiting browser does.
  RunningService::Answer status(const json& pending) {
    return svc_.get("/api/auth/login-pending-status/" + pending["pending_token"].get<std::string>());
  }
  std::string phone_token(const json& pending) { return token_in_link(pending["unlock_url"]); }
  // Sends approve or deny for the phone token found in unlock_url, using the given session.
  RunningService::Answer decide(const json& pending, const std::string& session, const char* verb) {
    return svc_.post(std::string("/api/screen-lock/mobile/") + verb + "/" + phone_token(pending), json::object(),
                     session);
  }

  RunningService svc_;
};

TEST_F(PhoneApproval, PendingSignInIsApprovedFromThePhoneAndCollectedOnce) {
  const std::string phone = phone_session(kPartner);
  const json pending = start();
  // While the sign-in is pending, no session token is handed out.
  EXPECT_FALSE(pending.contains("access_token"));
  const std::string unlock_url = pending["unlock_url"];
  EXPECT_EQ(unlock_url.rfind(svc_.config().public_origin + "/desbloquear/", 0), 0u) << unlock_url;
  // The two tokens differ: whoever reads the QR code cannot collect the session.
  EXPECT_NE(phone_token(pending), pending["pending_token"]);
  // Compared as strings, which orders them by time when both use the same fixed-width UTC format.
  EXPECT_GT(pending["expires_at"].get<std::string>(), now_iso());

  // The approval is announced as a push message that carries the same link as unlock_url.
  const json push = svc_.last_message(kPartner);
  EXPECT_EQ(push["channel"], "push");
  EXPECT_EQ(push["link"], unlock_url);

  EXPECT_EQ(status(pending).body, json({{"status", "pending"}}));
  const auto info = svc_.get("/api/screen-lock/mobile/info/" + phone_token(pending), phone);
  ASSERT_EQ(info.status, 200) << info.body;
  EXPECT_EQ(info.body["purpose"], "login");
  EXPECT_EQ(info.body["status"], "pending");
  EXPECT_EQ(info.body["company_display_name"], "Tienda Demo");
  EXPECT_EQ(info.body["requester_full_name"], "Rocío Vera");
  EXPECT_EQ(info.body["expires_at"], pending["expires_at"]);

  // Approval by itself issues nothing to the phone; the session is handed out when the waiting
  // browser polls.
  ASSERT_EQ(decide(pending, phone, "approve").status, 200);
  const auto approved = status(pending);
  ASSERT_EQ(approved.body["status"], "approved") << approved.body;
  const std::string token = approved.body["access_token"];
  EXPECT_EQ(approved.body["user"]["email"], kPartner);
  EXPECT_EQ(approved.body["company"]["name"], "Tienda Demo");
  EXPECT_EQ(svc_.get("/api/auth/me", token).body["user"]["email"], kPartner);

  // Single use: later polls, and a second approval, get nothing more.
  const auto again = status(pending);
  // The first poll after approval collects the session; every later poll only reports consumed.
  EXPECT_EQ(again.body, json({{"status", "consumed"}}));
  // Once collected, another approval gets 409.
  EXPECT_EQ(decide(pending, phone, "approve").status, 409);
  EXPECT_EQ(svc_.get("/api/screen-lock/mobile/info/" + phone_token(pending), phone).body["status"], "consumed");
}

TEST_F(PhoneApproval, DeniedRequestNeverSignsIn) {
  const std::string phone = phone_session(kPartner);
  const json pending = start();
  ASSERT_EQ(decide(pending, phone, "deny").status, 200);
  EXPECT_EQ(status(pending).body, json({{"status", "denied"}}));
  // Approving after a denial gets 409, and the request stays denied.
  EXPECT_EQ(decide(pending, phone, "approve").status, 409);
  EXPECT_EQ(status(pending).body, json({{"status", "denied"}}));
}

TEST_F(PhoneApproval, RequestsExpireAfterFiveMinutes) {
  const std::string phone = phone_session(kPartner);
  const json waiting = start();
  {
    auto db = svc_.open_db();
    // Newest row first, so this is the request that start() just made.
    Stmt s = db->prepare("SELECT created_at, expires_at FROM mobile_approvals ORDER BY id DESC LIMIT 1");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(svc_.config().approval_lifetime, std::chrono::minutes(5));
    std::tm created{}, expires{};
    // strptime fills a broken-down time and timegm reads it as UTC, so the difference comes out in
    // seconds: 5 minutes is 300.
    strptime(s.text_at(0).c_str(), "%Y-%m-%dT%H:%M:%SZ", &created);
    strptime(s.text_at(1).c_str(), "%Y-%m-%dT%H:%M:%SZ", &expires);
    EXPECT_EQ(timegm(&expires) - timegm(&created), 300);
  }
  // This one is approved in time but never collected before expiry.
  const json approved_late = start();
  ASSERT_EQ(decide(approved_late, phone, "approve").status, 200);
  // Expires every approval row at once, the waiting one and the approved one alike.
  svc_.open_db()->exec("UPDATE mobile_approvals SET expires_at = '2020-01-01T00:00:00Z'");

  EXPECT_EQ(status(waiting).body, json({{"status", "expired"}}));
  const auto refused = decide(waiting, phone, "approve");
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.body["detail"], "La solicitud expiró. Genera un código nuevo en el computador.");
  // An approval nobody collected in time cannot be collected later either.
  EXPECT_EQ(status(approved_late).body, json({{"status", "expired"}}));
}

TEST_F(PhoneApproval, OnlyAnotherSessionOfTheSameUserMayApprove) {
  const json pending = start();
  const std::string unlock = phone_token(pending);
  // Other users of the same company, owner and cashier, get 404, so the request's existence is not
  // revealed to them.
  for (const char* other : {"duena@tienda-demo.cl", "caja@tienda-demo.cl"}) {
    SCOPED_TRACE(other);
    const std::string token = svc_.login(other);
    EXPECT_EQ(svc_.get("/api/screen-lock/mobile/info/" + unlock, token).status, 404);
    EXPECT_EQ(decide(pending, token, "approve").status, 404);
    EXPECT_EQ(decide(pending, token, "deny").status, 404);
  }
  // With no session at all the answer is 401, and the request stays pending.
  EXPECT_EQ(decide(pending, "", "approve").status, 401);
  EXPECT_EQ(status(pending).body["status"], "pending");

  // The browser that is waiting still holds a session of the same user: that session may not
  // approve its own request, another one may.
  const std::string waiting_browser = phone_session(kPartner);
  // The sign-in is started while carrying a session of the same user.
  const json own = start(kPartner, waiting_browser);
  const auto refused = decide(own, waiting_browser, "approve");
  // That same session cannot approve its own request, while a separate session of the user can.
  EXPECT_EQ(refused.status, 403) << refused.body;
  EXPECT_EQ(status(own).body["status"], "pending");
  EXPECT_EQ(decide(own, phone_session(kPartner), "approve").status, 200);
  EXPECT_EQ(status(own).body["status"], "approved");
}

TEST_F(PhoneApproval, SupportStaffActingAsTheOwnerCannotApprove) {
  // Turns on phone approval for the owner directly in the database.
  svc_.open_db()->exec("UPDATE users SET require_mobile_login_approval = 1 WHERE email = 'duena@tienda-demo.cl'");
  const json pending = start("duena@tienda-demo.cl");
  const std::string admin = svc_.login("soporte@quelmora.cl");
  const auto companies = svc_.get("/api/admin/companies", admin).body;
  std::int64_t demo = 0;
  // Finds the demo company's id by name in the support listing.
  for (const auto& c : companies) {
    if (c["name"] == "Tienda Demo") demo = c["id"];
  }
  // A null reason is accepted when support acts as the company.
  const auto support = svc_.post("/api/admin/impersonate/" + std::to_string(demo), {{"reason", nullptr}}, admin);
  ASSERT_EQ(support.status, 200) << support.body;
  // A session obtained by acting as the company gets 403, and the request stays pending.
  const auto refused = decide(pending, support.body["access_token"], "approve");
  EXPECT_EQ(refused.status, 403) << refused.body;
  EXPECT_EQ(status(pending).body["status"], "pending");
}

TEST_F(PhoneApproval, UnknownTokensAnswerNotFound) {
  // Each random token from new_token() matches nothing, so every route answers 404.
  EXPECT_EQ(svc_.get("/api/auth/login-pending-status/" + new_token()).status, 404);
  EXPECT_EQ(svc_.post("/api/auth/login-pending/" + new_token() + "/resend-push").status, 404);
  const std::string phone = phone_session(kPartner);
  EXPECT_EQ(svc_.get("/api/screen-lock/mobile/info/" + new_token(), phone).status, 404);
  EXPECT_EQ(svc_.post("/api/screen-lock/mobile/approve/" + new_token(), json::object(), phone).status, 404);
}

TEST_F(PhoneApproval, ResendAnnouncesTheSameLinkAgainAFewTimes) {
  const json pending = start();
  const std::string path = "/api/auth/login-pending/" + pending["pending_token"].get<std::string>() + "/resend-push";
  const int before = svc_.message_count(kPartner);
  const auto resent = svc_.post(path);
  ASSERT_EQ(resent.status, 200) << resent.body;
  EXPECT_TRUE(resent.body["message"].is_string());
  // Each resend adds one message that carries the same link as before.
  EXPECT_EQ(svc_.message_count(kPartner), before + 1);
  EXPECT_EQ(svc_.last_message(kPartner)["link"], pending["unlock_url"]);
  int status_code = 200;
  // Stops at the first answer that is not 200; expecting 429 means the limit is hit within seven
  // resends in all.
  for (int i = 0; i < 6 && status_code == 200; ++i) status_code = svc_.post(path).status;
  EXPECT_EQ(status_code, 429);

  ASSERT_EQ(decide(pending, phone_session(kPartner), "deny").status, 200);
  // Once the request is decided, a resend gets 409.
  EXPECT_EQ(svc_.post(path).status, 409);
}

TEST_F(PhoneApproval, PasswordlessSignInWaitsForThePhoneAndHidesUnknownAddresses) {
  // The address is upper-cased, yet the pending request belongs to the lowercase account.
  const auto known = svc_.post("/api/auth/login/passwordless", {{"email", "DUENA@tienda-demo.cl"}});
  ASSERT_EQ(known.status, 200) << known.body;
  EXPECT_EQ(status(known.body).body["status"], "pending");
  ASSERT_EQ(decide(known.body, phone_session("duena@tienda-demo.cl"), "approve").status, 200);
  // After approval the poll returns the account's user record.
  EXPECT_EQ(status(known.body).body["user"]["email"], "duena@tienda-demo.cl");

  const auto unknown = svc_.post("/api/auth/login/passwordless", {{"email", "nadie@tienda-demo.cl"}});
  ASSERT_EQ(unknown.status, 200);
  // Only the key names are compared, since the token values differ between the two answers.
  std::set<std::string> known_keys, unknown_keys;
  for (const auto& [k, v] : known.body.items()) known_keys.insert(k);
  for (const auto& [k, v] : unknown.body.items()) unknown_keys.insert(k);
  EXPECT_EQ(unknown_keys, known_keys);
  // The unknown address's pending token matches no request, and nothing was sent to that address.
  EXPECT_EQ(status(unknown.body).status, 404);
  EXPECT_EQ(svc_.message_count("nadie@tienda-demo.cl"), 0);
}

TEST_F(PhoneApproval, UsersWithoutApprovalSignInDirectly) {
  const auto answer = svc_.post("/api/auth/login", {{"email", "caja@tienda-demo.cl"}, {"password", "Demo2026!"}});
  EXPECT_EQ(answer.status, 200);
  EXPECT_TRUE(answer.body["access_token"].is_string());
  // A user without phone approval gets a session directly, and the approval flag is absent rather
  // than false.
  EXPECT_FALSE(answer.body.contains("requires_mobile_approval"));
}

// The page offers the switch only with a confirmed recovery address; the service refuses it
// otherwise too, since a lost phone would then lock the owner out for good.
TEST_F(PhoneApproval, SignInApprovalTurnsOnOnlyWithAConfirmedRecoveryAddressAndThePassword) {
  const std::string owner = svc_.login("duena@tienda-demo.cl");
  // Turns approval on for the owner with the given password.
  const auto enable = [&](const char* password) {
    return svc_.post("/api/screen-lock/login-approval/enable", {{"current_password", password}}, owner);
  };
  // Reads the current approval setting from the lock status.
  const auto approval_on = [&] {
    return svc_.get("/api/screen-lock/status", owner).body["require_mobile_login_approval"].get<bool>();
  };

  const auto no_address = enable("Demo2026!");
  EXPECT_EQ(no_address.status, 409) << no_address.body;
  // Without a recovery address the answer is 409 and the setting stays off.
  EXPECT_EQ(no_address.body["detail"], "Primero configura y confirma tu correo de recuperación.");
  EXPECT_FALSE(approval_on());

  const std::string address = "daniela.personal@correo.cl";
  ASSERT_EQ(svc_.post("/api/auth/recovery/set-email", {{"email", address}, {"current_password", "Demo2026!"}}, owner)
                .status,
            200);
  // Saved but not confirmed yet.
  EXPECT_EQ(enable("Demo2026!").status, 409);
  EXPECT_FALSE(approval_on());

  // The confirmation token is read from the last message to the recovery address.
  const std::string confirm = token_in_link(svc_.last_message(address)["link"]);
  ASSERT_EQ(svc_.post("/api/auth/recovery/confirm", {{"token", confirm}}).status, 200);
  // Once the address is confirmed, only the password check is left; a wrong one gives 401.
  EXPECT_EQ(enable("otra-clave").status, 401);
  EXPECT_FALSE(approval_on());
  const auto enabled = enable("Demo2026!");
  ASSERT_EQ(enabled.status, 200) << enabled.body;
  EXPECT_TRUE(approval_on());

  const auto off_wrong =
      svc_.post("/api/screen-lock/login-approval/disable", {{"current_password", "otra-clave"}}, owner);
  EXPECT_EQ(off_wrong.status, 401);
  EXPECT_TRUE(approval_on());
  ASSERT_EQ(svc_.post("/api/screen-lock/login-approval/disable", {{"current_password", "Demo2026!"}}, owner).status,
            200);
  EXPECT_FALSE(approval_on());
}

}  // namespace
}  // namespace quelmora::service::testing
