#pragma once

// The steering of a branch's simulated terminal, per provider: what the next charges do, and
// the charges still open when it changes (so a stalled charge can still be approved).

#include <cstdint>
#include <optional>

#include "store/db.hpp"
#include "terminals/cloud_providers.hpp"
#include "terminals/terminal_simulation.hpp"

namespace quelmora::service {

struct BranchSteering {
  Steering steering;
  std::int64_t failures = 0;       // error_status: how many queries of each charge fail…
  std::int64_t http_status = 503;  // …and with which HTTP status
};

// The branch's steering, or the default (approve after three seconds) when none is set.
BranchSteering branch_steering(Db& db, std::int64_t company_id, CloudProvider provider, std::int64_t branch_id);

// Sets the branch's steering (nothing: back to the default) and gives it to the branch's charges
// still open at `now_ms`. Answers how many took it.
int steer_branch(Db& db, std::int64_t company_id, CloudProvider provider, std::int64_t branch_id,
                 const std::optional<BranchSteering>& steering, std::int64_t now_ms);

}  // namespace quelmora::service
