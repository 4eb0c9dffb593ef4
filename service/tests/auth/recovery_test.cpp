// Links sent by e-mail (password reset, access recovery, recovery address confirmation):
// delivered to the outbox, usable once, expiring; and the registration of a new company.

#include <gtest/gtest.h>

#include "store/secrets.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

constexpr const char* kOwner = "duena@tienda-demo.cl";

class EmailedLinks : public ::testing::Test {
 protected:
  // Returns the token from the newest message to recipient. The link must begin with the public
  // origin, then page, then "?token=", and the same link must appear in the message body. For page
  // "/restablecer" the link must start with origin + "/restablecer?token=".
  std::string link_token_to(const std::string& recipient, const std::string& page) {
    const json message = svc_.last_message(recipient);
    EXPECT_TRUE(message.is_object()) << "no message to " << recipient;
    // EXPECT_TRUE does not end the test, so the helper returns an empty token itself instead of
    // indexing a message that is not an object.
    if (!message.is_object()) return {};
    const std::string link = message["link"];
    // rfind with start position 0 only matches at the very beginning, so a result of 0 means the
    // link starts with the prefix.
    EXPECT_EQ(link.rfind(svc_.config().public_origin + page + "?token=", 0), 0u) << link;
    EXPECT_NE(message["body"].get<std::string>().find(link), std::string::npos);
    return token_in_link(link);
  }
  // Pushes the expiry of every emailed token into the past in one statement, so all outstanding
  // links expire, not only the latest one.
  void expire_links() { svc_.open_db()->exec("UPDATE email_tokens SET expires_at = '2020-01-01T00:00:00Z'"); }

  // A fresh service per test, because gtest builds a new fixture object for each TEST_F; the
  // helpers above all read this one instance.
  RunningService svc_;
};

// Opens a session first so the test can later show that the reset revoked sessions opened before
// it.
TEST_F(EmailedLinks, PasswordResetWorksOnceAndSignsOutEverywhere) {
  const std::string before = svc_.login(kOwner);
  // The address is padded and upper-cased, yet the link is read from kOwner's outbox, so the
  // request must be trimmed and matched without regard to case.
  EXPECT_EQ(svc_.post("/api/auth/forgot-password", {{"email", " DUENA@tienda-demo.cl "}}).status, 200);
  const std::string token = link_token_to(kOwner, "/restablecer");

  // A seven-character password gets 422 without spending the token: the same token still succeeds
  // two steps below.
  const auto short_password = svc_.post("/api/auth/reset-password", {{"token", token}, {"password", "corta7!"}});
  EXPECT_EQ(short_password.status, 422);
  EXPECT_EQ(short_password.body["detail"], "La contraseña debe tener al menos 8 caracteres.");

  ASSERT_EQ(svc_.post("/api/auth/reset-password", {{"token", token}, {"password", "Nueva-clave-1"}}).status, 200);
  EXPECT_EQ(svc_.post("/api/auth/login", {{"email", kOwner}, {"password", "Demo2026!"}}).status, 401);
  EXPECT_FALSE(svc_.login(kOwner, "Nueva-clave-1").empty());
  // The session from before the reset is now refused with the session_revoked error code, not
  // treated as unknown.
  EXPECT_EQ(svc_.get("/api/auth/me", before).body["detail"]["error_code"], "session_revoked");

  // The second use of a spent token gets 400, and the password set by the first use stays in
  // force.
  const auto reused = svc_.post("/api/auth/reset-password", {{"token", token}, {"password", "Otra-clave-22"}});
  EXPECT_EQ(reused.status, 400);
  EXPECT_EQ(reused.body["detail"], "Este link no es válido o ya se usó. Pide uno nuevo.");
  EXPECT_FALSE(svc_.login(kOwner, "Nueva-clave-1").empty());
  // The token itself is never stored.
  EXPECT_FALSE(svc_.open_db()->scalar("SELECT 1 FROM email_tokens WHERE token_hash = ?", token));
  EXPECT_TRUE(svc_.open_db()->scalar("SELECT 1 FROM email_tokens WHERE token_hash = ?", sha256_hex(token)));
}

