#pragma once

#include <chrono>
#include <string>

namespace quelmora::service {

using TimePoint = std::chrono::system_clock::time_point;

// Timestamps are stored and sent as UTC text "2026-03-01T14:05:09Z": sortable as text,
// so SQLite can compare them directly.
std::string iso_utc(TimePoint t);
std::string now_iso();

}  // namespace quelmora::service
