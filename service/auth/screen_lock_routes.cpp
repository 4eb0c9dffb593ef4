// The phone's side of an approval ("/desbloquear/{token}") and the switch that makes password
// sign-ins wait for it.

#include "auth/mobile_approvals.hpp"
#include "auth/webauthn/store.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"
#include "store/secrets.hpp"

namespace quelmora::service {

namespace {

std::string required_password(const json& body) {
  BodyFields fields(body);
  std::string password = fields.required_secret("current_password", "Ingresa tu contraseña actual.");
  fields.check();
  return password;
}

void check_password(RequestContext& ctx, const std::string& password) {
  bool matches = false;
  {
    const PasswordWork::Slot slot = ctx.state.passwords.work.enter();
    matches = password_matches(ctx.db(), ctx.auth().user_id, password);
  }
  if (!matches) throw text_error(401, "La contraseña actual no es correcta.");
}

}  // namespace

void register_screen_lock_routes(Router& router) {
  // mobile unlock information
  router.get("/api/screen-lock/mobile/info/([^/]+)", Access::SignedIn, [](RequestContext& ctx) {
    send_json(ctx.res, 200, approval_info(ctx.db(), ctx.state.config, ctx.params()[0], ctx.auth()));
  });

  // approve on the phone, optionally with the phone's fingerprint
  router.post("/api/screen-lock/mobile/approve/([^/]+)", Access::SignedIn, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const json* assertion = fields.raw("webauthn");
    const std::optional<std::string> ceremony_id = fields.optional_text("ceremony_id");
    const bool with_fingerprint = assertion && !assertion->is_null();
    if (with_fingerprint && !ceremony_id) fields.add_error("ceremony_id", "Falta la verificación con huella.");
    fields.check();

    Db& db = ctx.db();
    const Config& config = ctx.state.config;
    const std::string& token = ctx.params()[0];
    forbid_support_session(ctx.auth());
    // Taken (used up) on its own, so that it stays used whatever comes of the check.
    std::optional<webauthn::Ceremony> ceremony;
    if (with_fingerprint) ceremony = webauthn::take_ceremony(db, *ceremony_id, webauthn::kPurposeMobileApproval);
    Transaction tx(db);
    if (ceremony) {
      // The ceremony must have been started by this user for this very request.
      if (ceremony->user_id != ctx.auth().user_id || ceremony->target_token_hash != sha256_hex(token)) {
        throw text_error(400, "La verificación con huella no corresponde a esta solicitud.");
      }
      try {
        webauthn::check_assertion(db, config, *ceremony, *assertion);
      } catch (const webauthn::WebauthnError&) {
        throw text_error(400, "No pudimos validar tu huella. Intenta de nuevo o aprueba sin huella.");
      }
    }
    decide_approval(db, config, token, ctx.auth(), true);
    tx.commit();
    send_json(ctx.res, 200, json{{"status", "approved"}});
  });

  // deny on the phone
  router.post("/api/screen-lock/mobile/deny/([^/]+)", Access::SignedIn, [](RequestContext& ctx) {
    parse_object_body(ctx.req);
    decide_approval(ctx.db(), ctx.state.config, ctx.params()[0], ctx.auth(), false);
    send_json(ctx.res, 200, json{{"status", "denied"}});
  });

  // enable sign-in approval
  router.post("/api/screen-lock/login-approval/enable", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    forbid_support_session(ctx.auth());
    const std::string password = required_password(parse_object_body(ctx.req));
    Db& db = ctx.db();
    check_password(ctx, password);
    // Without a confirmed recovery address a lost phone would lock the owner out for good.
    if (!db.scalar("SELECT 1 FROM users WHERE id = ? AND recovery_email_verified_at IS NOT NULL", ctx.auth().user_id)) {
      throw text_error(409, "Primero configura y confirma tu correo de recuperación.");
    }
    db.run("UPDATE users SET require_mobile_login_approval = 1 WHERE id = ?", ctx.auth().user_id);
    send_json(ctx.res, 200, json{{"require_mobile_login_approval", true}});
  });

  // disable sign-in approval
  router.post("/api/screen-lock/login-approval/disable", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    forbid_support_session(ctx.auth());
    const std::string password = required_password(parse_object_body(ctx.req));
    Db& db = ctx.db();
    check_password(ctx, password);
    db.run("UPDATE users SET require_mobile_login_approval = 0 WHERE id = ?", ctx.auth().user_id);
    send_json(ctx.res, 200, json{{"require_mobile_login_approval", false}});
  });
}

}  // namespace quelmora::service
