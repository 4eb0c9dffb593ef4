#pragma once

// The shop's calendar day. Chilean shops count "today" in America/Santiago, whose offset from UTC
// changes twice a year, so the day's bounds come from the time-zone database, not a fixed offset.

#include <string>

#include "common/clock.hpp"

namespace quelmora::service {

struct LocalDay {
  std::string date;  // "2026-03-01", the day in Santiago
  // The day's first instant and the next day's, as stored timestamps (iso_utc), so that
  // `created_at >= from AND created_at < to` selects the day.
  std::string from;
  std::string to;
};

LocalDay santiago_day(TimePoint at);

// A stored timestamp ("2026-03-01T13:30:00Z") as Santiago's clock read it, in a date::format
// pattern ("%d/%m/%Y %H:%M"); empty when the text is not such a timestamp.
std::string santiago_clock_text(const std::string& iso_utc, const char* pattern);

}  // namespace quelmora::service
