/*
 * Registers a public route that serves latest.json from the updates folder beside the interface
 * directory, with no-cache so each request reads the current file.
 */
#include "http/routes.hpp"
#include "http/static_ui.hpp"

namespace quelmora::service {

void register_update_routes(Router& router) {
  // The desktop host's update feed lives beside the built interface: {ui}/../updates/.
  router.get("/updates/latest.json", Access::Public, [](RequestContext& ctx) {
    const std::filesystem::path updates = std::filesystem::path(ctx.state.config.ui_dir) / ".." / "updates";
    const FileUnderRoot feed = find_file_under(updates, "/latest.json");
    // Any outcome other than Found, or a failed read, ends in the same 404.
    const auto body = feed.outcome == FileUnderRoot::Outcome::Found ? read_whole_file(feed.path) : std::nullopt;
    if (!body) throw text_error(404, "Todavía no hay actualizaciones publicadas.");
    ctx.res.status = 200;
    ctx.res.set_header("Cache-Control", "no-cache");
    ctx.res.set_content(*body, "application/json");
  });
}

}  // namespace quelmora::service
