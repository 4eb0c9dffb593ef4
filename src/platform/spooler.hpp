// Seam: the print spooler, shaped like the Windows one because the commands above it speak its
// words: the status and attributes words of a printer, job numbers, submission times in UTC and the
// Windows error code of the last failed call. Other systems' backends translate into these words.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quelmora {

// Bits of a printer's status word.
namespace printer_status {
inline constexpr std::uint32_t kPaused = 0x1;
inline constexpr std::uint32_t kError = 0x2;
inline constexpr std::uint32_t kPaperJam = 0x8;
inline constexpr std::uint32_t kPaperOut = 0x10;
inline constexpr std::uint32_t kOffline = 0x80;
inline constexpr std::uint32_t kNotAvailable = 0x1000;
inline constexpr std::uint32_t kUserIntervention = 0x100000;
inline constexpr std::uint32_t kDoorOpen = 0x400000;
}  // namespace printer_status

// Bits of a printer's attributes word.
namespace printer_attribute {
inline constexpr std::uint32_t kWorkOffline = 0x400;
}

// Windows error codes the commands and the backends name.
namespace windows_error {
inline constexpr std::uint32_t kFileNotFound = 2;
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kNotEnoughMemory = 8;
inline constexpr std::uint32_t kNotReady = 21;
inline constexpr std::uint32_t kGenFailure = 31;
inline constexpr std::uint32_t kInvalidParameter = 87;
inline constexpr std::uint32_t kInsufficientBuffer = 122;
inline constexpr std::uint32_t kStillActive = 259;
inline constexpr std::uint32_t kCancelled = 1223;
inline constexpr std::uint32_t kServerUnavailable = 1722;  // the spooler service is not running
inline constexpr std::uint32_t kInvalidPrinterName = 1801;
inline constexpr std::uint32_t kInvalidDatatype = 1804;
}  // namespace windows_error

// A moment in UTC, field by field; it may hold values that are not a real date.
struct SpoolerTime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
  bool operator==(const SpoolerTime&) const = default;
};

struct PrinterEntry {
  std::optional<std::string> name;  // UTF-8; a spooler may report an entry without one
  std::uint32_t status = 0;
  std::uint32_t attributes = 0;
};

struct SpoolerJob {
  std::uint32_t id = 0;
  SpoolerTime submitted;
};

// Never 0 for an open printer.
using SpoolerHandle = std::uintptr_t;

struct PrinterRead {
  enum class Kind { kRead, kNoData, kFailed };  // kNoData: the spooler asked for no room at all
  Kind kind = Kind::kFailed;
  PrinterEntry printer;
};

struct JobsRead {
  enum class Kind { kListed, kNone, kFailed };  // kNone: the spooler asked for no room at all
  Kind kind = Kind::kFailed;
  std::vector<SpoolerJob> jobs;
};

struct WriteResult {
  bool ok = false;
  std::uint32_t written = 0;
};

// What became of the elevated repair of a printer.
struct RepairRun {
  enum class Kind {
    kRefused,           // never started; `code` is the Windows error (kCancelled when the user said no)
    kStartedUnwatched,  // started, but no process handle came back to wait on
    kFinished,          // `code` is the exit code (see below for the two that are not the repair's own)
  };
  Kind kind = Kind::kRefused;
  std::uint32_t code = 0;
};

// Exit codes of a finished repair that the repair itself did not give.
inline constexpr std::uint32_t kStillRunning = windows_error::kStillActive;  // at the deadline
inline constexpr std::uint32_t kExitUnreadable = 1;  // the same code as the repair's own "something failed"

class Spooler {
 public:
  virtual ~Spooler() = default;

  // Local printers and connections. Nothing when the listing failed (see last_error()).
  virtual std::optional<std::vector<PrinterEntry>> enum_printers() = 0;
  // A name the spooler cannot take at all fails like a name that does not exist.
  virtual std::optional<SpoolerHandle> open_printer(const std::string& name) = 0;
  // The job number, or 0 when the document was refused.
  virtual std::uint32_t start_doc(SpoolerHandle printer, const std::string& document_name,
                                  const std::string& data_type) = 0;
  virtual bool start_page(SpoolerHandle printer) = 0;
  virtual WriteResult write(SpoolerHandle printer, std::span<const std::uint8_t> bytes) = 0;
  virtual bool end_page(SpoolerHandle printer) = 0;
  virtual bool end_doc(SpoolerHandle printer) = 0;
  virtual bool close_printer(SpoolerHandle printer) = 0;
  virtual PrinterRead get_printer(SpoolerHandle printer) = 0;
  virtual JobsRead enum_jobs(SpoolerHandle printer) = 0;
  virtual bool delete_job(SpoolerHandle printer, std::uint32_t job_id) = 0;
  // The Windows error code of the last call, when it failed. Every call clears it first, so a
  // failure never shows the code of an earlier call (0: the call failed without giving one).
  virtual std::uint32_t last_error() const = 0;
  // Now, in 100-nanosecond steps since 1601-01-01 UTC.
  virtual std::uint64_t now_file_time() = 0;
  // Restarts the print service with administrator rights, cancels the printer's jobs and resumes
  // it; waits for that at most `wait_ms`.
  virtual RepairRun run_elevated_repair(const std::string& printer_name, std::uint32_t wait_ms) = 0;
};

}  // namespace quelmora
