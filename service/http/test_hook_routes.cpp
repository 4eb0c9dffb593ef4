// Test-only routes, registered only when the service starts with --test-hooks or
// QUELMORA_TEST_HOOKS=1: end-to-end tests read the messages the service would have sent and
// steer the simulated SII and card terminals.

#include "http/json_body.hpp"
#include "http/routes.hpp"
#include "tax_documents/sii_simulation.hpp"

namespace quelmora::service {

void register_test_hook_routes(Router& router) {
  router.get("/api/test-hooks/outbox", Access::Public, [](RequestContext& ctx) {
    const std::string recipient = ctx.req.get_param_value("recipient");
    Stmt s = ctx.db().prepare(
        "SELECT id, channel, recipient, subject, body, link, created_at FROM outbox "
        "WHERE ?1 = '' OR recipient = ?1 COLLATE NOCASE ORDER BY id DESC LIMIT 50");
    s.bind_all(recipient);
    json list = json::array();
    while (s.step()) {
      list.push_back(json{{"id", s.int_at(0)},
                          {"channel", s.text_at(1)},
                          {"recipient", s.text_at(2)},
                          {"subject", s.text_at(3)},
                          {"body", s.text_at(4)},
                          {"link", s.null_at(5) ? json(nullptr) : json(s.text_at(5))},
                          {"created_at", s.text_at(6)}});
    }
    send_json(ctx.res, 200, list);
  });

  // The next `fail_next` emissions of the simulated SII fail with `error_message`.
  router.post("/api/test-hooks/sii", Access::Public, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const auto count = fields.optional_int("fail_next");
    const auto message = fields.optional_text("error_message");
    fields.check();
    fail_next_emissions(ctx.db(), count.value_or(0), message.value_or(""));
    send_json(ctx.res, 200, json{{"fail_next", count.value_or(0)}});
  });

  register_terminal_test_hook_routes(router);
}

}  // namespace quelmora::service
