// A person's own sign-in sessions (each sees only theirs) and the overview of their recovery net
// that the security page starts from.

#include "auth/webauthn/store.hpp"
#include "common/clock.hpp"
#include "http/json_body.hpp"
#include "http/request_params.hpp"
#include "http/routes.hpp"

namespace quelmora::service {

namespace {

// Shown in place of the stored device label for every session opened through a support access, so
// a support visit never reads as one of the user's own browsers.
constexpr const char* kSupportLabel = "Soporte Quelmora";

// The live sessions of the user, newest use first.
constexpr std::string_view kLiveSessions = R"sql(
SELECT id, device_label, ip, COALESCE(last_seen_at, created_at), support_access_id
FROM auth_sessions
WHERE user_id = ? AND revoked_at IS NULL AND expires_at > ?
ORDER BY COALESCE(last_seen_at, created_at) DESC, id DESC)sql";

// Matches by the label's ending only: "Firefox en Android" ends with " en Android" and counts. A
// label shorter than a suffix never matches it.
bool is_phone_label(std::string_view label) {
  for (const std::string_view phone : {" en Android", " en iPhone", " en iPad"}) {
    if (label.size() >= phone.size() && label.substr(label.size() - phone.size()) == phone) return true;
  }
  return false;
}

}  // namespace

// Each route here first refuses support sessions. Staff acting as an owner can neither list nor
// revoke the owner's sessions nor read the security overview.
void register_session_routes(Router& router) {
  // sessions
  router.get("/api/auth/sessions", Access::SignedIn, [](RequestContext& ctx) {
    forbid_support_session(ctx.auth());
    Stmt s = ctx.db().prepare(kLiveSessions);
    // The bound current time leaves out sessions whose expiry has passed. The query itself leaves
    // out revoked ones.
    s.bind_all(ctx.auth().user_id, now_iso());
    json list = json::array();
    while (s.step()) {
      // Every entry of the maker's staff shows as theirs, whatever browser they used.
      const bool support = !s.null_at(4);
      // is_current compares with the session id of this very request, which flags the caller's own
      // row.
      list.push_back(json{{"id", s.int_at(0)},
                          {"device_label", support ? std::string(kSupportLabel)
                                                   : s.opt_text_at(1).value_or("Dispositivo desconocido")},
                          {"is_current", s.int_at(0) == ctx.auth().session_id},
                          {"ip", s.null_at(2) ? json(nullptr) : json(s.text_at(2))},
                          {"last_seen_at", s.text_at(3)}});
    }
    // current_session_legacy is always answered as false.
    send_json(ctx.res, 200, json{{"sessions", list}, {"current_session_legacy", false}});
  });

  // revoke one
  router.post("/api/auth/sessions/([0-9]+)/revoke", Access::SignedIn, [](RequestContext& ctx) {
    forbid_support_session(ctx.auth());
    const std::int64_t id = path_id(ctx, 0, "Esta sesión no existe.");
    parse_object_body(ctx.req);
    Db& db = ctx.db();
    // The lookup is scoped to the caller's user id. Another user's session therefore gets the same
    // 404 as one that does not exist or is already revoked.
    if (!db.scalar("SELECT 1 FROM auth_sessions WHERE id = ? AND user_id = ? AND revoked_at IS NULL", id,
                   ctx.auth().user_id)) {
      throw text_error(404, "Esta sesión no existe.");
    }
    revoke_session(db, id, "revoked_by_user");
    send_json(ctx.res, 200, json{{"revoked", 1}});
  });

  // revoke the others
  router.post("/api/auth/sessions/revoke-others", Access::SignedIn, [](RequestContext& ctx) {
    forbid_support_session(ctx.auth());
    parse_object_body(ctx.req);
    Db& db = ctx.db();
    // The count is taken before revoking, and it is the number the answer reports. It covers the
    // caller's other unrevoked sessions, excluding the current one by id.
    const auto before = db.scalar("SELECT COUNT(*) FROM auth_sessions WHERE user_id = ? AND revoked_at IS NULL AND id <> ?",
                                  ctx.auth().user_id, ctx.auth().session_id);
    // The current session id is passed so the caller stays signed in.
    revoke_user_sessions(db, ctx.auth().user_id, "revoked_by_user", ctx.auth().session_id);
    send_json(ctx.res, 200, json{{"revoked", before.value_or(0)}});
  });

  // security overview
  router.get("/api/auth/security-overview", Access::SignedIn, [](RequestContext& ctx) {
    forbid_support_session(ctx.auth());
    Db& db = ctx.db();
    const std::int64_t user_id = ctx.auth().user_id;
    std::optional<std::string> phone;
    {
      Stmt s = db.prepare(kLiveSessions);
      s.bind_all(user_id, now_iso());
      // Rows come newest use first, so the first matching label wins. Support sessions are skipped
      // even if their stored label ends like a phone's.
      while (s.step() && !phone) {
        const std::string label = s.opt_text_at(1).value_or("");
        if (s.null_at(4) && is_phone_label(label)) phone = label;
      }
    }
    // Every webauthn credential of the user counts toward fingerprint_count.
    const auto fingerprints = db.scalar("SELECT COUNT(*) FROM webauthn_credentials WHERE user_id = ?", user_id);
    // No device subscribes to push notifications yet: phones hear of approvals through the
    // outbox only.
    send_json(ctx.res, 200,
              json{{"mobile_session", phone.has_value()},
                   {"mobile_session_label", phone ? json(*phone) : json(nullptr)},
                   {"push_mobile", false},
                   {"push_any", false},
                   {"fingerprint_count", fingerprints.value_or(0)}});
  });
}

}  // namespace quelmora::service
