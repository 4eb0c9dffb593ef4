/*
 * Implements the Spooler interface on CUPS over IPP, translating results into Windows status bits
 * and error codes. open_printer connects, checks that the printer exists and keeps the connection
 * in open_ under a new handle. On one handle, start_doc creates a job, start_page opens its single
 * raw document, write streams bytes into it, and end_doc finishes or cancels the job, and these
 * calls must come in that order. Every call clears last_error_ first and sets it when it fails;
 * close_printer or the destructor closes the connection.
 */
#include "platform/gtk/cups_spooler.hpp"

#include <cups/cups.h>
#include <sys/socket.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string_view>
#include <utility>

namespace quelmora {
namespace {

// How CUPS's view of a printer reads as Windows status bits. A reason keyword may carry a
// "-report", "-warning" or "-error" suffix; an "-error" one also sets the general error bit.
// CUPS has no user switch like Windows' "work offline", so the attributes word stays 0.
//
//   CUPS                                            Windows status bit
//   printer-state stopped (5), reason "paused"      PRINTER_STATUS_PAUSED        "cola en pausa"
//   printer-is-accepting-jobs false                 PRINTER_STATUS_NOT_AVAILABLE "no disponible"
//   reason "offline" / "offline-report"             PRINTER_STATUS_OFFLINE       "sin conexión"
//   reason "media-empty" / "media-needed"           PRINTER_STATUS_PAPER_OUT     "sin papel"
//   reason "media-jam"                              PRINTER_STATUS_PAPER_JAM     "papel atascado"
//   reason "door-open" / "cover-open" / "interlock-open"
//                                                   PRINTER_STATUS_DOOR_OPEN     "tapa abierta"
//   reason "marker-supply-empty" / "toner-empty" / "input-tray-missing" / "output-area-full"
//                                                   PRINTER_STATUS_USER_INTERVENTION "requiere atención"
//   reason "shutdown"                               PRINTER_STATUS_NOT_AVAILABLE "no disponible"
//   any reason ending in "-error"                   PRINTER_STATUS_ERROR         "en error"
struct ReasonBit {
  std::string_view keyword;
  std::uint32_t bit;
};
// Matched after cups_status_word strips one suffix; a keyword not listed adds no bit, and several
// reasons may set the same bit.
constexpr ReasonBit kReasonBits[] = {
    {"paused", printer_status::kPaused},
    {"offline", printer_status::kOffline},
    {"media-empty", printer_status::kPaperOut},
    {"media-needed", printer_status::kPaperOut},
    {"media-jam", printer_status::kPaperJam},
    {"door-open", printer_status::kDoorOpen},
    {"cover-open", printer_status::kDoorOpen},
    {"interlock-open", printer_status::kDoorOpen},
    {"marker-supply-empty", printer_status::kUserIntervention},
    {"toner-empty", printer_status::kUserIntervention},
    {"input-tray-missing", printer_status::kUserIntervention},
    {"output-area-full", printer_status::kUserIntervention},
    {"shutdown", printer_status::kNotAvailable},
};
// IPP's printer-state value for stopped; 3 is idle and 4 is processing.
constexpr int kPrinterStopped = 5;

// The same kind of table for failures: IPP status -> Windows error code.
struct StatusCode {
  ipp_status_t status;
  std::uint32_t code;
};
// Only these statuses are mapped; windows_code_for_ipp answers kGenFailure for every other one.
constexpr StatusCode kStatusCodes[] = {
    {IPP_STATUS_ERROR_NOT_FOUND, windows_error::kInvalidPrinterName},
    {IPP_STATUS_ERROR_GONE, windows_error::kInvalidPrinterName},
    {IPP_STATUS_ERROR_FORBIDDEN, windows_error::kAccessDenied},
    {IPP_STATUS_ERROR_NOT_AUTHENTICATED, windows_error::kAccessDenied},
    {IPP_STATUS_ERROR_NOT_AUTHORIZED, windows_error::kAccessDenied},
    {IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED, windows_error::kAccessDenied},
    {IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS, windows_error::kNotReady},
    {IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED, windows_error::kNotReady},
    {IPP_STATUS_ERROR_BUSY, windows_error::kNotReady},
    {IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, windows_error::kServerUnavailable},
    {IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED, windows_error::kInvalidDatatype},
    {IPP_STATUS_ERROR_NOT_POSSIBLE, windows_error::kInvalidParameter},
    {IPP_STATUS_ERROR_BAD_REQUEST, windows_error::kInvalidParameter},
    {IPP_STATUS_ERROR_REQUEST_ENTITY, windows_error::kNotEnoughMemory},
    {IPP_STATUS_ERROR_TOO_MANY_JOBS, windows_error::kNotEnoughMemory},
};

// Successful statuses lie below the redirection range in IPP's numbering, so every successful-ok
// variant counts as success.
bool ipp_ok(ipp_status_t status) { return status < IPP_STATUS_REDIRECTION_OTHER_SITE; }

// CUPS names cannot hold these, and in a printer's address they would change which resource is
// asked for.
bool usable_name(const std::string& name) {
  // The view is four bytes long so the NUL counts as a forbidden character; a std::string can hold
  // an embedded NUL that would cut the name short at c_str().
  return !name.empty() && name.find_first_of(std::string_view("/?#\0", 4)) == std::string::npos;
}

const char* const kPrinterAttributes[] = {"printer-name", "printer-state", "printer-state-reasons",
                                          "printer-is-accepting-jobs"};

struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDeleter>;

struct HttpCloser {
  void operator()(http_t* http) const { httpClose(http); }
};
using HttpPtr = std::unique_ptr<http_t, HttpCloser>;

// Reads the printer-group attributes starting at `attr` into `entry`; answers the first attribute
// after them.
ipp_attribute_t* read_printer_group(ipp_t* response, ipp_attribute_t* attr, PrinterEntry& entry) {
  // These are the values when an attribute is missing: idle, accepting, no reasons, which give
  // status 0.
  int state = 3;
  bool accepting = true;
  std::vector<std::string> reasons;
  // Relies on the response's own cursor: attr must be the attribute that ippFirstAttribute or
  // ippNextAttribute last returned, or the loop walks on from somewhere else.
  for (; attr != nullptr && ippGetGroupTag(attr) == IPP_TAG_PRINTER; attr = ippNextAttribute(response)) {
    const char* name = ippGetName(attr);
    if (name == nullptr) continue;
    const std::string_view key = name;
    // A printer-name with any other value tag is ignored, leaving entry.name as it was.
    if (key == "printer-name" && ippGetValueTag(attr) == IPP_TAG_NAME) {
      if (const char* value = ippGetString(attr, 0, nullptr)) entry.name = value;
    } else if (key == "printer-state") {
      state = ippGetInteger(attr, 0);
    } else if (key == "printer-is-accepting-jobs") {
      accepting = ippGetBoolean(attr, 0) != 0;
    } else if (key == "printer-state-reasons") {
      for (int i = 0; i < ippGetCount(attr); ++i) {
        if (const char* value = ippGetString(attr, i, nullptr)) reasons.emplace_back(value);
      }
    }
  }
  entry.status = cups_status_word(state, accepting, reasons);
  entry.attributes = 0;
  // The attribute that ended the group, or nullptr at the end of the response, so enum_printers
  // can carry on from it.
  return attr;
}

std::string printer_uri(const std::string& name) {
  char uri[HTTP_MAX_URI];
  // HTTP_URI_CODING_ALL escapes the name for use inside the resource path.
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", name.c_str());
  return uri;
}

SpoolerTime utc_fields(std::time_t when) {
  std::tm tm{};
  ::gmtime_r(&when, &tm);
  return SpoolerTime{.year = static_cast<std::uint16_t>(tm.tm_year + 1900),
                     .month = static_cast<std::uint16_t>(tm.tm_mon + 1),
                     .day = static_cast<std::uint16_t>(tm.tm_mday),
                     .hour = static_cast<std::uint16_t>(tm.tm_hour),
                     .minute = static_cast<std::uint16_t>(tm.tm_min),
                     .second = static_cast<std::uint16_t>(tm.tm_sec),
                     .milliseconds = 0};
}

}  // namespace

std::uint32_t cups_status_word(int printer_state, bool accepting_jobs, const std::vector<std::string>& reasons) {
  std::uint32_t status = 0;
  // Example: state 5, not accepting jobs, and reasons media-empty-error and toner-low-report give
  // Paused, NotAvailable, PaperOut and Error; toner-low matches no row.
  if (printer_state == kPrinterStopped) status |= printer_status::kPaused;
  if (!accepting_jobs) status |= printer_status::kNotAvailable;
  for (const std::string& reason : reasons) {
    std::string_view keyword = reason;
    for (const std::string_view suffix : {"-report", "-warning", "-error"}) {
      // The size test leaves a bare "-error" untouched, and only the first matching suffix is
      // removed.
      if (keyword.size() > suffix.size() && keyword.ends_with(suffix)) {
        if (suffix == "-error") status |= printer_status::kError;
        keyword.remove_suffix(suffix.size());
        break;
      }
    }
    for (const auto& [known, bit] : kReasonBits) {
      if (keyword == known) status |= bit;
    }
  }
  return status;
}

std::uint32_t windows_code_for_ipp(int ipp_status) {
  for (const auto& [status, code] : kStatusCodes) {
    if (status == ipp_status) return code;
  }
  // Any status not in the table, successful ones included, gives kGenFailure.
  return windows_error::kGenFailure;
}

// With an empty server, each connect asks cupsServer() for the configured one.
CupsSpooler::CupsSpooler(std::string server, PkexecRepair repair)
    : server_(std::move(server)), repair_(std::move(repair)) {}

CupsSpooler::~CupsSpooler() {
  // Closes every connection still open when the spooler is destroyed.
  for (auto& [handle, open] : open_) httpClose(open.http);
}

// Sets the code and answers false, so callers can write return failed(code) or ok || failed(code).
bool CupsSpooler::failed(std::uint32_t code) {
  last_error_ = code;
  return false;
}

http_t* CupsSpooler::connect() {
  const std::string host = server_.empty() ? cupsServer() : server_;
  // Opens a blocking connection with a 30000 ms timeout on CUPS's configured IPP port.
  http_t* http = httpConnect2(host.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
  if (http == nullptr) last_error_ = windows_error::kServerUnavailable;
  return http;
}

// Unknown or already closed handles set kInvalidParameter.
CupsSpooler::Open* CupsSpooler::find(SpoolerHandle handle) {
  const auto it = open_.find(handle);
  if (it == open_.end()) {
    last_error_ = windows_error::kInvalidParameter;
    return nullptr;
  }
  return &it->second;
}

std::optional<std::vector<PrinterEntry>> CupsSpooler::enum_printers() {
  begin_call();
  HttpPtr http(connect());
  if (!http) return std::nullopt;
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kPrinterAttributes)), nullptr, kPrinterAttributes);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  // cupsDoRequest takes ownership of request and frees it, so only the response needs IppPtr; the
  // connection closes when http goes out of scope.
  IppPtr response(cupsDoRequest(http.get(), request, "/"));
  const ipp_status_t status = cupsLastError();
  std::vector<PrinterEntry> entries;
  if (status == IPP_STATUS_ERROR_NOT_FOUND) return entries;  // CUPS's way of saying "no printers"
  if (!response || !ipp_ok(status)) {
    last_error_ = windows_code_for_ipp(status);
    return std::nullopt;
  }
  ipp_attribute_t* attr = ippFirstAttribute(response.get());
  // Attributes outside printer groups, such as the operation group, are skipped; each printer
  // group becomes one entry.
  while (attr != nullptr) {
    if (ippGetGroupTag(attr) != IPP_TAG_PRINTER) {
      attr = ippNextAttribute(response.get());
      continue;
    }
    PrinterEntry entry;
    attr = read_printer_group(response.get(), attr, entry);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Asks about one printer on the given connection. open_printer uses it to confirm the printer
// exists, and get_printer uses it to refresh the printer's status.
bool CupsSpooler::read_printer(http_t* http, const std::string& name, PrinterEntry& entry) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri(name).c_str());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kPrinterAttributes)), nullptr, kPrinterAttributes);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  IppPtr response(cupsDoRequest(http, request, "/"));
  const ipp_status_t status = cupsLastError();
  if (!response || !ipp_ok(status)) return failed(windows_code_for_ipp(status));
  ipp_attribute_t* attr = ippFirstAttribute(response.get());
  while (attr != nullptr && ippGetGroupTag(attr) != IPP_TAG_PRINTER) attr = ippNextAttribute(response.get());
  // A successful answer with no printer group counts as an unknown printer.
  if (attr == nullptr) return failed(windows_error::kInvalidPrinterName);
  read_printer_group(response.get(), attr, entry);
  return true;
}

