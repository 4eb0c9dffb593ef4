/*
 * Registers the sign-in operations: password login that opens a session, the current user's
 * profile with company and branches, and logout that revokes the calling session. The routes take
 * the database, session data and config from the request context.
 */
#include <algorithm>
#include <cctype>

#include "core/json_body.hpp"
#include "core/routes/routes.hpp"

namespace quelmora::service {

namespace {

// Each char is passed to tolower as unsigned char, so bytes above 127 in an e-mail cannot reach
// tolower as negative values.
std::string lower_ascii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

void register_auth_routes(Router& router) {
  // login
  router.post("/api/auth/login", Access::Public, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    // The address is lowercased before the credentials check, so the same address typed in any
    // ASCII case gives the same lookup.
    const std::string email = lower_ascii(fields.required_text("email", "Ingresa tu correo."));
    const std::string password = fields.required_secret("password", "Ingresa tu contraseña.");
    // This runs after both fields are read, so a body missing both gets both messages in one
    // answer.
    fields.check();

    Db& db = ctx.db();
    const auto user_id = check_credentials(db, email, password);
    // One message covers an unknown e-mail and a wrong password, so the answer does not tell the
    // two apart.
    if (!user_id) throw text_error(401, "Correo o contraseña incorrectos.");
    const IssuedSession session = open_session(db, *user_id, ctx.state.config.session_lifetime);
    // The scope is built from the new session's context, so the login answer holds the same user
    // and company shape as getMe.
    const CompanyScope scope(db, session.context);
    send_json(ctx.res, 200,
              json{{"access_token", session.access_token},
                   {"token_type", "bearer"},
                   {"expires_at", session.expires_at},
                   {"user", scope.user()},
                   {"company", scope.company()}});
  });

  // getMe
  router.get("/api/auth/me", Access::SignedIn, [](RequestContext& ctx) {
    const CompanyScope scope = ctx.scope();
    send_json(ctx.res, 200,
              json{{"user", scope.user()},
                   {"company", scope.company()},
                   {"branches", scope.branches()},
                   {"impersonation", nullptr}});
  });

  // logoutServerSession: the token stops working at once, for every later request.
  router.post("/api/auth/logout", Access::SignedIn, [](RequestContext& ctx) {
    // The session is taken from the caller's own auth context, so logout can only end the session
    // that made the request.
    revoke_session(ctx.db(), ctx.auth().session_id, "logout");
    send_json(ctx.res, 200, json{{"ok", true}});
  });
}

}  // namespace quelmora::service
