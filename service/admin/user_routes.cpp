// The signed-in person's own account (name, picture, password) and the people who sell at a
// branch.

#include <fmt/format.h>

#include "auth/sign_in_guard.hpp"
#include "common/clock.hpp"
#include "common/company_scope.hpp"
#include "common/email_address.hpp"
#include "common/images.hpp"
#include "http/json_body.hpp"
#include "http/request_params.hpp"
#include "http/routes.hpp"
#include "store/secrets.hpp"

namespace quelmora::service {

namespace {

constexpr std::size_t kMinPassword = 8;
constexpr std::size_t kMaxName = 120;

}  // namespace

void register_user_routes(Router& router) {
  // updateMyProfile
  router.patch("/api/users/me", Access::SignedIn, [](RequestContext& ctx) {
    forbid_support_session(ctx.auth());
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    for (const auto& [key, value] : body.items()) {
      if (key != "full_name" && key != "avatar_url") {
        fields.add_error(std::string_view(key), "Este campo no se puede cambiar aquí.");
      }
    }
    std::optional<std::string> full_name;
    if (body.contains("full_name")) {
      full_name = fields.required_text("full_name", "Escribe tu nombre.");
      if (count_characters(*full_name) > kMaxName) fields.add_error("full_name", "El nombre es demasiado largo.");
    }
    const bool avatar_given = body.contains("avatar_url");
    const std::optional<std::string> avatar = avatar_given ? fields.optional_text("avatar_url") : std::nullopt;
    fields.check();

    Db& db = ctx.db();
    const std::int64_t user_id = ctx.auth().user_id;
    Transaction tx(db);
    // Only a picture this person uploaded here: an outside address would make every screen
    // that shows them fetch it.
    if (avatar && !is_own_avatar_url(db, user_id, *avatar)) {
      throw field_errors({{json{"body", "avatar_url"}, "Sube la foto antes de guardarla."}});
    }
    if (full_name && !full_name->empty()) db.run("UPDATE users SET full_name = ? WHERE id = ?", *full_name, user_id);
    if (avatar_given) {
      db.run("UPDATE users SET avatar_url = ? WHERE id = ?", avatar, user_id);
      drop_other_avatars(db, user_id, avatar.value_or(""));
    }
    json user = ctx.scope().user();
    tx.commit();
    send_json(ctx.res, 200, user);
  });

  // changeMyPassword
  router.post("/api/users/me/password", Access::SignedIn, [](RequestContext& ctx) {
    forbid_support_session(ctx.auth());
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string current = fields.required_secret("current_password", "Ingresa tu contraseña actual.");
    const std::string next = fields.required_secret("new_password", "Ingresa la contraseña nueva.");
    if (!next.empty() && count_characters(next) < kMinPassword) {
      fields.add_error("new_password", "La contraseña debe tener al menos 8 caracteres.");
    }
    fields.check();

    Db& db = ctx.db();
    const Config& config = ctx.state.config;
    const std::int64_t user_id = ctx.auth().user_id;
    const std::string email = ctx.scope().user().at("email").get<std::string>();
    // The same failure count as the sign-in page: a session left open is no way to try passwords.
    const bool matches = attempt_password(db, config, ctx.state.passwords, email,
                                          [&] { return password_matches(db, user_id, current); });
    if (!matches) throw text_error(400, "La contraseña actual no es correcta.");
    std::string hash;
    {
      const PasswordWork::Slot slot = ctx.state.passwords.work.enter();
      hash = hash_secret(next);
    }
    Transaction tx(db);
    db.run("UPDATE users SET password_hash = ? WHERE id = ?", hash, user_id);
    // Whoever else was signed in with the old password is out; this session goes on.
    revoke_user_sessions(db, user_id, "password_changed", ctx.auth().session_id);
    tx.commit();
    ctx.res.status = 204;
  });

  // uploadUserAvatar
  router.post("/api/uploads/user-avatar", Access::SignedIn, [](RequestContext& ctx) {
    forbid_support_session(ctx.auth());
    if (!ctx.req.is_multipart_form_data() || !ctx.req.has_file("file")) {
      throw field_errors({{json{"body", "file"}, "Adjunta una imagen."}});
    }
    const auto file = ctx.req.get_file_value("file");
    if (file.content.empty()) throw field_errors({{json{"body", "file"}, "La imagen está vacía."}});
    const std::size_t limit = ctx.state.config.max_avatar_bytes;
    if (file.content.size() > limit) {
      throw text_error(413, fmt::format("La imagen pesa más de {} MB. Elige una más liviana.",
                                        (limit + 999'999) / 1'000'000));
    }
    const auto kind = sniff_image(file.content);
    if (!kind) throw text_error(415, "La imagen debe ser PNG, JPEG o WebP.");
    Db& db = ctx.db();
    const std::string url = store_avatar(db, ctx.auth().company_id, ctx.auth().user_id, *kind, file.content);
    send_json(ctx.res, 201, json{{"avatar_url", url}});
  });

  // The stored pictures themselves. Public, as <img> sends no token: the names are random and
  // long enough not to be guessed.
  router.get("/media/avatars/([A-Za-z0-9_-]{20,64}\\.(?:png|jpg|webp))", Access::Public, [](RequestContext& ctx) {
    const auto image = load_avatar(ctx.db(), ctx.params()[0]);
    if (!image) throw text_error(404, texts::kNotFound);
    ctx.res.set_content(image->bytes, image->content_type.c_str());
    ctx.res.set_header("X-Content-Type-Options", "nosniff");
    ctx.res.set_header("Content-Security-Policy", "default-src 'none'; sandbox");
    // A name is never reused for other bytes.
    ctx.res.set_header("Cache-Control", "public, max-age=31536000, immutable");
  });

  // listSellersForBranch: the owners, who sell anywhere, and the cashiers of that branch.
  router.get("/api/users/sellers", Access::SignedIn, [](RequestContext& ctx) {
    const std::int64_t branch_id = query_branch_id(ctx);
    const CompanyScope scope = ctx.scope();
    scope.require_branch_for_caller(branch_id);
    send_json(ctx.res, 200, scope.branch_sellers(branch_id));
  });
}

}  // namespace quelmora::service