std::optional<SpoolerHandle> CupsSpooler::open_printer(const std::string& name) {
  begin_call();
  // Rejected before any connection is made.
  if (!usable_name(name)) {
    last_error_ = windows_error::kInvalidPrinterName;
    return std::nullopt;
  }
  HttpPtr http(connect());
  if (!http) return std::nullopt;
  PrinterEntry entry;
  // On failure, http closes the connection and no handle is taken.
  if (!read_printer(http.get(), name, entry)) return std::nullopt;
  const SpoolerHandle handle = next_handle_++;
  Open& open = open_[handle];
  // Ownership passes from HttpPtr to open_; close_printer or the destructor closes the connection.
  open.http = http.release();
  open.name = name;
  return handle;
}

std::uint32_t CupsSpooler::start_doc(SpoolerHandle handle, const std::string& document_name,
                                     const std::string& data_type) {
  begin_call();
  Open* open = find(handle);
  if (open == nullptr) return 0;
  // Only RAW is supported; any other data type fails with kInvalidDatatype before a job exists.
  if (data_type != "RAW") {
    last_error_ = windows_error::kInvalidDatatype;
    return 0;
  }
  // Creates an empty job whose id is also the answer; a non-positive id means failure, and callers
  // then get 0.
  const int job = cupsCreateJob(open->http, open->name.c_str(), document_name.c_str(), 0, nullptr);
  if (job <= 0) {
    last_error_ = windows_code_for_ipp(cupsLastError());
    return 0;
  }
  open->job = job;
  open->document_name = document_name;
  return static_cast<std::uint32_t>(job);
}