TEST_F(EmailedLinks, ExpiredAndSpentResetLinksAreRefused) {
  svc_.post("/api/auth/forgot-password", {{"email", kOwner}});
  const std::string first = link_token_to(kOwner, "/restablecer");
  // A second request yields a different token, and both stay outstanding until expire_links runs.
  svc_.post("/api/auth/forgot-password", {{"email", kOwner}});
  const std::string second = link_token_to(kOwner, "/restablecer");
  ASSERT_NE(first, second);

  expire_links();
  for (const auto& token : {first, second}) {
    const auto expired = svc_.post("/api/auth/reset-password", {{"token", token}, {"password", "Nueva-clave-1"}});
    EXPECT_EQ(expired.status, 400);
    EXPECT_EQ(expired.body["detail"], "Este link expiró. Pide uno nuevo.");
  }
  // The refused resets left the original password in place, so a plain sign-in still works.
  EXPECT_FALSE(svc_.login(kOwner).empty());

  // Of two live links, the one used spends the other.
  svc_.post("/api/auth/forgot-password", {{"email", kOwner}});
  const std::string third = link_token_to(kOwner, "/restablecer");
  // Moves the start of the request window into the past so the fourth request counts in a fresh
  // window rather than being held back by the earlier requests.
  svc_.open_db()->exec("UPDATE sign_in_helper_requests SET window_started_at = '2020-01-01T00:00:00Z'");
  svc_.post("/api/auth/forgot-password", {{"email", kOwner}});
  const std::string fourth = link_token_to(kOwner, "/restablecer");
  // Neither link has expired, yet redeeming the fourth makes the third answer 400.
  ASSERT_EQ(svc_.post("/api/auth/reset-password", {{"token", fourth}, {"password", "Nueva-clave-1"}}).status, 200);
  EXPECT_EQ(svc_.post("/api/auth/reset-password", {{"token", third}, {"password", "Otra-clave-22"}}).status, 400);
  EXPECT_FALSE(svc_.login(kOwner, "Nueva-clave-1").empty());
}

TEST_F(EmailedLinks, RequestsForUnknownAddressesAnswerAlikeAndSendNothing) {
  // Both endpoints must give an unknown address the same status and body as a known one, so the
  // answer does not reveal which addresses have accounts.
  for (const char* path : {"/api/auth/forgot-password", "/api/auth/recovery/request"}) {
    SCOPED_TRACE(path);
    const auto known = svc_.post(path, {{"email", kOwner}});
    const auto unknown = svc_.post(path, {{"email", "nadie@tienda-demo.cl"}});
    EXPECT_EQ(unknown.status, known.status);
    EXPECT_EQ(unknown.body, known.body);
  }
  // Checked after both endpoints have run, so neither may have queued anything for the unknown
  // address.
  EXPECT_EQ(svc_.message_count("nadie@tienda-demo.cl"), 0);
}

