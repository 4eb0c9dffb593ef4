// Owner authorizations: the check every restricted operation makes (an owner passes; a cashier
// needs the owner's PIN or an approval), and the approvals themselves: asked from the counter,
// answered by an owner from another session, bound to one action, record and amount, used once,
// lapsing after five minutes.

#include <gtest/gtest.h>

#include "auth/auth.hpp"
#include "auth/owner_authorizations.hpp"
#include "auth/sign_in_guard.hpp"
#include "common/clock.hpp"
#include "support/soft_authenticator.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

constexpr const char* kOwner = "duena@tienda-demo.cl";
constexpr const char* kCashier = "caja@tienda-demo.cl";

// Fixture that runs one service and signs in as the owner and as the cashier, so each test has
// both sessions ready; SetUp also opens a database handle and picks the lowest and highest sale
// ids, which the misuse cases need to be two different records, so the seed data must hold at
// least two sales.
class OwnerAuthorizations : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = svc_.login(kOwner);
    cashier_ = svc_.login(kCashier);
    db_ = svc_.open_db();
    // The scalar result is dereferenced without a check, so an empty sales table would fail here
    // before any test body runs.
    sale_ = *db_->scalar("SELECT id FROM sales ORDER BY id LIMIT 1");
    other_sale_ = *db_->scalar("SELECT id FROM sales ORDER BY id DESC LIMIT 1");
  }

  // The check a restricted operation makes, called as the operation's route would.
  OwnerAuthorization check(const std::string& token, std::string_view action, std::int64_t ref,
                           std::optional<std::int64_t> amount, const json& body) {
    // The token is wrapped as an Authorization header value, so the caller is resolved just as a
    // route would resolve it.
    const AuthContext caller = authenticate(*db_, "Bearer " + token);
    // The same guards_ object serves every check in a test, so PIN failures from earlier calls
    // still count in later ones.
    return require_owner_authorization(*db_, svc_.config(), guards_, caller, action, ref, amount, body);
  }
  // The refusal's status and reason ("" when it passed).
  std::pair<int, std::string> refusal(const std::string& token, std::string_view action, std::int64_t ref,
                                      std::optional<std::int64_t> amount, const json& body) {
    // A check that passes with a valid approval token also uses that approval up, so calling
    // refusal on a good token consumes it.
    try {
      check(token, action, ref, amount, body);
      return {0, ""};
    } catch (const ApiError& e) {
      // The reason comes from the error detail's "reason" field and falls back to an empty string
      // when that field is absent.
      return {e.status(), e.detail().value("reason", std::string())};
    }
  }

  // The body is returned even when creation failed, so a bad status shows as a failed expectation
  // and the test goes on.
  json ask(const json& body, const std::string& token) {
    const auto created = svc_.post("/api/authorizations", body, token);
    EXPECT_EQ(created.status, 201) << created.body;
    return created.body;
  }
  // The owner-side token is read out of approve_url; it is a different token from the counter's
  // "token" field.
  static std::string phone_token(const json& created) { return token_in_link(created["approve_url"]); }
  // The body defaults to an empty object, that is, an approval sent with no PIN and no WebAuthn
  // proof.
  RunningService::Answer approve(const json& created, const std::string& token, const json& body = json::object()) {
    return svc_.post("/api/authorizations/" + phone_token(created) + "/approve", body, token);
  }
  // The status is always read with the counter token and the cashier's session, as the counter
  // would poll it.
  std::string status(const json& created) {
    return svc_.get("/api/authorizations/" + created["token"].get<std::string>() + "/status", cashier_)
        .body["status"];
  }
  // The PIN can only be set with the owner's current password, here the seeded "Demo2026!".
  void set_owner_pin(const std::string& pin) {
    ASSERT_EQ(svc_.post("/api/screen-lock/setup-pin",
                        {{"pin", pin}, {"timeout_minutes", 15}, {"current_password", "Demo2026!"}}, owner_)
                  .status,
              200);
  }

  RunningService svc_;
  // This is declared after svc_ and is built from svc_.config(); members are built in declaration
  // order, so moving it above svc_ would read a config that does not exist yet.
  PasswordGuards guards_{svc_.config()};
  std::unique_ptr<Db> db_;
  std::string owner_, cashier_;
  std::int64_t sale_ = 0, other_sale_ = 0;
};

