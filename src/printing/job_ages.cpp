/*
 * Turns spooler submission times into counts of 100-nanosecond ticks since 1601 with its own
 * Gregorian arithmetic, then measures how long the oldest job has waited against the current tick
 * count.
 */
#include "printing/job_ages.hpp"

#include <algorithm>

namespace quelmora {
namespace {

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// Days from 1601-01-01 to the date (the proleptic Gregorian calendar).
std::int64_t days_since_1601(int year, int month, int day) {
  const std::int64_t y = year - 1601;
  // Leap days of the full years passed: counting from 1601, the terms y/4 - y/100 + y/400 give the
  // leap years in [1601, year). For 1605, y = 4 gives one leap day (1604).
  std::int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
  for (int m = 1; m < month; ++m) days += days_in_month(year, m);
  return days + day - 1;
}

constexpr std::uint64_t kTicksPerSecond = 10'000'000;

}  // namespace

std::optional<std::uint64_t> to_file_time(const SpoolerTime& t) {
  // The range Windows itself accepts for such a conversion.
  if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > days_in_month(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59 ||
      t.milliseconds > 999) {
    return std::nullopt;
  }
  const auto days = static_cast<std::uint64_t>(days_since_1601(t.year, t.month, t.day));
  // The ULL factors keep every product in 64 bits before the sum.
  const std::uint64_t seconds = days * 86400 + t.hour * 3600ULL + t.minute * 60ULL + t.second;
  return seconds * kTicksPerSecond + t.milliseconds * 10'000ULL;
}

std::optional<std::int64_t> oldest_job_age_secs(const std::vector<SpoolerJob>& jobs, std::uint64_t now_file_time) {
  std::optional<std::int64_t> oldest;
  for (const auto& job : jobs) {
    const auto submitted = to_file_time(job.submitted);
    // Jobs whose date is invalid or later than now are skipped, so no age is ever negative.
    if (!submitted || *submitted > now_file_time) continue;
    const auto age = static_cast<std::int64_t>((now_file_time - *submitted) / kTicksPerSecond);
    // value_or(age) seeds the first known age, so the maximum needs no sentinel value.
    oldest = std::max(oldest.value_or(age), age);
  }
  return oldest;
}

}  // namespace quelmora
