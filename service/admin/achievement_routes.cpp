// The person's achievements and goal. No achievement is defined yet, so both answers are empty;
// the shell's goal card then stays away.

#include "http/routes.hpp"

namespace quelmora::service {

void register_achievement_routes(Router& router) {
  // getMySpace
  router.get("/api/achievements/me", Access::SignedIn, [](RequestContext& ctx) {
    send_json(ctx.res, 200, json{{"catalog", json::array()}, {"next_locked", nullptr}});
  });

  // getUnseenAchievements
  router.get("/api/achievements/me/unseen", Access::SignedIn, [](RequestContext& ctx) {
    send_json(ctx.res, 200, json{{"count", 0}});
  });
}

}  // namespace quelmora::service