TEST_F(EmailedLinks, RecoveryAddressIsConfirmedThenSignsInWithoutPasswordOnce) {
  const std::string owner = svc_.login(kOwner);
  const std::string address = "daniela.personal@correo.cl";
  // A wrong current password must give 401 before any address is saved.
  const json wrong = {{"email", address}, {"current_password", "otra"}};
  EXPECT_EQ(svc_.post("/api/auth/recovery/set-email", wrong, owner).status, 401);
  // Using the account's own sign-in address as its recovery address is refused with 422.
  EXPECT_EQ(svc_.post("/api/auth/recovery/set-email", {{"email", kOwner}, {"current_password", "Demo2026!"}}, owner)
                .status,
            422);
  const auto saved =
      svc_.post("/api/auth/recovery/set-email", {{"email", address}, {"current_password", "Demo2026!"}}, owner);
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_TRUE(saved.body["message"].is_string());
  json user = svc_.get("/api/auth/me", owner).body["user"];
  EXPECT_EQ(user["recovery_email"], address);
  // Saving the address does not verify it; verification only comes from the emailed link.
  EXPECT_EQ(user["recovery_email_verified"], false);
  // The confirmation goes to the new address, not to the sign-in address, on the
  // "/verificar-recuperacion" page.
  const std::string confirm = link_token_to(address, "/verificar-recuperacion");

  // Not confirmed yet: a recovery request sends nothing.
  const int before = svc_.message_count(address);
  svc_.post("/api/auth/recovery/request", {{"email", kOwner}});
  EXPECT_EQ(svc_.message_count(address), before);

  ASSERT_EQ(svc_.post("/api/auth/recovery/confirm", {{"token", confirm}}).status, 200);
  EXPECT_EQ(svc_.get("/api/auth/me", owner).body["user"]["recovery_email_verified"], true);
  // The confirmation token works once; a second confirm gets 400.
  EXPECT_EQ(svc_.post("/api/auth/recovery/confirm", {{"token", confirm}}).status, 400);

  // The request names the sign-in address, but the link is delivered to the confirmed recovery
  // address.
  svc_.post("/api/auth/recovery/request", {{"email", kOwner}});
  const std::string recovery = link_token_to(address, "/recuperar-acceso");
  // Redeeming the recovery link needs no password and returns a session for the owner's account.
  const auto signed_in = svc_.post("/api/auth/recovery/login", {{"token", recovery}});
  ASSERT_EQ(signed_in.status, 200) << signed_in.body;
  EXPECT_EQ(signed_in.body["user"]["email"], kOwner);
  EXPECT_EQ(svc_.get("/api/auth/me", signed_in.body["access_token"]).status, 200);
  // Like the other links, a recovery link is single-use.
  EXPECT_EQ(svc_.post("/api/auth/recovery/login", {{"token", recovery}}).status, 400);

  svc_.post("/api/auth/recovery/request", {{"email", kOwner}});
  const std::string late = link_token_to(address, "/recuperar-acceso");
  expire_links();
  // An expired recovery link gets the same expiry message as an expired reset link.
  EXPECT_EQ(svc_.post("/api/auth/recovery/login", {{"token", late}}).body["detail"], "Este link expiró. Pide uno nuevo.");
}

TEST_F(EmailedLinks, ALinkToAReplacedAddressStopsWorking) {
  const std::string partner = "socia@tienda-demo.cl";
  // The partner account already has a recovery address in the service's starting data, and the
  // link is read from that address's outbox.
  svc_.post("/api/auth/recovery/request", {{"email", partner}});
  const std::string recovery = link_token_to("rocio.vera@correo.cl", "/recuperar-acceso");
  // The partner's password sign-ins wait for her phone; the recovery link does not.
  const auto first = svc_.post("/api/auth/recovery/login", {{"token", recovery}});
  ASSERT_EQ(first.status, 200) << first.body;
  // This session, opened through the recovery link, is then used to change the recovery address.
  const std::string session = first.body["access_token"];

  svc_.post("/api/auth/recovery/request", {{"email", partner}});
  // Issued before the address change and not yet used or expired.
  const std::string older = link_token_to("rocio.vera@correo.cl", "/recuperar-acceso");
  ASSERT_EQ(svc_.post("/api/auth/recovery/set-email", {{"email", "rocio@otro.cl"}, {"current_password", "Demo2026!"}},
                      session)
                .status,
            200);
  // Replacing the recovery address invalidates links sent to the old one.
  EXPECT_EQ(svc_.post("/api/auth/recovery/login", {{"token", older}}).status, 400);
}