TEST_F(OwnerAuthorizations, AnApprovalServesOnceForItsOwnActionRecordAndAmount) {
  const json created =
      ask({{"action_type", "cancel_sale"}, {"action_ref_id", sale_}, {"refund", true}, {"amount", 5000}}, cashier_);
  // The short code the owner can type in has exactly six characters.
  EXPECT_EQ(created["short_code"].get<std::string>().size(), 6u);
  // rfind from position 0 returns 0 only when the link starts with the public origin followed by
  // "/autorizar/".
  EXPECT_EQ(created["approve_url"].get<std::string>().rfind(svc_.config().public_origin + "/autorizar/", 0), 0u);
  // The counter and the owner each get their own token, and the two are never equal.
  EXPECT_NE(phone_token(created), created["token"]);
  EXPECT_EQ(status(created), "pending");
  const std::string counter = created["token"];

  // Not approved yet: of no use.
  EXPECT_EQ(refusal(cashier_, "cancel_sale", sale_, 5000, {{"authorization_token", counter}}),
            std::make_pair(403, std::string("owner_authorization_invalid")));

  // With the phone token the owner sees the amount, the company and who asked, before deciding
  // anything.
  const auto detail = svc_.get("/api/authorizations/" + phone_token(created), owner_);
  ASSERT_EQ(detail.status, 200) << detail.body;
  EXPECT_EQ(detail.body["status"], "pending");
  EXPECT_EQ(detail.body["amount"], 5000);
  EXPECT_EQ(detail.body["company_display_name"], "Tienda Demo");
  EXPECT_EQ(detail.body["requester_label"], "Matías Fuentes");
  EXPECT_NE(detail.body["description"].get<std::string>().find("Cancelar la venta N° "), std::string::npos);
  // The counter's token is not the owner's: it opens nothing on the owner's page.
  EXPECT_EQ(svc_.get("/api/authorizations/" + counter, owner_).status, 404);

  // After approval the request reads "approved" but is not yet spent; only a matching check spends
  // it.
  ASSERT_EQ(approve(created, owner_).status, 200);
  EXPECT_EQ(status(created), "approved");

  struct Misuse {
    const char* name;
    std::string action;
    std::int64_t ref;
    std::optional<std::int64_t> amount;
  };
  // Each case changes exactly one of action, record or amount; an absent amount does not match an
  // approval granted for 5000.
  const std::vector<Misuse> misuses{
      {"another action", "cancel_reservation", sale_, 5000},
      {"another record", "cancel_sale", other_sale_, 5000},
      {"another amount", "cancel_sale", sale_, 50000},
      {"no amount", "cancel_sale", sale_, std::nullopt},
  };
  // A mismatched check is refused with "owner_authorization_invalid" and leaves the approval
  // unspent.
  for (const auto& m : misuses) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(refusal(cashier_, m.action, m.ref, m.amount, {{"authorization_token", counter}}),
              std::make_pair(403, std::string("owner_authorization_invalid")));
  }
  // None of them used it up: the action it was granted for goes ahead, once.
  const OwnerAuthorization used = check(cashier_, "cancel_sale", sale_, 5000, {{"authorization_token", counter}});
  // An approval passes as method "token", credited to the owner who approved it rather than to the
  // cashier who asked.
  EXPECT_EQ(used.method, "token");
  EXPECT_EQ(used.authorized_by_user_id, *db_->scalar("SELECT id FROM users WHERE email = ?", kOwner));
  EXPECT_EQ(status(created), "consumed");
  // A second use of the same counter token is refused, as it would be for a token that never
  // existed.
  EXPECT_EQ(refusal(cashier_, "cancel_sale", sale_, 5000, {{"authorization_token", counter}}),
            std::make_pair(403, std::string("owner_authorization_invalid")));
  EXPECT_EQ(svc_.get("/api/authorizations/" + phone_token(created), owner_).body["status"], "consumed");
}

