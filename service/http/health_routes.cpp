/*
 * Registers the public health route. It runs a trivial database query and answers with overall
 * status, build version, database state and current time; the build must define QUELMORA_VERSION.
 */
#include "common/clock.hpp"
#include "http/routes.hpp"

#ifndef QUELMORA_VERSION
#error "QUELMORA_VERSION must be defined by the build"
#endif

namespace quelmora::service {

void register_health_routes(Router& router) {
  // getHealth
  router.get("/api/health", Access::Public, [](RequestContext& ctx) {
    std::string database = "ok";
    try {
      // A DbError thrown in this block turns the answer into 503 "degraded" instead of failing the
      // request.
      ctx.db().scalar("SELECT 1");
    } catch (const DbError&) {
      database = "unavailable";
    }
    send_json(ctx.res, database == "ok" ? 200 : 503,
              json{{"status", database == "ok" ? "ok" : "degraded"},
                   {"version", QUELMORA_VERSION},
                   {"database", database},
                   {"time", now_iso()}});
  });
}

}  // namespace quelmora::service
