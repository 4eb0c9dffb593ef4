// What Windows knows about a printer and its queue, and the one problem worth showing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/spooler.hpp"

namespace quelmora {

struct HealthReport {
  bool ok = false;
  std::optional<std::string> problem;
  bool found = false;
  std::optional<std::string> effective_name;
  bool work_offline = false;
  std::vector<std::string> status_labels;
  std::int64_t jobs_count = 0;
  std::optional<std::int64_t> oldest_job_age_secs;
  std::vector<std::string> installed;
  bool operator==(const HealthReport&) const = default;
};

// A queue whose oldest job has waited this long is not moving.
inline constexpr std::int64_t kStuckJobSecs = 60;

// The labels of the conditions set in a status word, in a fixed order.
std::vector<std::string> status_labels(std::uint32_t status);

// A printer that cannot be found or opened is a report, not a failure. Throws PrintFailure only
// when the printers cannot be listed or the printer's information cannot be read.
HealthReport printer_health(Spooler& spooler, const std::string& requested);

}  // namespace quelmora
