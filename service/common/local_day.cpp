#include "common/local_day.hpp"

#include <date/tz.h>

#include <sstream>

namespace quelmora::service {

namespace {
const date::time_zone* santiago() {
  static const date::time_zone* const zone = date::locate_zone("America/Santiago");
  return zone;
}
}  // namespace

LocalDay santiago_day(TimePoint at) {
  const date::time_zone* const zone = santiago();
  const auto local = zone->to_local(std::chrono::floor<std::chrono::seconds>(at));
  const auto day = date::floor<date::days>(local);
  // Chile moves its clocks at midnight: a day may begin at 01:00 local time. For such a missing
  // midnight the library answers the instant of the change, which is where the day begins.
  const auto from = zone->to_sys(day, date::choose::earliest);
  const auto to = zone->to_sys(day + date::days{1}, date::choose::earliest);
  return LocalDay{date::format("%F", day), iso_utc(from), iso_utc(to)};
}

std::string santiago_clock_text(const std::string& iso_utc, const char* pattern) {
  std::istringstream in(iso_utc);
  date::sys_seconds at;
  in >> date::parse("%Y-%m-%dT%H:%M:%SZ", at);
  if (in.fail()) return {};
  return date::format(pattern, santiago()->to_local(at));
}

}  // namespace quelmora::service
