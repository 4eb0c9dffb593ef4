// How long jobs have waited in a printer's queue.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/spooler.hpp"

namespace quelmora {

// 100-nanosecond steps since 1601-01-01 UTC; nothing for a moment that is not a real date.
std::optional<std::uint64_t> to_file_time(const SpoolerTime& time);

// The age in whole seconds of the job waiting longest, or nothing when no job has a known age
// (a submission that is not a date, or that lies in the future, has none).
std::optional<std::int64_t> oldest_job_age_secs(const std::vector<SpoolerJob>& jobs, std::uint64_t now_file_time);

}  // namespace quelmora
