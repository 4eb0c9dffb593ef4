// The cash register of each branch: the open session, its detail and history, opening, movements,
// closing, what the close dialog reads, and the owners' review of closes. Every operation on a
// branch or a session checks that the caller works there; money-moving ones run once per key.

#include "cash/cash_close.hpp"
#include "cash/cash_movements.hpp"
#include "cash/cash_reviews.hpp"
#include "cash/cash_sessions.hpp"
#include "common/company_scope.hpp"
#include "http/json_body.hpp"
#include "http/request_params.hpp"
#include "http/routes.hpp"
#include "store/idempotency.hpp"

namespace quelmora::service {

namespace {

constexpr const char* kNoSession = "La caja no existe.";

CashSessionRef session_param(RequestContext& ctx) {
  return cash_session_for_caller(ctx.scope(), path_id(ctx, 0, kNoSession));
}

// Runs `operation` once per key of the body and answers what it stored. The key is taken when
// present; an opening without one still cannot happen twice, since a branch has one drawer.
void answer_once(RequestContext& ctx, const json& body, bool key_required, int status,
                 const std::function<json()>& operation) {
  if (!key_required && !body.contains("idempotency_key")) {
    send_json(ctx.res, status, operation());
    return;
  }
  const std::string key = idempotency_key_of(body);
  const StoredAnswer answer = once_per_key(ctx.db(), ctx.auth().company_id, key, body,
                                           [&] { return StoredAnswer{status, operation()}; });
  send_json(ctx.res, answer.status, answer.body);
}

}  // namespace

void register_cash_routes(Router& router) {
  // getCurrentCashSession: the open session of the branch, or null.
  router.get("/api/cash/current", Access::SignedIn, [](RequestContext& ctx) {
    const std::int64_t branch_id = query_branch_id(ctx);
    ctx.scope().require_branch_for_caller(branch_id);
    const auto id = open_cash_session_id(ctx.db(), branch_id);
    send_json(ctx.res, 200, id ? cash_session_json(ctx.db(), *id, ctx.auth(), false) : json(nullptr));
  });

  // listCashSessions
  router.get("/api/cash/sessions", Access::SignedIn, [](RequestContext& ctx) {
    const std::int64_t branch_id = query_branch_id(ctx);
    const std::string only_closed = ctx.req.get_param_value("only_closed");
    if (!only_closed.empty() && only_closed != "true" && only_closed != "false") {
      throw field_errors({{json{"query", "only_closed"}, "Debe ser true o false."}});
    }
    const std::int64_t limit = query_int(ctx, "limit").value_or(50);
    if (limit < 1 || limit > 1000) throw field_errors({{json{"query", "limit"}, "Debe estar entre 1 y 1000."}});
    ctx.scope().require_branch_for_caller(branch_id);
    send_json(ctx.res, 200, list_cash_sessions(ctx.db(), branch_id, only_closed == "true", limit, ctx.auth()));
  });

  // getCashSessionDetail
  router.get("/api/cash/sessions/(\\d+)", Access::SignedIn, [](RequestContext& ctx) {
    const CashSessionRef session = session_param(ctx);
    send_json(ctx.res, 200, cash_session_json(ctx.db(), session.id, ctx.auth(), true));
  });

  // getCashOpeningSuggestion
  router.get("/api/cash/opening-suggestion", Access::SignedIn, [](RequestContext& ctx) {
    const std::int64_t branch_id = query_branch_id(ctx);
    ctx.scope().require_branch_for_caller(branch_id);
    send_json(ctx.res, 200, cash_opening_suggestion(ctx.db(), branch_id, std::chrono::system_clock::now()));
  });

  // openCashSession
  router.post("/api/cash/sessions", Access::SignedIn, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    // The branch is checked before any stored answer is looked up, so a key cannot replay another
    // branch's drawer to someone who does not work there.
    if (const auto it = body.find("branch_id"); it != body.end() && it->is_number_integer()) {
      ctx.scope().require_branch_for_caller(it->get<std::int64_t>());
    }
    answer_once(ctx, body, false, 201, [&] { return open_cash_session(ctx.db(), ctx.auth(), body); });
  });

  // addCashMovement
  router.post("/api/cash/sessions/(\\d+)/movement", Access::SignedIn, [](RequestContext& ctx) {
    const CashSessionRef session = session_param(ctx);
    const json body = parse_object_body(ctx.req);
    answer_once(ctx, body, true, 201, [&] { return add_cash_movement(ctx.db(), ctx.auth(), session.id, body); });
  });

  // listCashPendingSales
  router.get("/api/cash/sessions/(\\d+)/pending-sales", Access::SignedIn, [](RequestContext& ctx) {
    const CashSessionRef session = session_param(ctx);
    send_json(ctx.res, 200, cash_pending_sales(ctx.db(), session.id));
  });

  // getCashTerminalReport
  router.get("/api/cash/sessions/(\\d+)/terminal-report", Access::SignedIn, [](RequestContext& ctx) {
    const CashSessionRef session = session_param(ctx);
    send_json(ctx.res, 200, cash_terminal_report(ctx.db(), session.id));
  });

  // closeCashSession
  router.post("/api/cash/sessions/(\\d+)/close", Access::SignedIn, [](RequestContext& ctx) {
    const CashSessionRef session = session_param(ctx);
    const json body = parse_object_body(ctx.req);
    answer_once(ctx, body, true, 200, [&] { return close_cash_session(ctx.db(), ctx.auth(), session.id, body); });
  });

  // linkCashTerminalCharges: with no terminal reporting charges there is nothing to link.
  router.post("/api/cash/sessions/(\\d+)/link-terminal-charges", Access::SignedIn, [](RequestContext& ctx) {
    session_param(ctx);
    parse_object_body(ctx.req);
    send_json(ctx.res, 200, json{{"linked", 0}});
  });

  // listClosingsToReview
  router.get("/api/cash/reviews", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    const std::int64_t days = query_int(ctx, "days").value_or(30);
    if (days < 1 || days > 365) throw field_errors({{json{"query", "days"}, "Debe estar entre 1 y 365."}});
    send_json(ctx.res, 200,
              closings_to_review(ctx.db(), ctx.auth().company_id, days, std::chrono::system_clock::now()));
  });

  // ackClosingReview
  router.post("/api/cash/sessions/(\\d+)/review-ack", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    const std::int64_t session_id = path_id(ctx, 0, kNoSession);
    ack_closing_review(ctx.db(), ctx.auth(), session_id, parse_object_body(ctx.req));
    send_json(ctx.res, 200, json{{"ok", true}});
  });
}

}  // namespace quelmora::service
