// Fingerprint (WebAuthn) credentials: registration, the list and its care (names, tests,
// replacement), the options of the authentication ceremonies, and fingerprint sign-in.

#include "auth/mobile_approvals.hpp"
#include "auth/owner_authorizations.hpp"
#include "auth/webauthn/store.hpp"
#include "common/clock.hpp"
#include "http/request_params.hpp"
#include "common/email_address.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"
#include "store/secrets.hpp"

namespace quelmora::service {

namespace {

// On failure this records the error and returns a static empty object, so the caller holds a valid
// reference until fields.check() reports the collected errors.
const json& required_object(BodyFields& fields, std::string_view name, const char* message) {
  static const json empty = json::object();
  const json* v = fields.raw(name);
  if (!v || !v->is_object()) {
    fields.add_error(name, message);
    return empty;
  }
  return *v;
}

// Lowercases ASCII letters only; the cast to unsigned char keeps tolower defined for bytes above
// 127.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

void register_webauthn_routes(Router& router) {
  // webauthnLoginOptions
  router.post("/api/auth/webauthn/login/options", Access::Public, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    // The email is lowercased here and the query also compares with COLLATE NOCASE.
    const std::string email = lower(fields.required_text("email", "Ingresa tu correo."));
    fields.check();
    Db& db = ctx.db();
    const auto user_id = db.scalar("SELECT id FROM users WHERE email = ? COLLATE NOCASE AND is_active = 1", email);
    // Inactive accounts and unknown emails both get this 404, and no ceremony is created for them.
    if (!user_id) throw text_error(404, "Esta cuenta no tiene huella registrada en este equipo.");
    send_json(ctx.res, 200, webauthn::authentication_options(db, ctx.state.config, webauthn::kPurposeLogin, *user_id));
  });

  // webauthnLoginVerify
  router.post("/api/auth/webauthn/login/verify", Access::Public, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string email = lower(fields.required_text("email", "Ingresa tu correo."));
    const std::string ceremony_id = fields.required_text("ceremony_id", "Falta la verificación con huella.");
    const json& credential = required_object(fields, "credential", "Falta la respuesta de la huella.");
    fields.check();
    Db& db = ctx.db();
    const Config& config = ctx.state.config;
    // The ceremony is looked up for the login purpose only. The account found from the email must
    // be the user the ceremony was issued to.
    const webauthn::Ceremony ceremony = webauthn::take_ceremony(db, ceremony_id, webauthn::kPurposeLogin);
    const auto user_id = db.scalar("SELECT id FROM users WHERE email = ? COLLATE NOCASE AND is_active = 1", email);
    if (!user_id || *user_id != ceremony.user_id) {
      throw text_error(400, "La verificación con huella no corresponde a esta cuenta. Vuelve a intentarlo.");
    }
    // Whatever check_assertion writes and the new session are committed together at tx.commit();
    // an exception before that line leaves the transaction uncommitted.
    Transaction tx(db);
    try {
      webauthn::check_assertion(db, config, ceremony, credential);
    } catch (const webauthn::WebauthnError&) {
      // The reason inside WebauthnError is not shown to the client; every verification failure
      // becomes this one 401 text.
      throw text_error(401, "No pudimos validar tu huella. Intenta de nuevo o entra con tu contraseña.");
    }
    const IssuedSession session = open_session(db, *user_id, config.session_lifetime, origin_of(ctx));
    json answer = signed_in_answer(db, session);
    tx.commit();
    send_json(ctx.res, 200, answer);
  });

  // getWebauthnCredentials
  router.get("/api/webauthn/credentials", Access::SignedIn, [](RequestContext& ctx) {
    const json list = webauthn::list_credentials(ctx.db(), ctx.auth().user_id);
    // has_credentials is derived from whether the list is empty.
    send_json(ctx.res, 200, json{{"has_credentials", !list.empty()}, {"credentials", list}});
  });

  // renameWebauthnCredential
  router.patch("/api/webauthn/credentials/([0-9]+)", Access::SignedIn, [](RequestContext& ctx) {
    // A support session may read the list but is refused on every route that changes credentials
    // or starts a ceremony.
    forbid_support_session(ctx.auth());
    const std::int64_t id = path_id(ctx, 0, "Esta credencial no existe.");
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string name = fields.required_text("device_name", "Escribe un nombre para esta credencial.");
    if (count_characters(name) > 120) fields.add_error("device_name", "El nombre puede tener hasta 120 caracteres.");
    fields.check();
    Db& db = ctx.db();
    // The user_id condition confines the update to the caller's own credentials. An id belonging
    // to someone else changes no row and gets the same 404 as an id that does not exist.
    db.run("UPDATE webauthn_credentials SET device_name = ? WHERE id = ? AND user_id = ?", name, id, ctx.auth().user_id);
    if (db.changes() != 1) throw text_error(404, "Esta credencial no existe.");
    send_json(ctx.res, 200, json{{"id", id}, {"device_name", name}});
  });

