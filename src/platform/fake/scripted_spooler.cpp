/*
 * Serves the Spooler calls from the public printers vector, with handles mapped to indices in it.
 * Each call clears last_error_ and writes a log entry. A failure chosen in failures, or an entry
 * in no_data, makes the call report that outcome instead. Calls on a handle that is not open throw
 * std::logic_error, which ends the test rather than reporting an error code.
 */
#include "platform/fake/scripted_spooler.hpp"

#include <stdexcept>

namespace quelmora {
namespace {

// Only A to Z are folded; every other byte, non-ASCII ones included, must match exactly.
bool same_ignoring_ascii_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

ScriptedSpooler::Printer& ScriptedSpooler::add(std::string name, std::uint32_t status, std::uint32_t attributes) {
  // The reference stays valid only until printers grows again; open_ keeps indices, so handles
  // survive that growth.
  Printer& printer = printers.emplace_back();
  printer.name = std::move(name);
  printer.status = status;
  printer.attributes = attributes;
  return printer;
}

ScriptedSpooler::Job& ScriptedSpooler::add_job(Printer& printer, std::uint32_t id, std::int64_t age_secs) {
  // Jobs added this way can always be deleted; a test clears deletable on the returned job to make
  // it refuse.
  printer.jobs.push_back(Job{.id = id, .submitted = time_before_now(age_secs), .deletable = true});
  return printer.jobs.back();
}

ScriptedSpooler::Printer* ScriptedSpooler::find(const std::string& name) {
  for (auto& printer : printers) {
    if (printer.name == name) return &printer;
  }
  return nullptr;
}

SpoolerTime ScriptedSpooler::time_before_now(std::int64_t age_secs) const {
  // Days since 1601-01-01 back to a civil date (Howard Hinnant's algorithm, shifted to 1601).
  const std::int64_t seconds = static_cast<std::int64_t>(now / 10'000'000) - age_secs;
  const std::int64_t ms = static_cast<std::int64_t>(now / 10'000 % 1000);
  std::int64_t days = seconds / 86400;
  const std::int64_t rest = seconds % 86400;
  days -= 134774;  // 1601-01-01 to 1970-01-01
  days += 719468;
  // Eras are 400-year blocks of 146097 days; subtracting 146096 first makes the division round
  // down for days before an era's start.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // Years are counted from March here, so January and February belong to the next civil year.
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return SpoolerTime{.year = static_cast<std::uint16_t>(year),
                     .month = static_cast<std::uint16_t>(month),
                     .day = static_cast<std::uint16_t>(day),
                     .hour = static_cast<std::uint16_t>(rest / 3600),
                     .minute = static_cast<std::uint16_t>(rest / 60 % 60),
                     .second = static_cast<std::uint16_t>(rest % 60),
                     .milliseconds = static_cast<std::uint16_t>(ms)};
}

// The entry in failures is not removed, so every later call of this kind fails too until the test
// erases it. The log line is written either way.
bool ScriptedSpooler::fails(Call call, const std::string& entry) {
  const auto it = failures.find(call);
  if (it == failures.end()) {
    log.push_back(entry);
    return false;
  }
  last_error_ = it->second;
  log.push_back(entry + " -> failed");
  return true;
}

ScriptedSpooler::Printer& ScriptedSpooler::printer_of(SpoolerHandle handle) {
  const auto it = open_.find(handle);
  if (it == open_.end()) throw std::logic_error("a call on a printer handle that is not open");
  return printers[it->second];
}

std::optional<std::vector<PrinterEntry>> ScriptedSpooler::enum_printers() {
  begin_call();
  if (fails(Call::kEnumPrinters, "enum_printers")) return std::nullopt;
  std::vector<PrinterEntry> entries;
  for (const auto& printer : printers) {
    entries.push_back(PrinterEntry{.name = printer.name, .status = printer.status, .attributes = printer.attributes});
  }
  return entries;
}

std::optional<SpoolerHandle> ScriptedSpooler::open_printer(const std::string& name) {
  begin_call();
  const std::string entry = "open " + name;
  // fails has already logged the entry, so the later failure paths amend that same last line.
  if (fails(Call::kOpenPrinter, entry)) return std::nullopt;
  // Like Windows, a printer opens whatever the letter case of its name.
  for (std::size_t i = 0; i < printers.size(); ++i) {
    // Printers without a name can never be opened; the first case-insensitive match wins.
    if (!printers[i].name || !same_ignoring_ascii_case(*printers[i].name, name)) continue;
    if (printers[i].open_error) {
      last_error_ = *printers[i].open_error;
      log.back() += " -> failed";
      return std::nullopt;
    }
    // Handles count up from 0x100 and are not reused after a close.
    const SpoolerHandle handle = next_handle_++;
    open_[handle] = i;
    return handle;
  }
  last_error_ = windows_error::kInvalidPrinterName;
  log.back() += " -> failed";
  return std::nullopt;
}

std::uint32_t ScriptedSpooler::start_doc(SpoolerHandle handle, const std::string& document_name,
                                         const std::string& data_type) {
  begin_call();
  printer_of(handle);
  // The job number comes from a counter that starts at 41 and is not added to the printer's jobs;
  // 0 signals failure.
  if (fails(Call::kStartDoc, "start_doc " + document_name + " " + data_type)) return 0;
  return next_job_++;
}

bool ScriptedSpooler::start_page(SpoolerHandle handle) {
  begin_call();
  printer_of(handle);
  return !fails(Call::kStartPage, "start_page");
}

WriteResult ScriptedSpooler::write(SpoolerHandle handle, std::span<const std::uint8_t> bytes) {
  begin_call();
  auto& printer = printer_of(handle);
  if (fails(Call::kWrite, "write " + std::to_string(bytes.size()))) return WriteResult{false, 0};
  // With short_write set to 10 and 53 bytes given, 10 bytes are kept and reported, and the call
  // still succeeds.
  const std::size_t taken = short_write ? std::min<std::size_t>(*short_write, bytes.size()) : bytes.size();
  printer.printed.insert(printer.printed.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
  return WriteResult{true, static_cast<std::uint32_t>(taken)};
}

bool ScriptedSpooler::end_page(SpoolerHandle handle) {
  begin_call();
  printer_of(handle);
  return !fails(Call::kEndPage, "end_page");
}

bool ScriptedSpooler::end_doc(SpoolerHandle handle) {
  begin_call();
  printer_of(handle);
  return !fails(Call::kEndDoc, "end_doc");
}

bool ScriptedSpooler::close_printer(SpoolerHandle handle) {
  begin_call();
  // Closing cannot be made to fail through failures.
  printer_of(handle);
  open_.erase(handle);
  log.push_back("close");
  return true;
}

PrinterRead ScriptedSpooler::get_printer(SpoolerHandle handle) {
  begin_call();
  const auto& printer = printer_of(handle);
  // no_data is checked before failures, so it wins when both are set.
  if (no_data.contains(Call::kGetPrinter)) {
    log.push_back("get_printer -> no data");
    return PrinterRead{PrinterRead::Kind::kNoData, {}};
  }
  if (fails(Call::kGetPrinter, "get_printer")) return PrinterRead{PrinterRead::Kind::kFailed, {}};
  return PrinterRead{PrinterRead::Kind::kRead,
                     PrinterEntry{.name = printer.name, .status = printer.status, .attributes = printer.attributes}};
}

JobsRead ScriptedSpooler::enum_jobs(SpoolerHandle handle) {
  begin_call();
  const auto& printer = printer_of(handle);
  // An empty queue reads as kNone unless a failure is scripted, so a failing enum_jobs can be
  // tested on an empty printer.
  if (no_data.contains(Call::kEnumJobs) || (printer.jobs.empty() && !failures.contains(Call::kEnumJobs))) {
    log.push_back("enum_jobs -> none");
    return JobsRead{JobsRead::Kind::kNone, {}};
  }
  if (fails(Call::kEnumJobs, "enum_jobs")) return JobsRead{JobsRead::Kind::kFailed, {}};
  JobsRead read{JobsRead::Kind::kListed, {}};
  for (const auto& job : printer.jobs) read.jobs.push_back(SpoolerJob{.id = job.id, .submitted = job.submitted});
  return read;
}

bool ScriptedSpooler::delete_job(SpoolerHandle handle, std::uint32_t job_id) {
  begin_call();
  auto& printer = printer_of(handle);
  const std::string entry = "delete " + std::to_string(job_id);
  // Unknown ids fail with kInvalidParameter and protected jobs with kAccessDenied; both mark the
  // logged entry as failed.
  if (fails(Call::kDeleteJob, entry)) return false;
  for (auto it = printer.jobs.begin(); it != printer.jobs.end(); ++it) {
    if (it->id != job_id) continue;
    if (!it->deletable) {
      last_error_ = windows_error::kAccessDenied;
      log.back() += " -> failed";
      return false;
    }
    printer.jobs.erase(it);
    return true;
  }
  last_error_ = windows_error::kInvalidParameter;
  log.back() += " -> failed";
  return false;
}

RepairRun ScriptedSpooler::run_elevated_repair(const std::string& printer_name, std::uint32_t wait_ms) {
  // There is no begin_call here, so last_error_ keeps the previous call's code, and the outcome is
  // whatever the test set.
  log.push_back("repair " + printer_name + " " + std::to_string(wait_ms));
  return repair_outcome;
}

}  // namespace quelmora
