/*
 * Formats instants as UTC text and keeps a clock that tests can freeze and shift. Locking keeps
 * the frozen instant and the offset consistent between threads.
 */
#include "common/clock.hpp"

#include <ctime>

namespace quelmora::service {

std::string iso_utc(TimePoint t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  // gmtime_r gives UTC fields whatever the machine's time zone is. The 20-character result fits in
  // buf.
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::string now_iso() { return iso_utc(std::chrono::system_clock::now()); }

TimePoint ServiceClock::now() const {
  const std::lock_guard lock(mutex_);
  // Without a freeze, the offset still applies, so advance alone shifts the real system time.
  return frozen_.value_or(std::chrono::system_clock::now()) + offset_;
}

void ServiceClock::freeze(TimePoint at) {
  const std::lock_guard lock(mutex_);
  frozen_ = at;
  // Freezing resets the offset, so earlier advances do not carry over to the new instant.
  offset_ = std::chrono::milliseconds(0);
}

void ServiceClock::advance(std::chrono::milliseconds by) {
  const std::lock_guard lock(mutex_);
  offset_ += by;
}

std::int64_t epoch_ms(TimePoint t) {
  // duration_cast truncates, so sub-millisecond parts are dropped.
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace quelmora::service
