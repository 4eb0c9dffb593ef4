// Pictures a computer asks a phone to take. Nothing asks for one yet, so a phone never has one
// waiting and there is none to cancel.

#include "http/routes.hpp"

namespace quelmora::service {

void register_photo_request_routes(Router& router) {
  // getPendingPhotoRequest
  router.get("/api/photo-requests/pending", Access::SignedIn, [](RequestContext& ctx) {
    send_json(ctx.res, 200, json{{"request", nullptr}});
  });

  // cancelPhotoRequest
  router.post("/api/photo-requests/([0-9]+)/cancel", Access::SignedIn, [](RequestContext&) {
    throw text_error(404, "La solicitud de foto no existe.");
  });
}

}  // namespace quelmora::service
