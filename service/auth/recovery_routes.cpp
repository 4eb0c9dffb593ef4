// Password reset, access recovery through the recovery address, and that address's
// confirmation. Every link is single use and expires; the answers to requests never tell
// whether an address has an account, and asking again and again is refused alike for any
// address (helper_limits.hpp).

#include <fmt/format.h>

#include "auth/email_tokens.hpp"
#include "auth/helper_limits.hpp"
#include "auth/sign_in_guard.hpp"
#include "common/clock.hpp"
#include "common/email_address.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"
#include "store/outbox.hpp"
#include "store/secrets.hpp"

namespace quelmora::service {

namespace {

constexpr const char* kShortPassword = "La contraseña debe tener al menos 8 caracteres.";

// One active user as read by active_account. recovery_verified is true once the recovery address
// has a confirmation time.
struct Account {
  std::int64_t id = 0;
  std::int64_t company_id = 0;
  std::string email;
  std::string full_name;
  std::optional<std::string> recovery_email;
  bool recovery_verified = false;
};

// The column is formatted into the SQL text, so it must be a column name written in this file and
// never request input; only the value is bound. The last selected column turns the confirmation
// timestamp into 0 or 1.
std::optional<Account> active_account(Db& db, std::string_view column, const std::string& value) {
  Stmt s = db.prepare(fmt::format(
      "SELECT id, company_id, email, full_name, recovery_email, recovery_email_verified_at IS NOT NULL "
      "FROM users WHERE {} = ? AND is_active = 1",
      column));
  s.bind_all(value);
  if (!s.step()) return std::nullopt;
  return Account{s.int_at(0), s.int_at(1), s.text_at(2), s.text_at(3), s.opt_text_at(4), s.int_at(5) != 0};
}

// Returns the text up to the first space, or the whole name when it has none, so an empty name
// gives an empty greeting.
std::string first_name(const std::string& full_name) {
  const auto space = full_name.find(' ');
  return space == std::string::npos ? full_name : full_name.substr(0, space);
}

// Reads the one required token field and throws any collected field error through check before
// returning.
std::string required_token(const json& body) {
  BodyFields fields(body);
  std::string token = fields.required_text("token", "Falta el código del link.");
  fields.check();
  return token;
}

// Only an expired link gets its own message. Every other outcome, including the account checks
// that pass Used, shares the "invalid or already used" answer.
[[noreturn]] void refuse_link(UsedEmailToken::Outcome outcome) {
  if (outcome == UsedEmailToken::Outcome::Expired) throw text_error(400, "Este link expiró. Pide uno nuevo.");
  throw text_error(400, "Este link no es válido o ya se usó. Pide uno nuevo.");
}

}  // namespace

void register_recovery_routes(Router& router) {
  // password reset request
  router.post("/api/auth/forgot-password", Access::Public, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string email_text = fields.required_text("email", "Ingresa tu correo.");
    fields.check();
    Db& db = ctx.db();
    const Config& config = ctx.state.config;
    const auto email = normalize_email(email_text);
    // Counted before the address is looked up and for every request, valid or not. An address that
    // does not normalize is counted under its raw text, so malformed input is limited like any
    // other.
    count_helper_request(db, config, SignInHelper::PasswordReset, email.value_or(email_text), ctx.req.remote_addr);
    if (email) {
      // Issuing the token and sending the email both go through db inside one transaction, which
      // is also committed when no account matched.
      Transaction tx(db);
      if (const auto account = active_account(db, "email", *email)) {
        const std::string token = issue_email_token(db, EmailTokenPurpose::PasswordReset, account->id,
                                                    account->email, config.password_reset_lifetime);
        const std::string link = fmt::format("{}/restablecer?token={}", config.public_origin, token);
        send_email(db, OutgoingMessage{
                           account->company_id, account->id, account->email, "Restablece tu contraseña de Quelmora",
                           fmt::format("Hola {}: abre este link para crear una nueva contraseña: {}\n"
                                       "El link expira en 1 hora y sirve una sola vez. Si no lo pediste, ignora este "
                                       "correo: tu contraseña no cambia.",
                                       first_name(account->full_name), link),
                           link});
      }
      tx.commit();
    }
    // The answer is the same whether or not the address is registered or valid, so it reveals
    // nothing about accounts.
    send_json(ctx.res, 200, json{{"message", "Si el correo está registrado, te enviamos un link."}});
  });