TEST_F(OwnerAuthorizations, AnApprovalPastItsFiveMinutesIsRefused) {
  const json created = ask({{"action_type", "cancel_sale"}, {"action_ref_id", sale_}, {"amount", nullptr}}, cashier_);
  {
    // This scope closes the statement before the approval below writes to the same table.
    Stmt s = db_->prepare("SELECT created_at, expires_at FROM owner_authorizations");
    ASSERT_TRUE(s.step());
    std::tm created_at{}, expires_at{};
    strptime(s.text_at(0).c_str(), "%Y-%m-%dT%H:%M:%SZ", &created_at);
    strptime(s.text_at(1).c_str(), "%Y-%m-%dT%H:%M:%SZ", &expires_at);
    // Both times are parsed as UTC ISO strings, and timegm reads them without any local time zone;
    // for example, 12:00:00 and 12:05:00 differ by 300 seconds, which is five minutes.
    EXPECT_EQ(timegm(&expires_at) - timegm(&created_at), 300);
  }
  ASSERT_EQ(approve(created, owner_).status, 200);
  // The expiry moves one second into the past while the request is already approved, so expiry
  // wins over approval.
  db_->run("UPDATE owner_authorizations SET expires_at = ?",
           iso_utc(std::chrono::system_clock::now() - std::chrono::seconds(1)));
  EXPECT_EQ(status(created), "expired");
  EXPECT_EQ(refusal(cashier_, "cancel_sale", sale_, std::nullopt, {{"authorization_token", created["token"]}}),
            std::make_pair(403, std::string("owner_authorization_invalid")));

  // A pending one that lapsed cannot be approved any more.
  const json late = ask({{"action_type", "cancel_sale"}, {"action_ref_id", sale_}}, cashier_);
  // This UPDATE has no WHERE clause, so it sets every row, the one already expired included, to a
  // long-past expiry.
  db_->run("UPDATE owner_authorizations SET expires_at = '2020-01-01T00:00:00Z'");
  // A lapsed pending request is refused with 409 rather than approved, and then reads "expired".
  EXPECT_EQ(approve(late, owner_).status, 409);
  EXPECT_EQ(status(late), "expired");
}

TEST_F(OwnerAuthorizations, OnlyAnOwnerOfTheCompanyFromAnotherSessionApproves) {
  const json created = ask({{"action_type", "cancel_reservation"}, {"action_ref_id", 7}}, cashier_);

  // Only an owner may answer, so the cashier is refused with 403 both here and when just opening
  // the request.
  const auto cashier_try = approve(created, cashier_);
  EXPECT_EQ(cashier_try.status, 403);
  EXPECT_EQ(cashier_try.body["detail"], "Solo el dueño puede autorizar acciones.");
  EXPECT_EQ(svc_.get("/api/authorizations/" + phone_token(created), cashier_).status, 403);

  // The owner of another shop finds nothing.
  const auto other_shop = svc_.post("/api/auth/register", {{"company_name", "Otra Tienda"},
                                                          {"company_rut", "11.111.111-1"},
                                                          {"full_name", "Otra Dueña"},
                                                          {"email", "otra@otra-tienda.cl"},
                                                          {"password", "Otra-2026!"},
                                                          {"accepted_terms", true}});
  ASSERT_EQ(other_shop.status, 201) << other_shop.body;
  const std::string stranger = other_shop.body["access_token"];
  // A session of another company gets 404 on every route of the request, whichever of its tokens
  // or its code it uses.
  EXPECT_EQ(svc_.get("/api/authorizations/" + phone_token(created), stranger).status, 404);
  EXPECT_EQ(approve(created, stranger).status, 404);
  EXPECT_EQ(svc_.get("/api/authorizations/" + created["token"].get<std::string>() + "/status", stranger).status, 404);
  EXPECT_EQ(svc_.get("/api/authorizations/by-code/" + created["short_code"].get<std::string>(), stranger).status, 404);
  // None of the stranger's attempts changed the request.
  EXPECT_EQ(status(created), "pending");

  // An owner's request cannot be granted by the very session that asked for it.
  const json own = ask({{"action_type", "cancel_reservation"}, {"action_ref_id", 8}}, owner_);
  // The owner's own request is refused when answered from the same session that asked for it, and
  // the detail names the "same_session" reason.
  const auto same = approve(own, owner_);
  EXPECT_EQ(same.status, 403);
  EXPECT_EQ(same.body["detail"], json({{"message", "Aprueba desde otro dispositivo con tu cuenta de dueño."},
                                       {"error_code", "same_session"},
                                       {"reason", "same_session"}}));
  // A correct PIN does not lift the same-session refusal.
  EXPECT_EQ(approve(own, owner_, {{"pin", "2468"}}).status, 403);
  EXPECT_EQ(svc_.get("/api/authorizations/" + own["token"].get<std::string>() + "/status", owner_).body["status"],
            "pending");
  // A fresh login is another session of the same owner, and that one may approve.
  EXPECT_EQ(approve(own, svc_.login(kOwner)).status, 200);

  // A sale of another company cannot even be asked about.
  EXPECT_EQ(svc_.post("/api/authorizations", {{"action_type", "cancel_sale"}, {"action_ref_id", sale_}}, stranger).status,
            404);
}