bool CupsSpooler::start_page(SpoolerHandle handle) {
  begin_call();
  Open* open = find(handle);
  if (open == nullptr) return false;
  // start_page needs a job from start_doc; a job of 0 means there is none.
  if (open->job == 0) return failed(windows_error::kInvalidParameter);
  // One document per job, raw: the bytes go to the device untouched.
  const http_status_t status = cupsStartDocument(open->http, open->name.c_str(), open->job,
                                                 open->document_name.c_str(), CUPS_FORMAT_RAW, 1);
  // HTTP_STATUS_CONTINUE means CUPS is waiting for the document's bytes; if the HTTP side failed
  // while IPP reports no error, kNotReady is reported.
  if (status != HTTP_STATUS_CONTINUE) {
    const ipp_status_t ipp = cupsLastError();
    return failed(ipp_ok(ipp) ? windows_error::kNotReady : windows_code_for_ipp(ipp));
  }
  open->document_started = true;
  return true;
}

WriteResult CupsSpooler::write(SpoolerHandle handle, std::span<const std::uint8_t> bytes) {
  begin_call();
  Open* open = find(handle);
  if (open == nullptr) return {};
  // Bytes are accepted only between start_page and end_doc.
  if (!open->document_started) {
    last_error_ = windows_error::kInvalidParameter;
    return {};
  }
  // cupsWriteRequestData takes an int: larger payloads go in pieces, and a failure part-way says how
  // far it got.
  std::size_t written = 0;
  while (written < bytes.size()) {
    // Pieces are at most 1 MiB: 2.5 MiB go as 1, 1 and 0.5 MiB, and a failure on the second piece
    // reports 1048576 bytes written.
    const std::size_t piece = std::min<std::size_t>(bytes.size() - written, 1u << 20);
    const auto* data = reinterpret_cast<const char*>(bytes.data() + written);
    if (cupsWriteRequestData(open->http, data, piece) != HTTP_STATUS_CONTINUE) {
      last_error_ = windows_error::kNotReady;
      return WriteResult{false, static_cast<std::uint32_t>(written)};
    }
    written += piece;
  }
  return WriteResult{true, static_cast<std::uint32_t>(written)};
}