  // password reset
  router.post("/api/auth/reset-password", Access::Public, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string token = fields.required_text("token", "Falta el código del link.");
    const std::string password = fields.required_secret("password", "Ingresa la nueva contraseña.");
    fields.check();
    // Checked before any hashing or token use, so a short password leaves the link unused.
    if (count_characters(password) < 8) throw text_error(422, kShortPassword);
    // The slow Argon2id work is done, and its slot given back, before the transaction opens.
    std::string password_hash;
    {
      const PasswordWork::Slot slot = ctx.state.passwords.work.enter();
      password_hash = hash_secret(password);
    }

    Db& db = ctx.db();
    Transaction tx(db);
    // Using up the token is part of the transaction, so it counts only together with the stored
    // password, the revoked sessions and the cleared failures.
    const UsedEmailToken used = use_email_token(db, EmailTokenPurpose::PasswordReset, token);
    if (used.outcome != UsedEmailToken::Outcome::Ok) refuse_link(used.outcome);
    const auto account = active_account(db, "id", std::to_string(used.user_id));
    // A link is bound to the address it was sent to. If the user is gone or inactive, or the
    // sign-in address has changed since the link was sent, it is refused like a used link.
    if (!account || account->email != used.address) refuse_link(UsedEmailToken::Outcome::Used);
    db.run("UPDATE users SET password_hash = ? WHERE id = ?", password_hash, account->id);
    // Whoever knew the old password is signed out everywhere.
    revoke_user_sessions(db, account->id, "password_reset");
    // Failed sign-ins recorded for this address are cleared, so earlier failures do not hold back
    // the new password.
    clear_sign_in_failures(db, account->email);
    tx.commit();
    send_json(ctx.res, 200, json{{"message", "Contraseña actualizada."}});
  });

  // requestRecovery: a sign-in link to the confirmed recovery address.
  router.post("/api/auth/recovery/request", Access::Public, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string email_text = fields.required_text("email", "Ingresa tu correo de inicio de sesión.");
    fields.check();
    Db& db = ctx.db();
    const Config& config = ctx.state.config;
    const auto email = normalize_email(email_text);
    // Limited like the password reset: by address, or by raw text when the address is not valid,
    // and by remote address.
    count_helper_request(db, config, SignInHelper::Recovery, email.value_or(email_text), ctx.req.remote_addr);
    if (email) {
      Transaction tx(db);
      const auto account = active_account(db, "email", *email);
      // Only a confirmed recovery address receives a link. When the address is unconfirmed or
      // missing, nothing is sent and the answer stays the same.
      if (account && account->recovery_email && account->recovery_verified) {
        // The token is bound to the recovery address, which the login step compares again.
        const std::string token = issue_email_token(db, EmailTokenPurpose::RecoveryLogin, account->id,
                                                    *account->recovery_email, config.recovery_login_lifetime);
        const std::string link = fmt::format("{}/recuperar-acceso?token={}", config.public_origin, token);
        send_email(db, OutgoingMessage{
                           account->company_id, account->id, *account->recovery_email, "Tu link para entrar a Quelmora",
                           fmt::format("Hola {}: con este link entras directo a tu cuenta ({}): {}\n"
                                       "Sirve una sola vez y vence en 20 minutos. Si no lo pediste, ignora este correo.",
                                       first_name(account->full_name), account->email, link),
                           link});
      }
      tx.commit();
    }
    send_json(ctx.res, 200,
              json{{"message", "Si esa cuenta tiene un correo de recuperación confirmado, le enviamos un link."}});
  });

  // recoveryLogin: the link's token signs in, once, without password or phone.
  router.post("/api/auth/recovery/login", Access::Public, [](RequestContext& ctx) {
    // A missing token fails with its field error before the database is touched.
    const std::string token = required_token(parse_object_body(ctx.req));
    Db& db = ctx.db();
    Transaction tx(db);
    const UsedEmailToken used = use_email_token(db, EmailTokenPurpose::RecoveryLogin, token);
    if (used.outcome != UsedEmailToken::Outcome::Ok) refuse_link(used.outcome);
    // A link sent to an address the user has since replaced no longer counts.
    const auto account = active_account(db, "id", std::to_string(used.user_id));
    // Confirmation is checked again because set-email clears it whenever it saves an address, so a
    // pending new address also refuses older links.
    if (!account || !account->recovery_verified || account->recovery_email != used.address) {
      refuse_link(UsedEmailToken::Outcome::Used);
    }
    // The session is opened in the same transaction that uses up the token, so if building the
    // answer throws, neither takes effect.
    const IssuedSession session = open_session(db, account->id, ctx.state.config.session_lifetime, origin_of(ctx));
    json answer = signed_in_answer(db, session);
    tx.commit();
    send_json(ctx.res, 200, answer);
  });

  // confirmRecoveryEmail
  router.post("/api/auth/recovery/confirm", Access::Public, [](RequestContext& ctx) {
    const std::string token = required_token(parse_object_body(ctx.req));
    Db& db = ctx.db();
    Transaction tx(db);
    const UsedEmailToken used = use_email_token(db, EmailTokenPurpose::RecoveryConfirm, token);
    if (used.outcome != UsedEmailToken::Outcome::Ok) refuse_link(used.outcome);
    const auto account = active_account(db, "id", std::to_string(used.user_id));
    // A confirmation counts only for the address currently saved. A link for an address that has
    // since been replaced gets its own message rather than the generic one.
    if (!account || account->recovery_email != used.address) {
      throw text_error(400, "Este link es de un correo de recuperación que ya cambiaste. Usa el último que te enviamos.");
    }
    db.run("UPDATE users SET recovery_email_verified_at = ? WHERE id = ?", now_iso(), account->id);
    tx.commit();
    send_json(ctx.res, 200, json{{"message", "Correo de recuperación confirmado."}});
  });

  // setRecoveryEmail: saved unconfirmed, with a confirmation link sent to it.
  router.post("/api/auth/recovery/set-email", Access::SignedIn, [](RequestContext& ctx) {
    forbid_support_session(ctx.auth());
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string email_text = fields.required_text("email", "Ingresa el correo de recuperación.");
    const std::string password = fields.required_secret("current_password", "Ingresa tu contraseña actual.");
    fields.check();
    const auto email = normalize_email(email_text);
    if (!email) throw text_error(422, "Ingresa un correo válido.");
    Db& db = ctx.db();
    const Config& config = ctx.state.config;
    // The password is checked in a work slot before the transaction opens, so the Argon2id work
    // keeps no transaction open.
    bool matches = false;
    {
      const PasswordWork::Slot slot = ctx.state.passwords.work.enter();
      matches = password_matches(db, ctx.auth().user_id, password);
    }
    if (!matches) throw text_error(401, "La contraseña actual no es correcta.");
    Transaction tx(db);
    const auto account = active_account(db, "id", std::to_string(ctx.auth().user_id));
    if (!account) throw text_error(404, texts::kNotFound);
    // The new address is compared in its normalized form with the stored sign-in address.
    if (*email == account->email) {
      throw text_error(422, "El correo de recuperación debe ser distinto de tu correo de inicio de sesión.");
    }
    // Saving an address that is already confirmed changes nothing and sends no email. The
    // transaction is committed with no writes.
    if (account->recovery_email == *email && account->recovery_verified) {
      tx.commit();
      send_json(ctx.res, 200, json{{"message", "Ese correo de recuperación ya está confirmado."}});
      return;
    }
    // Any other address, or the same address still unconfirmed, replaces the saved one and drops
    // its confirmation. Recovery-login links then fail until the new link is used, and links for a
    // previous address no longer match.
    db.run("UPDATE users SET recovery_email = ?, recovery_email_verified_at = NULL WHERE id = ?", *email, account->id);
    const std::string token = issue_email_token(db, EmailTokenPurpose::RecoveryConfirm, account->id, *email,
                                                config.recovery_confirm_lifetime);
    const std::string link = fmt::format("{}/verificar-recuperacion?token={}", config.public_origin, token);
    send_email(db, OutgoingMessage{
                       account->company_id, account->id, *email, "Confirma tu correo de recuperación de Quelmora",
                       fmt::format("Hola {}: abre este link para confirmar que este correo es tuyo: {}\n"
                                   "Si algún día pierdes tu celular o tu contraseña, te mandaremos aquí un link para "
                                   "volver a entrar a tu cuenta ({}).",
                                   first_name(account->full_name), link, account->email),
                       link});
    // The new address, its token and the confirmation email are committed together.
    tx.commit();
    send_json(ctx.res, 200,
              json{{"message", fmt::format("Te enviamos un enlace a {} para confirmar tu correo de recuperación.",
                                           *email)}});
  });
}

}  // namespace quelmora::service
