// The screen lock of an owner's counter computer: its set-up (PIN or phone, and the timeout),
// the lock that survives a reload, the ways back in (PIN, fingerprint, the phone, or the password
// that turns the lock off), the phone's side of an approval ("/desbloquear/{token}"), and the
// switch that makes password sign-ins wait for the phone.

#include <algorithm>
#include <array>

#include "auth/mobile_approvals.hpp"
#include "auth/pin.hpp"
#include "auth/webauthn/store.hpp"
#include "common/clock.hpp"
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

constexpr std::array<std::int64_t, 7> kTimeouts{1, 5, 10, 15, 30, 60, 120};

// The password that confirms a change of the lock counts towards the sign-in lockout like any
// other password attempt: a session left open is no way to try passwords.
void check_current_password(RequestContext& ctx, const std::string& password) {
  Db& db = ctx.db();
  const std::int64_t user_id = ctx.auth().user_id;
  const std::string email = ctx.scope().user().at("email").get<std::string>();
  const bool matches = attempt_password(db, ctx.state.config, ctx.state.passwords, email,
                                        [&] { return password_matches(db, user_id, password); });
  if (!matches) throw text_error(401, "Contraseña incorrecta.");
}

std::int64_t read_timeout(BodyFields& fields) {
  const std::optional<std::int64_t> minutes = fields.optional_int("timeout_minutes");
  if (!minutes || std::find(kTimeouts.begin(), kTimeouts.end(), *minutes) == kTimeouts.end()) {
    fields.add_error("timeout_minutes", "Elige uno de los tiempos de bloqueo ofrecidos.");
    return 15;
  }
  return *minutes;
}

bool lock_is_set(Db& db, std::int64_t user_id) {
  return db.scalar("SELECT screen_lock_enabled FROM users WHERE id = ?", user_id).value_or(0) != 0;
}

void unlock_session(Db& db, std::int64_t session_id) {
  db.run("UPDATE auth_sessions SET screen_locked_at = NULL WHERE id = ?", session_id);
}

json lock_status(Db& db, const AuthContext& auth) {
  Stmt s = db.prepare(R"sql(
SELECT u.screen_lock_enabled, u.screen_lock_method, u.screen_lock_timeout_minutes, u.require_mobile_login_approval,
       u.pin_hash IS NOT NULL, s.screen_locked_at IS NOT NULL
FROM users u JOIN auth_sessions s ON s.user_id = u.id WHERE u.id = ? AND s.id = ?)sql");
  s.bind_all(auth.user_id, auth.session_id);
  if (!s.step()) throw text_error(404, texts::kNotFound);
  const bool enabled = s.int_at(0) != 0;
  json method = nullptr;
  if (enabled) method = s.opt_text_at(1).value_or("") == "mobile" ? "mobile" : "pin";
  return json{{"method", method},
              {"timeout_minutes", s.int_at(2)},
              {"require_mobile_login_approval", s.int_at(3) != 0},
              {"has_backup_pin", s.int_at(4) != 0},
              // A support session is never held behind the owner's lock.
              {"locked", s.int_at(5) != 0 && !auth.in_support_session()}};
}

}  // namespace

