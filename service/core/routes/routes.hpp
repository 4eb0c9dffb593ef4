#pragma once

#include "core/router.hpp"

namespace quelmora::service {

// Each subsystem registers its own operations from its own file.
void register_health_routes(Router& router);
void register_auth_routes(Router& router);
void register_update_routes(Router& router);

inline void register_all_routes(Router& router) {
  register_health_routes(router);
  register_auth_routes(router);
  register_update_routes(router);
}

}  // namespace quelmora::service
