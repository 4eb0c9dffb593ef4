#include "common/clock.hpp"

#include <ctime>

namespace quelmora::service {

std::string iso_utc(TimePoint t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::string now_iso() { return iso_utc(std::chrono::system_clock::now()); }

}  // namespace quelmora::service
