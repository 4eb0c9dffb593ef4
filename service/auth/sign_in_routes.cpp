// Sign-in (password, phone approval), the signed-in context, renewal, sign-out and registration.

#include <fmt/format.h>

#include "auth/device_label.hpp"
#include "auth/helper_limits.hpp"
#include "auth/mobile_approvals.hpp"
#include "auth/sign_in_guard.hpp"
#include "common/clock.hpp"
#include "common/company_scope.hpp"
#include "common/email_address.hpp"
#include "common/rut.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"
#include "store/secrets.hpp"

namespace quelmora::service {

namespace {

constexpr const char* kWrongCredentials = "Correo o contraseña incorrectos.";
constexpr const char* kShortPassword = "La contraseña debe tener al menos 8 caracteres.";

std::string lower_trimmed(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

json pending_answer(const PendingLogin& pending) {
  return json{{"requires_mobile_approval", true},
              {"pending_token", pending.pending_token},
              {"unlock_url", pending.unlock_url},
              {"expires_at", pending.expires_at}};
}

void check_length(BodyFields& fields, std::string_view name, const std::string& value, std::size_t max,
                  const char* message) {
  if (count_characters(value) > max) fields.add_error(name, message);
}

}  // namespace

SessionOrigin origin_of(const RequestContext& ctx) {
  return SessionOrigin{device_label(ctx.req.get_header_value("User-Agent")), ctx.req.remote_addr, std::nullopt};
}

json signed_in_answer(Db& db, const IssuedSession& session) {
  const CompanyScope scope(db, session.context);
  return json{{"access_token", session.access_token},
              {"token_type", "bearer"},
              {"expires_at", session.expires_at},
              {"user", scope.user()},
              {"company", scope.company()}};
}

void register_auth_routes(Router& router) {
  // login
  router.post("/api/auth/login", Access::Public, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string email = lower_trimmed(fields.required_text("email", "Ingresa tu correo."));
    const std::string password = fields.required_secret("password", "Ingresa tu contraseña.");
    fields.check();

    Db& db = ctx.db();
    const Config& config = ctx.state.config;
    std::optional<std::int64_t> user_id;
    attempt_password(db, config, ctx.state.passwords, email, [&] {
      user_id = check_credentials(db, email, password);
      return user_id.has_value();
    });
    if (!user_id) throw text_error(401, kWrongCredentials);

    if (db.scalar("SELECT require_mobile_login_approval FROM users WHERE id = ?", *user_id).value_or(0) != 0) {
      // A browser that still holds a session of this user is the one asking: it may not approve
      // its own request.
      const auto asking = try_authenticate(db, ctx.req.get_header_value("Authorization"));
      const SessionOrigin origin = origin_of(ctx);
      const ApprovalRequester requester{
          asking && asking->user_id == *user_id ? std::optional(asking->session_id) : std::nullopt,
          origin.device_label, origin.ip};
      send_json(ctx.res, 200, pending_answer(start_login_approval(db, config, *user_id, requester)));
      return;
    }
    send_json(ctx.res, 200, signed_in_answer(db, open_session(db, *user_id, config.session_lifetime, origin_of(ctx))));
  });

  // loginPasswordless: a sign-in approved from the user's phone, without the password.
  router.post("/api/auth/login/passwordless", Access::Public, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string email = lower_trimmed(fields.required_text("email", "Ingresa tu correo."));
    fields.check();
    Db& db = ctx.db();
    const Config& config = ctx.state.config;
    count_helper_request(db, config, SignInHelper::PhoneApproval, email, ctx.req.remote_addr);
    // The same answer as for an account, so the page does not tell which addresses exist; its
    // token leads nowhere and its status poll answers "not found" (expired).
    auto send_decoy = [&] {
      json decoy = pending_answer(PendingLogin{new_token(),
                                               fmt::format("{}/desbloquear/{}", config.public_origin, new_token()),
                                               iso_utc(std::chrono::system_clock::now() + config.approval_lifetime)});
      decoy.erase("requires_mobile_approval");
      send_json(ctx.res, 200, decoy);
    };
    const auto user_id = db.scalar("SELECT id FROM users WHERE email = ? COLLATE NOCASE AND is_active = 1", email);
    if (!user_id) {
      send_decoy();
      return;
    }
    const SessionOrigin origin = origin_of(ctx);
    const auto asking = try_authenticate(db, ctx.req.get_header_value("Authorization"));
    const ApprovalRequester requester{
        asking && asking->user_id == *user_id ? std::optional(asking->session_id) : std::nullopt, origin.device_label,
        origin.ip};
    std::optional<PendingLogin> pending;
    try {
      pending = start_login_approval(db, config, *user_id, requester);
    } catch (const ApiError& e) {
      // A refusal only an account can get (too many requests already waiting) would tell that the
      // address has one: it gets the unknown address's answer, and the phone nothing new.
      if (e.status() != 429) throw;
      send_decoy();
      return;
    }
    json answer = pending_answer(*pending);
    answer.erase("requires_mobile_approval");
    send_json(ctx.res, 200, answer);
  });

  // getLoginPendingStatus: polled by the waiting computer; collects the session once approved.
  router.get("/api/auth/login-pending-status/([^/]+)", Access::Public, [](RequestContext& ctx) {
    send_json(ctx.res, 200, collect_login_approval(ctx.db(), ctx.state.config, ctx.params()[0], origin_of(ctx)));
  });