bool CupsSpooler::end_page(SpoolerHandle handle) {
  begin_call();
  // CUPS gets no page call for this raw document, so only the handle is checked.
  return find(handle) != nullptr;
}

bool CupsSpooler::end_doc(SpoolerHandle handle) {
  begin_call();
  Open* open = find(handle);
  if (open == nullptr) return false;
  if (open->job == 0) return failed(windows_error::kInvalidParameter);
  // Both fields are reset before the CUPS call, so a second end_doc fails with kInvalidParameter
  // whatever the outcome.
  const int job = std::exchange(open->job, 0);
  if (std::exchange(open->document_started, false)) {
    const ipp_status_t status = cupsFinishDocument(open->http, open->name.c_str());
    return ipp_ok(status) || failed(windows_code_for_ipp(status));
  }
  // A job that never got its document would wait for it until CUPS gives up on it.
  const ipp_status_t status = cupsCancelJob2(open->http, open->name.c_str(), job, 0);
  // A start_doc that was never followed by start_page ends here, with the job cancelled.
  return ipp_ok(status) || failed(windows_code_for_ipp(status));
}

bool CupsSpooler::close_printer(SpoolerHandle handle) {
  begin_call();
  const auto it = open_.find(handle);
  // Uses open_ directly rather than find, because it needs the iterator to erase.
  if (it == open_.end()) return failed(windows_error::kInvalidParameter);
  httpClose(it->second.http);
  open_.erase(it);
  return true;
}