void register_screen_lock_routes(Router& router) {
  // lock status
  router.get("/api/screen-lock/status", Access::SignedIn, [](RequestContext& ctx) {
    send_json(ctx.res, 200, lock_status(ctx.db(), ctx.auth()));
  });

  // lockScreen: the lock is remembered for this session until an unlock succeeds, so a reload
  // does not lift it.
  router.post("/api/screen-lock/lock", Access::SignedIn, [](RequestContext& ctx) {
    parse_object_body(ctx.req);
    Db& db = ctx.db();
    db.run("UPDATE auth_sessions SET screen_locked_at = COALESCE(screen_locked_at, ?) WHERE id = ?", now_iso(),
           ctx.auth().session_id);
    send_json(ctx.res, 200, lock_status(db, ctx.auth()));
  });

  // unlock with PIN
  router.post("/api/screen-lock/unlock", Access::SignedIn, [](RequestContext& ctx) {
    forbid_support_session(ctx.auth());
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string pin = fields.required_secret("pin", "Escribe tu PIN.");
    fields.check();
    Db& db = ctx.db();
    const std::int64_t user_id = ctx.auth().user_id;
    if (!db.scalar("SELECT 1 FROM users WHERE id = ? AND pin_hash IS NOT NULL", user_id)) {
      throw text_error(409, "No tienes un PIN configurado. Usa otro método para desbloquear.");
    }
    if (check_pin(db, ctx.state.config, ctx.state.passwords, {user_id}, pin) == 0) {
      throw text_error(401, "PIN incorrecto.");
    }
    unlock_session(db, ctx.auth().session_id);
    send_json(ctx.res, 200, json{{"locked", false}});
  });

  // unlock with fingerprint
  router.post("/api/screen-lock/unlock-webauthn", Access::SignedIn, [](RequestContext& ctx) {
    forbid_support_session(ctx.auth());
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string ceremony_id = fields.required_text("ceremony_id", "Falta la verificación con huella.");
    const json* assertion = fields.raw("credential");
    if (!assertion || !assertion->is_object()) fields.add_error("credential", "Falta la respuesta de la huella.");
    fields.check();
    Db& db = ctx.db();
    const webauthn::Ceremony ceremony = webauthn::take_ceremony(db, ceremony_id, webauthn::kPurposeScreenUnlock);
    if (ceremony.user_id != ctx.auth().user_id) throw text_error(400, "La verificación con huella no es tuya.");
    Transaction tx(db);
    try {
      webauthn::check_assertion(db, ctx.state.config, ceremony, *assertion);
    } catch (const webauthn::WebauthnError&) {
      throw text_error(401, "No pudimos validar la huella. Usa tu PIN.");
    }
    unlock_session(db, ctx.auth().session_id);
    tx.commit();
    send_json(ctx.res, 200, json{{"locked", false}});
  });

  // turn the lock off with the password (also the way back in without the phone)
  router.post("/api/screen-lock/disable", Access::SignedIn, [](RequestContext& ctx) {
    forbid_support_session(ctx.auth());
    const std::string password = required_password(parse_object_body(ctx.req));
    check_current_password(ctx, password);
    Db& db = ctx.db();
    const std::int64_t user_id = ctx.auth().user_id;
    Transaction tx(db);
    // The PIN stays: it is also the owner's PIN for authorizations at the counter.
    db.run("UPDATE users SET screen_lock_enabled = 0, screen_lock_method = NULL WHERE id = ?", user_id);
    db.run("UPDATE auth_sessions SET screen_locked_at = NULL WHERE user_id = ?", user_id);
    tx.commit();
    send_json(ctx.res, 200, lock_status(db, ctx.auth()));
  });

  // set up the PIN method; the password is asked every time, the first time too
  router.post("/api/screen-lock/setup-pin", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    forbid_support_session(ctx.auth());
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string pin = fields.required_secret("pin", "Escribe un PIN de 4 a 8 dígitos.");
    if (!pin.empty() && !is_valid_pin(pin)) fields.add_error("pin", "El PIN debe tener entre 4 y 8 dígitos numéricos.");
    const std::int64_t timeout = read_timeout(fields);
    const std::string password = fields.required_secret("current_password", "Tienes que escribir tu contraseña actual.");
    fields.check();
    check_current_password(ctx, password);
    Db& db = ctx.db();
    const std::int64_t user_id = ctx.auth().user_id;
    store_pin(db, ctx.state.passwords, user_id, pin);
    db.run(
        "UPDATE users SET screen_lock_enabled = 1, screen_lock_method = 'pin', screen_lock_timeout_minutes = ? "
        "WHERE id = ?",
        timeout, user_id);
    send_json(ctx.res, 200, lock_status(db, ctx.auth()));
  });

  // set up the phone method; changing from another method asks for the password
  router.post("/api/screen-lock/setup-mobile", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    forbid_support_session(ctx.auth());
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::int64_t timeout = read_timeout(fields);
    Db& db = ctx.db();
    const std::int64_t user_id = ctx.auth().user_id;
    const bool was_set = lock_is_set(db, user_id);
    std::string password;
    if (was_set) password = fields.required_secret("current_password", "Tienes que escribir tu contraseña actual.");
    fields.check();
    if (was_set) check_current_password(ctx, password);
    db.run(
        "UPDATE users SET screen_lock_enabled = 1, screen_lock_method = 'mobile', screen_lock_timeout_minutes = ? "
        "WHERE id = ?",
        timeout, user_id);
    send_json(ctx.res, 200, lock_status(db, ctx.auth()));
  });

  // mobile unlock request: the computer shows the phone's link as a QR code and polls with token
  router.post("/api/screen-lock/mobile/request", Access::SignedIn, [](RequestContext& ctx) {
    forbid_support_session(ctx.auth());
    parse_object_body(ctx.req);
    const SessionOrigin origin = origin_of(ctx);
    const PendingLogin pending = start_unlock_approval(
        ctx.db(), ctx.state.config, ctx.auth(), ApprovalRequester{ctx.auth().session_id, origin.device_label, origin.ip});
    send_json(ctx.res, 200,
              json{{"token", pending.pending_token},
                   {"unlock_url", pending.unlock_url},
                   {"expires_at", pending.expires_at}});
  });

  // mobile unlock status
  router.get("/api/screen-lock/mobile/status/([^/]+)", Access::SignedIn, [](RequestContext& ctx) {
    send_json(ctx.res, 200, json{{"status", unlock_approval_status(ctx.db(), ctx.params()[0], ctx.auth())}});
  });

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
