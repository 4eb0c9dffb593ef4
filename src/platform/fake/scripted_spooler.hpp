// A spooler for tests: printers with names, status and attributes words and queued jobs; any call
// can be made to fail with a chosen Windows error code, and writes can come up short. Every call is
// written to a log, so tests can tell what was done and in which order.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/spooler.hpp"

namespace quelmora {

class ScriptedSpooler : public Spooler {
 public:
  enum class Call {
    kEnumPrinters,
    kOpenPrinter,
    kStartDoc,
    kStartPage,
    kWrite,
    kEndPage,
    kEndDoc,
    kGetPrinter,
    kEnumJobs,
    kDeleteJob,
  };

  struct Job {
    std::uint32_t id = 0;
    SpoolerTime submitted;
    bool deletable = true;
  };

  struct Printer {
    std::optional<std::string> name;  // nothing: the spooler reports an entry without a name
    std::uint32_t status = 0;
    std::uint32_t attributes = 0;
    std::vector<Job> jobs;
    std::optional<std::uint32_t> open_error;  // this printer refuses to open, with this code
    std::vector<std::uint8_t> printed;        // every byte written to it
  };

  // 2024-03-10 15:00:00 UTC unless a test sets another.
  std::uint64_t now = 133'545'564'000'000'000ULL;

  std::vector<Printer> printers;

  // The next calls of this kind fail with this code (GetPrinter and EnumJobs fail on their second
  // call, after the size was asked).
  std::map<Call, std::uint32_t> failures;
  // GetPrinter or EnumJobs answer that they need no room at all.
  std::set<Call> no_data;
  // The write reports this many bytes written, and success.
  std::optional<std::uint32_t> short_write;
  // What the elevated repair comes to.
  RepairRun repair_outcome{RepairRun::Kind::kFinished, 0};

  // What happened, in order: "enum_printers", "open Caja 80", "start_doc Quelmora Ticket RAW",
  // "start_page", "write 53", "end_page", "end_doc", "close", "get_printer", "enum_jobs",
  // "delete 7", "repair Caja 80 30000"; failed calls end in " -> failed".
  std::vector<std::string> log;

  Printer& add(std::string name, std::uint32_t status = 0, std::uint32_t attributes = 0);
  // A job submitted `age_secs` seconds before `now`.
  Job& add_job(Printer& printer, std::uint32_t id, std::int64_t age_secs);
  Printer* find(const std::string& name);
  int open_handles() const { return static_cast<int>(open_.size()); }

  std::optional<std::vector<PrinterEntry>> enum_printers() override;
  std::optional<SpoolerHandle> open_printer(const std::string& name) override;
  std::uint32_t start_doc(SpoolerHandle printer, const std::string& document_name,
                          const std::string& data_type) override;
  bool start_page(SpoolerHandle printer) override;
  WriteResult write(SpoolerHandle printer, std::span<const std::uint8_t> bytes) override;
  bool end_page(SpoolerHandle printer) override;
  bool end_doc(SpoolerHandle printer) override;
  bool close_printer(SpoolerHandle printer) override;
  PrinterRead get_printer(SpoolerHandle printer) override;
  JobsRead enum_jobs(SpoolerHandle printer) override;
  bool delete_job(SpoolerHandle printer, std::uint32_t job_id) override;
  std::uint32_t last_error() const override { return last_error_; }
  std::uint64_t now_file_time() override { return now; }
  RepairRun run_elevated_repair(const std::string& printer_name, std::uint32_t wait_ms) override;

  // The moment `age_secs` seconds before `now`, field by field.
  SpoolerTime time_before_now(std::int64_t age_secs) const;

 private:
  // Like the system's spoolers, every call starts with no error: a failure reports its own code.
  void begin_call() { last_error_ = 0; }
  bool fails(Call call, const std::string& entry);
  Printer& printer_of(SpoolerHandle handle);

  std::map<SpoolerHandle, std::size_t> open_;  // handle -> index in printers
  SpoolerHandle next_handle_ = 0x100;
  std::uint32_t next_job_ = 41;
  std::uint32_t last_error_ = 0;
};

}  // namespace quelmora
