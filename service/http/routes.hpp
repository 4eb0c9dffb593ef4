/*
 * Declares one function per subsystem that adds that subsystem's routes to a shared Router, and
 * register_all_routes calls all of the ordinary ones in turn. The two test-hook registrations are
 * declared here but left out of register_all_routes, so a caller must add them separately, and
 * only in test mode. The two helpers at the end are shared by the routes that sign someone in.
 */
#pragma once

#include "auth/auth.hpp"
#include "http/router.hpp"

namespace quelmora::service {

// Each subsystem registers its own operations from its own file.
void register_health_routes(Router& router);
void register_auth_routes(Router& router);
void register_recovery_routes(Router& router);
void register_admin_routes(Router& router);
void register_screen_lock_routes(Router& router);
void register_authorization_routes(Router& router);
void register_session_routes(Router& router);
void register_webauthn_routes(Router& router);
void register_company_routes(Router& router);
void register_branch_routes(Router& router);
void register_update_routes(Router& router);
void register_user_routes(Router& router);
void register_product_routes(Router& router);
void register_stock_routes(Router& router);
void register_category_routes(Router& router);
void register_supplier_routes(Router& router);
void register_product_photo_routes(Router& router);
void register_pos_routes(Router& router);
void register_today_routes(Router& router);
void register_achievement_routes(Router& router);
void register_photo_request_routes(Router& router);
void register_sales_routes(Router& router);
void register_sales_history_routes(Router& router);
void register_cash_routes(Router& router);
void register_customer_routes(Router& router);
void register_printing_routes(Router& router);
void register_terminal_routes(Router& router);
// Only with --test-hooks / QUELMORA_TEST_HOOKS=1.
void register_test_hook_routes(Router& router);
// Called from register_test_hook_routes, not from register_all_routes, so terminal hooks appear
// only together with the other test hooks.
void register_terminal_test_hook_routes(Router& router);

// Leaves out both test-hook registrations; the Service constructor adds register_test_hook_routes
// afterwards, only when config.test_hooks is set. A route added here must be registered before the
// server starts.
inline void register_all_routes(Router& router) {
  register_health_routes(router);
  register_auth_routes(router);
  register_recovery_routes(router);
  register_admin_routes(router);
  register_screen_lock_routes(router);
  register_authorization_routes(router);
  register_session_routes(router);
  register_webauthn_routes(router);
  register_company_routes(router);
  register_branch_routes(router);
  register_update_routes(router);
  register_user_routes(router);
  register_product_routes(router);
  register_stock_routes(router);
  register_category_routes(router);
  register_supplier_routes(router);
  register_product_photo_routes(router);
  register_pos_routes(router);
  register_today_routes(router);
  register_achievement_routes(router);
  register_photo_request_routes(router);
  register_sales_routes(router);
  register_sales_history_routes(router);
  register_cash_routes(router);
  register_customer_routes(router);
  register_printing_routes(router);
  register_terminal_routes(router);
}

// Shared by the routes that sign someone in.
SessionOrigin origin_of(const RequestContext& ctx);
// access_token, token_type, expires_at, user and company of a new session.
json signed_in_answer(Db& db, const IssuedSession& session);

}  // namespace quelmora::service