TEST(Registration, NewCompanyWithItsFirstBranchAndOwnerSignedIn) {
  RunningService svc;
  const json fields{{"company_name", "Ferretería Los Aromos"},
                    {"company_rut", "76.123.456-0"},
                    {"branch_name", "  "},
                    {"full_name", "Pía Rojas"},
                    {"email", "Pia@Aromos.cl"},
                    {"password", "clave-segura"},
                    {"accepted_terms", true}};
  const auto created = svc.post("/api/auth/register", fields);
  ASSERT_EQ(created.status, 201) << created.body;
  EXPECT_EQ(created.body["user"]["role"], "owner");
  EXPECT_EQ(created.body["user"]["email"], "pia@aromos.cl");
  EXPECT_EQ(created.body["company"]["rut"], "76.123.456-0");
  // A new company has not finished onboarding, so this timestamp is null.
  EXPECT_TRUE(created.body["company"]["onboarding_completed_at"].is_null());
  const json me = svc.get("/api/auth/me", created.body["access_token"]).body;
  ASSERT_EQ(me["branches"].size(), 1u);
  EXPECT_EQ(me["branches"][0]["name"], "Casa Matriz");
  // The single branch created at registration becomes the owner's default branch.
  EXPECT_EQ(me["user"]["default_branch_id"], me["branches"][0]["id"]);
  EXPECT_FALSE(svc.login("pia@aromos.cl", "clave-segura").empty());

  // One refusal: the field to overwrite, its new value, and the expected status and detail
  // message.
  struct Case {
    const char* field;
    json value;
    int status;
    const char* detail;
  };
  // Each case breaks exactly one field, so the detail shows which check rejected the request.
  const std::vector<Case> refusals{
      {"password", "corta", 422, "La contraseña debe tener al menos 8 caracteres."},
      {"company_rut", "76.123.456-1", 422, "El RUT de la empresa no es válido. Revisa el dígito verificador."},
      {"accepted_terms", false, 422,
       "Debes aceptar los Términos y Condiciones y la Política de Privacidad para continuar."},
      {"email", "sin-arroba", 422, "Ingresa un correo válido."},
      {"email", "PIA@aromos.cl", 409, "Ya existe una cuenta con ese correo. Inicia sesión o recupera tu contraseña."},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.field);
    // Each case starts from fields that already registered a company.
    json body = fields;
    body[c.field] = c.value;
    // Uses another RUT unless the RUT is the field under test; reusing the registered RUT would
    // give 409 and hide the error the case is checking. The email case differs from the registered
    // address only in case, so its 409 shows that duplicates are matched without regard to case.
    body["company_rut"] = c.field == std::string("company_rut") ? c.value : json("77.777.777-7");
    const auto answer = svc.post("/api/auth/register", body);
    EXPECT_EQ(answer.status, c.status) << answer.body;
    EXPECT_EQ(answer.body["detail"], c.detail);
  }
  json same_rut = fields;
  same_rut["email"] = "otra@aromos.cl";
  // The same RUT with a new email is also a conflict, and the count confirms that no second
  // company row was written.
  EXPECT_EQ(svc.post("/api/auth/register", same_rut).status, 409);
  EXPECT_EQ(svc.open_db()->scalar("SELECT COUNT(*) FROM companies WHERE rut = '76.123.456-0'"), 1);
}

}  // namespace
}  // namespace quelmora::service::testing

namespace quelmora::service::testing {
namespace {

TEST(Outbox, ReadableOverHttpOnlyWithTheTestHooks) {
  RunningService plain;
  plain.post("/api/auth/forgot-password", {{"email", "duena@tienda-demo.cl"}});
  // With default configuration the outbox route answers 404 even though a message was just queued.
  EXPECT_EQ(plain.get("/api/test-hooks/outbox").status, 404);

  ServiceOptions options;
  // The adjust callback changes the Config before the service starts.
  options.adjust = [](Config& c) { c.test_hooks = true; };
  RunningService hooked(options);
  hooked.post("/api/auth/forgot-password", {{"email", "duena@tienda-demo.cl"}});
  // The recipient filter is given in upper case and still finds the one reset message.
  const auto list = hooked.get("/api/test-hooks/outbox?recipient=DUENA@tienda-demo.cl");
  ASSERT_EQ(list.status, 200);
  ASSERT_EQ(list.body.size(), 1u);
  EXPECT_EQ(list.body[0]["channel"], "email");
  EXPECT_EQ(list.body[0]["subject"], "Restablece tu contraseña de Quelmora");
  // Another recipient's filter returns an empty list, not another account's messages.
  EXPECT_EQ(hooked.get("/api/test-hooks/outbox?recipient=caja@tienda-demo.cl").body.size(), 0u);
}

}  // namespace
}  // namespace quelmora::service::testing