  // deleteWebauthnCredential
  router.del("/api/webauthn/credentials/([0-9]+)", Access::SignedIn, [](RequestContext& ctx) {
    forbid_support_session(ctx.auth());
    const std::int64_t id = path_id(ctx, 0, "Esta credencial no existe.");
    Db& db = ctx.db();
    db.run("DELETE FROM webauthn_credentials WHERE id = ? AND user_id = ?", id, ctx.auth().user_id);
    if (db.changes() != 1) throw text_error(404, "Esta credencial no existe.");
    send_json(ctx.res, 200, json{{"deleted", true}});
  });

  // webauthnCredentialTestOptions: a ceremony only this credential can answer.
  router.post("/api/webauthn/credentials/([0-9]+)/test/options", Access::SignedIn, [](RequestContext& ctx) {
    forbid_support_session(ctx.auth());
    const std::int64_t id = path_id(ctx, 0, "Esta credencial no existe.");
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    // replacement_for_id is only checked to exist for this user; it is not passed on to
    // credential_test_options.
    const std::optional<std::int64_t> replacing = fields.optional_int("replacement_for_id");
    fields.check();
    Db& db = ctx.db();
    if (replacing && !db.scalar("SELECT 1 FROM webauthn_credentials WHERE id = ? AND user_id = ?", *replacing,
                                ctx.auth().user_id)) {
      throw text_error(404, "La credencial que reemplazas no existe.");
    }
    send_json(ctx.res, 200, webauthn::credential_test_options(db, ctx.state.config, ctx.auth().user_id, id));
  });

  // webauthnCredentialTestVerify
  router.post("/api/webauthn/credentials/([0-9]+)/test/verify", Access::SignedIn, [](RequestContext& ctx) {
    forbid_support_session(ctx.auth());
    const std::int64_t id = path_id(ctx, 0, "Esta credencial no existe.");
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string ceremony_id = fields.required_text("ceremony_id", "Falta la verificación con huella.");
    const json& credential = required_object(fields, "credential", "Falta la respuesta de la huella.");
    fields.check();
    Db& db = ctx.db();
    const webauthn::Ceremony ceremony = webauthn::take_ceremony(db, ceremony_id, webauthn::kPurposeCredentialTest);
    // The ceremony's target hash binds it to this credential id, so a test ceremony opened for one
    // credential cannot be used to verify another.
    if (ceremony.user_id != ctx.auth().user_id || ceremony.target_token_hash != webauthn::credential_test_target(id)) {
      throw text_error(400, "La prueba no corresponde a esta credencial.");
    }
    Transaction tx(db);
    std::int64_t answered = 0;
    try {
      answered = webauthn::check_assertion(db, ctx.state.config, ceremony, credential);
    } catch (const webauthn::WebauthnError&) {
      throw text_error(400, "No pudimos validar esta credencial.");
    }
    // Another credential of the same person answering proves nothing about this one.
    if (answered != id) throw text_error(400, "No pudimos validar esta credencial.");
    // The proof is recorded inside the same transaction as the assertion check; the replace route
    // later consumes it through take_proof.
    webauthn::record_proof(db, ceremony_id);
    tx.commit();
    send_json(ctx.res, 200, json{{"ok", true}, {"ceremony_id", ceremony_id}});
  });

  // replaceWebauthnCredential: retires the old credential once the new one passed a test.
  router.post("/api/webauthn/credentials/([0-9]+)/replace", Access::SignedIn, [](RequestContext& ctx) {
    forbid_support_session(ctx.auth());
    const std::int64_t old_id = path_id(ctx, 0, "Esta credencial no existe.");
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::optional<std::int64_t> new_id = fields.optional_int("new_credential_id");
    if (!new_id) fields.add_error("new_credential_id", "Falta la credencial nueva.");
    const std::string ceremony_id = fields.required_text("ceremony_id", "Falta la prueba de la credencial nueva.");
    fields.check();
    // Replacing a credential with itself is refused before any database access. fields.check() has
    // already guaranteed new_id holds a value.
    if (*new_id == old_id) throw text_error(409, "La credencial nueva debe ser otra que la anterior.");
    Db& db = ctx.db();
    const std::int64_t user_id = ctx.auth().user_id;
    Transaction tx(db);
    // Both credentials must belong to the caller, inside the transaction, before the proof is
    // consumed.
    for (const auto id : {old_id, *new_id}) {
      if (!db.scalar("SELECT 1 FROM webauthn_credentials WHERE id = ? AND user_id = ?", id, user_id)) {
        throw text_error(404, "Esta credencial no existe.");
      }
    }
    // take_proof is given the new credential's id and the ceremony, so only a passed test of that
    // exact credential allows the deletion.
    if (!webauthn::take_proof(db, ctx.state.config, user_id, *new_id, ceremony_id)) {
      throw text_error(409, "Prueba la credencial nueva antes de retirar la anterior.");
    }
    // Only the old row is deleted; the new credential stays as it was registered.
    db.run("DELETE FROM webauthn_credentials WHERE id = ? AND user_id = ?", old_id, user_id);
    tx.commit();
    send_json(ctx.res, 200, json{{"replaced", true}, {"credential_id", *new_id}});
  });