TEST_F(OwnerAuthorizations, TheOwnerFindsARequestByItsCodeAndMayDenyIt) {
  const json created = ask({{"action_type", "exchange_refund"}, {"action_ref_id", sale_}, {"amount", 2990}}, cashier_);
  const auto found = svc_.get("/api/authorizations/by-code/" + created["short_code"].get<std::string>(), owner_);
  ASSERT_EQ(found.status, 200) << found.body;
  EXPECT_EQ(found.body["amount"], 2990);
  EXPECT_EQ(found.body["status"], "pending");
  // A code that matches no request, here one that is not even six digits, gets 404.
  EXPECT_EQ(svc_.get("/api/authorizations/by-code/000000x", owner_).status, 404);

  // The token found by code is the owner-side token, so it is the one used for deny and approve.
  const std::string token = found.body["token"];
  ASSERT_EQ(svc_.post("/api/authorizations/" + token + "/deny", json::object(), owner_).status, 200);
  EXPECT_EQ(status(created), "denied");
  // A denied request cannot be approved afterwards; the route answers 409.
  EXPECT_EQ(svc_.post("/api/authorizations/" + token + "/approve", json::object(), owner_).status, 409);
  EXPECT_EQ(refusal(cashier_, "exchange_refund", sale_, 2990, {{"authorization_token", created["token"]}}),
            std::make_pair(403, std::string("owner_authorization_invalid")));
  // A code whose request was answered leads nowhere.
  EXPECT_EQ(svc_.get("/api/authorizations/by-code/" + created["short_code"].get<std::string>(), owner_).status, 404);
}

TEST_F(OwnerAuthorizations, TheCheckAsksForTheOwnersPinAndCountsWrongOnes) {
  const std::int64_t owner_id = *db_->scalar("SELECT id FROM users WHERE email = ?", kOwner);
  // An owner passes on their own, with no PIN or token, as method "owner".
  const OwnerAuthorization by_owner = check(owner_, "cancel_sale", sale_, std::nullopt, json::object());
  EXPECT_EQ(by_owner.method, "owner");
  EXPECT_EQ(by_owner.authorized_by_user_id, owner_id);

  // Until the owner has a PIN, a cashier's check is refused with its own reason,
  // "owner_pin_not_configured", instead of being asked for a PIN.
  EXPECT_EQ(refusal(cashier_, "cancel_sale", sale_, std::nullopt, json::object()),
            std::make_pair(403, std::string("owner_pin_not_configured")));
  set_owner_pin("2468");
  // With a PIN set but neither a PIN nor a token sent, the check asks for an authorization.
  EXPECT_EQ(refusal(cashier_, "cancel_sale", sale_, std::nullopt, json::object()),
            std::make_pair(403, std::string("owner_authorization_required")));
  // A token that matches no approval is refused as invalid, not as missing.
  EXPECT_EQ(refusal(cashier_, "cancel_sale", sale_, std::nullopt, {{"authorization_token", "inventado"}}),
            std::make_pair(403, std::string("owner_authorization_invalid")));
  const OwnerAuthorization by_pin =
      check(cashier_, "cancel_sale", sale_, std::nullopt, {{"authorization_pin", "2468"}});
  EXPECT_EQ(by_pin.method, "pin");
  EXPECT_EQ(by_pin.authorized_by_user_id, owner_id);

  // Five wrong PINs in a row are enough to make the next attempt, even with the right PIN, answer
  // 429.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(refusal(cashier_, "cancel_sale", sale_, std::nullopt, {{"authorization_pin", "0000"}}),
              std::make_pair(403, std::string("owner_authorization_invalid")));
  }
  // The owner's PIN now rests, at the counter and on the owner's own lock screen alike.
  EXPECT_EQ(refusal(cashier_, "cancel_sale", sale_, std::nullopt, {{"authorization_pin", "2468"}}),
            std::make_pair(429, std::string("pin_locked")));
  // The lock also blocks the owner's own screen unlock and a PIN approval, so wrong PINs at the
  // counter count against those routes too.
  EXPECT_EQ(svc_.post("/api/screen-lock/unlock", {{"pin", "2468"}}, owner_).status, 429);
  EXPECT_EQ(approve(ask({{"action_type", "cancel_sale"}, {"action_ref_id", sale_}}, cashier_), owner_,
                    {{"pin", "2468"}})
                .status,
            429);
}

