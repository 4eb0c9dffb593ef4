// Owner authorizations asked from the counter and answered by an owner on another device
// ("/autorizar"): the request, its status for the counter, the owner's view by link or by code,
// and the approval (signed-in session, fingerprint or PIN) or denial.

#include "auth/owner_authorizations.hpp"
#include "auth/pin.hpp"
#include "auth/webauthn/store.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"
#include "store/secrets.hpp"

namespace quelmora::service {

void register_authorization_routes(Router& router) {
  // createAuthorization
  router.post("/api/authorizations", Access::SignedIn, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string action_type = fields.required_text("action_type", "Indica la acción que necesita autorización.");
    if (!action_type.empty() && !is_authorized_action(action_type)) {
      fields.add_error("action_type", "Esta acción no requiere autorización del dueño.");
    }
    const std::optional<std::int64_t> ref_id = fields.optional_int("action_ref_id");
    if (!ref_id || *ref_id <= 0) fields.add_error("action_ref_id", "Indica el registro de la acción.");
    const bool refund = fields.optional_bool("refund").value_or(false);
    const std::optional<std::int64_t> amount = fields.optional_pesos("amount", 0, "El monto debe ser un número entero de pesos.");
    fields.check();
    const NewAuthorization created =
        create_authorization(ctx.db(), ctx.state.config, ctx.auth(), action_type, *ref_id, refund, amount);
    send_json(ctx.res, 201,
              json{{"token", created.token},
                   {"short_code", created.short_code},
                   {"approve_url", created.approve_url},
                   {"expires_at", created.expires_at}});
  });

  // getAuthorizationStatus (the counter's token)
  router.get("/api/authorizations/([^/]+)/status", Access::SignedIn, [](RequestContext& ctx) {
    send_json(ctx.res, 200, json{{"status", authorization_status(ctx.db(), ctx.auth(), ctx.params()[0])}});
  });

  // getAuthorizationByCode
  router.get("/api/authorizations/by-code/([^/]+)", Access::SignedIn, [](RequestContext& ctx) {
    send_json(ctx.res, 200, authorization_by_code(ctx.db(), ctx.auth(), ctx.params()[0]));
  });

  // getAuthorizationDetail (the owner's token)
  router.get("/api/authorizations/([^/]+)", Access::SignedIn, [](RequestContext& ctx) {
    send_json(ctx.res, 200, authorization_detail(ctx.db(), ctx.auth(), ctx.params()[0]));
  });

  // approveAuthorization: `{}` from the owner's own session elsewhere, or with a fingerprint,
  // or with the owner's PIN.
  router.post("/api/authorizations/([^/]+)/approve", Access::SignedIn, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const json* assertion = fields.raw("webauthn");
    const bool with_fingerprint = assertion && !assertion->is_null();
    const std::optional<std::string> ceremony_id = fields.optional_text("ceremony_id");
    if (with_fingerprint && (!assertion->is_object() || !ceremony_id)) {
      fields.add_error("webauthn", "Falta la verificación con huella.");
    }
    const json* pin_value = fields.raw("pin");
    const bool with_pin = pin_value && !pin_value->is_null();
    std::string pin;
    if (with_pin) pin = fields.required_secret("pin", "Escribe tu PIN.");
    fields.check();

    Db& db = ctx.db();
    const std::string& token = ctx.params()[0];
    // Refused before anything is verified or used up when this owner may not approve it.
    check_can_approve(db, ctx.auth(), token);
    std::string with = "session";
    if (with_fingerprint) {
      // The ceremony is used up whatever comes of the check.
      const webauthn::Ceremony ceremony = webauthn::take_ceremony(db, *ceremony_id, webauthn::kPurposeAuthorization);
      if (ceremony.user_id != ctx.auth().user_id || ceremony.target_token_hash != sha256_hex(token)) {
        throw text_error(400, "La verificación con huella no corresponde a esta solicitud.");
      }
      Transaction tx(db);
      try {
        webauthn::check_assertion(db, ctx.state.config, ceremony, *assertion);
      } catch (const webauthn::WebauthnError&) {
        throw coded_error(403, "No pudimos validar tu huella. Intenta de nuevo o usa tu PIN.",
                          "owner_authorization_invalid", "owner_authorization_invalid", json{{"pin_fallback", true}});
      }
      tx.commit();
      with = "fingerprint";
    } else if (with_pin) {
      if (check_pin(db, ctx.state.config, ctx.state.passwords, {ctx.auth().user_id}, pin) == 0) {
        throw coded_error(403, "PIN incorrecto.", "owner_authorization_invalid", "owner_authorization_invalid");
      }
      with = "pin";
    }
    decide_authorization(db, ctx.auth(), token, true, with);
    send_json(ctx.res, 200, json{{"status", "approved"}});
  });

  // denyAuthorization
  router.post("/api/authorizations/([^/]+)/deny", Access::SignedIn, [](RequestContext& ctx) {
    parse_object_body(ctx.req);
    decide_authorization(ctx.db(), ctx.auth(), ctx.params()[0], false, "");
    send_json(ctx.res, 200, json{{"status", "denied"}});
  });
}

}  // namespace quelmora::service
