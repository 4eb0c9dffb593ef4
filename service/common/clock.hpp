#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace quelmora::service {

using TimePoint = std::chrono::system_clock::time_point;

// Timestamps are stored and sent as UTC text "2026-03-01T14:05:09Z": sortable as text,
// so SQLite can compare them directly.
std::string iso_utc(TimePoint t);
std::string now_iso();

// The time as the simulated outside services see it (the card terminals decide by it). It follows
// the system clock; a test stops it and moves it on by hand, so nothing waits for real seconds.
class ServiceClock {
 public:
  TimePoint now() const;
  // From here on the clock stands at `at` until advanced.
  void freeze(TimePoint at);
  void advance(std::chrono::milliseconds by);

 private:
  mutable std::mutex mutex_;
  std::optional<TimePoint> frozen_;
  std::chrono::milliseconds offset_{0};
};

// Milliseconds since 1970, for the few timestamps that need more than seconds.
std::int64_t epoch_ms(TimePoint t);

}  // namespace quelmora::service