  // webauthnRegisterOptions
  router.post("/api/webauthn/register/options", Access::SignedIn, [](RequestContext& ctx) {
    forbid_support_session(ctx.auth());
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    // When resident_key is omitted it defaults to "preferred"; any value other than the three
    // listed is a field error.
    const std::string resident_key = fields.optional_text("resident_key").value_or("preferred");
    if (resident_key != "preferred" && resident_key != "discouraged" && resident_key != "required") {
      fields.add_error("resident_key", "Debe ser \"preferred\", \"discouraged\" o \"required\".");
    }
    fields.check();
    send_json(ctx.res, 200,
              webauthn::registration_options(ctx.db(), ctx.state.config, ctx.auth().user_id, resident_key));
  });

  // webauthnRegisterVerify
  router.post("/api/webauthn/register/verify", Access::SignedIn, [](RequestContext& ctx) {
    forbid_support_session(ctx.auth());
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string ceremony_id = fields.required_text("ceremony_id", "Falta la verificación con huella.");
    const json& credential = required_object(fields, "credential", "Falta la respuesta de la huella.");
    const std::optional<std::string> device_name = fields.optional_text("device_name");
    if (device_name && count_characters(*device_name) > 120) {
      fields.add_error("device_name", "El nombre puede tener hasta 120 caracteres.");
    }
    fields.check();
    Db& db = ctx.db();
    const webauthn::Ceremony ceremony = webauthn::take_ceremony(db, ceremony_id, webauthn::kPurposeRegistration);
    // A registration ceremony can only be completed by the signed-in user it was issued to.
    if (ceremony.user_id != ctx.auth().user_id) throw text_error(400, "La verificación con huella no es tuya.");
    Transaction tx(db);
    std::int64_t id = 0;
    try {
      // register_credential answers the new row's id, which is sent back with status 201 once the
      // transaction commits.
      id = webauthn::register_credential(db, ctx.state.config, ceremony, credential, device_name);
    } catch (const webauthn::WebauthnError&) {
      throw text_error(400, "No pudimos registrar la huella. Intenta de nuevo.");
    }
    tx.commit();
    send_json(ctx.res, 201, json{{"credential_id", id}});
  });

  // webauthnAuthOptions: a ceremony of the signed-in user, bound to the request it approves.
  router.post("/api/webauthn/authenticate/options", Access::SignedIn, [](RequestContext& ctx) {
    forbid_support_session(ctx.auth());
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string purpose = fields.required_text("purpose", "Falta el propósito de la verificación.");
    const std::optional<std::string> target = fields.optional_text("target_token");
    // The two approval purposes need a target token; screen unlock needs none. Any other non-empty
    // purpose is a field error.
    const bool approves = purpose == webauthn::kPurposeMobileApproval || purpose == webauthn::kPurposeAuthorization;
    if (!purpose.empty() && purpose != webauthn::kPurposeScreenUnlock && !approves) {
      fields.add_error("purpose", "Propósito de verificación desconocido.");
    }
    if (approves && !target) fields.add_error("target_token", "Falta la solicitud que apruebas.");
    fields.check();
    Db& db = ctx.db();
    std::optional<std::string> target_hash;
    if (purpose == webauthn::kPurposeMobileApproval) {
      // Only for a request of this user that still waits (404 otherwise).
      const json info = approval_info(db, ctx.state.config, *target, ctx.auth());
      // approval_info does the ownership check. Here the request must still have the status
      // "pending".
      if (info["status"] != "pending") throw text_error(409, "Esta solicitud ya no está pendiente.");
      // Only the hex SHA-256 of the token is handed on, so the ceremony is bound to the request
      // without carrying the token itself.
      target_hash = sha256_hex(*target);
    } else if (purpose == webauthn::kPurposeAuthorization) {
      // Only for an owner of the company, for a request this session may approve.
      check_can_approve(db, ctx.auth(), *target);
      target_hash = sha256_hex(*target);
    }
    send_json(ctx.res, 200,
              webauthn::authentication_options(db, ctx.state.config, purpose, ctx.auth().user_id, target_hash));
  });
}

}  // namespace quelmora::service