  // resendLoginPush
  router.post("/api/auth/login-pending/([^/]+)/resend-push", Access::Public, [](RequestContext& ctx) {
    parse_object_body(ctx.req);
    send_json(ctx.res, 200, resend_login_approval(ctx.db(), ctx.state.config, ctx.params()[0]));
  });

  // getMe
  router.get("/api/auth/me", Access::SignedIn, [](RequestContext& ctx) {
    const CompanyScope scope = ctx.scope();
    send_json(ctx.res, 200,
              json{{"user", scope.user()},
                   {"company", scope.company()},
                   {"branches", scope.branches()},
                   {"impersonation", scope.impersonation()}});
  });

  // renewSession: a new token for the same session; the old one lingers briefly for requests
  // already on their way.
  router.post("/api/auth/renew", Access::SignedIn, [](RequestContext& ctx) {
    if (ctx.auth().via_previous_token) {
      throw text_error(409, "Esta sesión ya se renovó en otra pestaña.");
    }
    const Config& config = ctx.state.config;
    const IssuedSession session =
        renew_session(ctx.db(), ctx.auth(), config.session_lifetime, config.renewed_token_grace);
    send_json(ctx.res, 200,
              json{{"access_token", session.access_token}, {"token_type", "bearer"}, {"expires_at", session.expires_at}});
  });

  // logoutServerSession: the token stops working at once, for every later request.
  router.post("/api/auth/logout", Access::SignedIn, [](RequestContext& ctx) {
    revoke_session(ctx.db(), ctx.auth().session_id, "logout");
    send_json(ctx.res, 200, json{{"ok", true}});
  });

  // register: a new company with its first branch and its owner, signed in.
  router.post("/api/auth/register", Access::Public, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string company_name = fields.required_text("company_name", "Ingresa el nombre de la empresa.");
    const std::string company_rut = fields.required_text("company_rut", "Ingresa el RUT de la empresa.");
    const std::string branch_name = fields.optional_text("branch_name").value_or("Casa Matriz");
    const std::string full_name = fields.required_text("full_name", "Ingresa tu nombre.");
    const std::string email_text = fields.required_text("email", "Ingresa tu correo.");
    const std::string password = fields.required_secret("password", "Ingresa una contraseña.");
    const bool accepted = fields.optional_bool("accepted_terms").value_or(false);
    check_length(fields, "company_name", company_name, 200, "El nombre de la empresa es demasiado largo.");
    check_length(fields, "branch_name", branch_name, 120, "El nombre de la sucursal es demasiado largo.");
    check_length(fields, "full_name", full_name, 120, "El nombre es demasiado largo.");
    fields.check();

    // The same checks, in the same order, as the registration form.
    if (count_characters(password) < 8) throw text_error(422, kShortPassword);
    const auto rut = normalize_rut(company_rut);
    if (!rut) throw text_error(422, "El RUT de la empresa no es válido. Revisa el dígito verificador.");
    if (!accepted) {
      throw text_error(422,
                       "Debes aceptar los Términos y Condiciones y la Política de Privacidad para continuar.");
    }
    const auto email = normalize_email(email_text);
    if (!email) throw text_error(422, "Ingresa un correo válido.");
    std::string password_hash;
    {
      const PasswordWork::Slot slot = ctx.state.passwords.work.enter();
      password_hash = hash_secret(password);
    }

    Db& db = ctx.db();
    Transaction tx(db);
    if (db.scalar("SELECT 1 FROM users WHERE email = ? COLLATE NOCASE", *email)) {
      throw text_error(409, "Ya existe una cuenta con ese correo. Inicia sesión o recupera tu contraseña.");
    }
    if (db.scalar("SELECT 1 FROM companies WHERE rut = ?", *rut)) {
      throw text_error(409, "Ya hay una empresa registrada con ese RUT.");
    }
    const std::string now = now_iso();
    // Workshop, reservations and achievements start on, as for any company that never chose.
    // Support access starts on too, written out rather than left to the column's default.
    db.run(
        "INSERT INTO companies (name, rut, workshop_enabled, reservations_enabled, gamification_enabled, "
        "support_access_enabled, created_at) VALUES (?, ?, 1, 1, 1, 1, ?)",
        company_name, *rut, now);
    const std::int64_t company_id = db.last_insert_id();
    db.run("INSERT INTO branches (company_id, name, sells_at_counter, created_at) VALUES (?, ?, 1, ?)", company_id,
           branch_name, now);
    const std::int64_t branch_id = db.last_insert_id();
    db.run(
        "INSERT INTO users (company_id, email, full_name, role, default_branch_id, password_hash, created_at) "
        "VALUES (?, ?, ?, 'owner', ?, ?, ?)",
        company_id, *email, full_name, branch_id, password_hash, now);
    const std::int64_t user_id = db.last_insert_id();
    const IssuedSession session = open_session(db, user_id, ctx.state.config.session_lifetime, origin_of(ctx));
    json answer = signed_in_answer(db, session);
    tx.commit();
    send_json(ctx.res, 201, answer);
  });
}

}  // namespace quelmora::service