TEST_F(OwnerAuthorizations, TheOwnerApprovesWithPinOrFingerprint) {
  set_owner_pin("2468");
  // A second login gives the owner a session other than owner_, which is how a phone would
  // approve.
  const std::string phone = svc_.login(kOwner);
  const json by_pin = ask({{"action_type", "cancel_work_order"}, {"action_ref_id", 3}}, cashier_);
  // A wrong PIN is refused with 403 and leaves the request pending, so the owner can try again.
  const auto wrong = approve(by_pin, phone, {{"pin", "1111"}});
  EXPECT_EQ(wrong.status, 403);
  EXPECT_EQ(wrong.body["detail"]["reason"], "owner_authorization_invalid");
  EXPECT_EQ(status(by_pin), "pending");
  ASSERT_EQ(approve(by_pin, phone, {{"pin", "2468"}}).status, 200);
  EXPECT_EQ(status(by_pin), "approved");

  // The fake authenticator signs for the origin the service listens on, localhost and its port.
  const std::string origin = "http://localhost:" + std::to_string(svc_.service().port());
  SoftAuthenticator authenticator(origin);
  const auto reg = svc_.post("/api/webauthn/register/options", json::object(), phone).body;
  // Registering a passkey on the phone session must succeed before any fingerprint approval can be
  // tried.
  ASSERT_EQ(svc_.post("/api/webauthn/register/verify",
                      {{"credential", authenticator.register_for(reg)}, {"ceremony_id", reg["ceremony_id"]}}, phone)
                .status,
            201);
  const json first = ask({{"action_type", "cancel_reservation"}, {"action_ref_id", 4}}, cashier_);
  const json second = ask({{"action_type", "cancel_reservation"}, {"action_ref_id", 5}}, cashier_);
  // Each ceremony is asked for with purpose "authorization" and the phone token of one particular
  // request.
  const auto options = [&](const json& created) {
    const auto answer = svc_.post("/api/webauthn/authenticate/options",
                                  {{"purpose", "authorization"}, {"target_token", phone_token(created)}}, phone);
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.body;
  };
  // A cashier cannot start one for a request.
  EXPECT_EQ(svc_.post("/api/webauthn/authenticate/options",
                      {{"purpose", "authorization"}, {"target_token", phone_token(first)}}, cashier_)
                .status,
            403);
  // A ceremony bound to one request approves no other.
  const json for_first = options(first);
  // A signature made for the first request's ceremony, sent to approve the second request, is
  // refused with 400.
  EXPECT_EQ(approve(second, phone,
                    {{"webauthn", authenticator.sign_for(for_first)}, {"ceremony_id", for_first["ceremony_id"]}})
                .status,
            400);
  // A new ceremony for the first request is asked for here instead of using for_first again.
  const json fresh = options(first);
  const auto approved =
      approve(first, phone, {{"webauthn", authenticator.sign_for(fresh)}, {"ceremony_id", fresh["ceremony_id"]}});
  ASSERT_EQ(approved.status, 200) << approved.body;
  EXPECT_EQ(status(first), "approved");
  // Approving the first request leaves the second one pending.
  EXPECT_EQ(status(second), "pending");
}

}  // namespace
}  // namespace quelmora::service::testing