PrinterRead CupsSpooler::get_printer(SpoolerHandle handle) {
  begin_call();
  Open* open = find(handle);
  if (open == nullptr) return PrinterRead{PrinterRead::Kind::kFailed, {}};
  PrinterRead read{PrinterRead::Kind::kRead, {}};
  // The answer is always kRead or kFailed; this spooler never answers kNoData.
  if (!read_printer(open->http, open->name, read.printer)) return PrinterRead{PrinterRead::Kind::kFailed, {}};
  return read;
}

JobsRead CupsSpooler::enum_jobs(SpoolerHandle handle) {
  begin_call();
  Open* open = find(handle);
  if (open == nullptr) return JobsRead{JobsRead::Kind::kFailed, {}};
  cups_job_t* jobs = nullptr;
  // myjobs 0 lists every user's active jobs on the printer, not only the caller's.
  const int count = cupsGetJobs2(open->http, &jobs, open->name.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
  if (count < 0) {
    last_error_ = windows_code_for_ipp(cupsLastError());
    return JobsRead{JobsRead::Kind::kFailed, {}};
  }
  // No active jobs gives kNone, not an empty kListed.
  JobsRead read{count == 0 ? JobsRead::Kind::kNone : JobsRead::Kind::kListed, {}};
  for (int i = 0; i < count; ++i) {
    read.jobs.push_back(SpoolerJob{.id = static_cast<std::uint32_t>(jobs[i].id),
                                   .submitted = utc_fields(jobs[i].creation_time)});
  }
  // Frees the array CUPS allocated; the fields needed were copied above.
  cupsFreeJobs(count, jobs);
  return read;
}

bool CupsSpooler::delete_job(SpoolerHandle handle, std::uint32_t job_id) {
  begin_call();
  Open* open = find(handle);
  if (open == nullptr) return false;
  // purge 0 cancels the job without purging its files; the id is the CUPS job id from start_doc or
  // enum_jobs.
  const ipp_status_t status = cupsCancelJob2(open->http, open->name.c_str(), static_cast<int>(job_id), 0);
  return ipp_ok(status) || failed(windows_code_for_ipp(status));
}

std::uint64_t CupsSpooler::now_file_time() {
  // FILETIME counts 100-nanosecond ticks from 1601; this constant is the Unix epoch in those
  // ticks, and nanoseconds divided by 100 give ticks.
  constexpr std::uint64_t kUnixEpochInFileTime = 116'444'736'000'000'000ULL;
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return kUnixEpochInFileTime +
         static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() / 100);
}

RepairRun CupsSpooler::run_elevated_repair(const std::string& printer_name, std::uint32_t wait_ms) {
  // The repair is handed off whole; last_error_ is not cleared for it.
  return repair_.run(printer_name, wait_ms);
}

}  // namespace quelmora
