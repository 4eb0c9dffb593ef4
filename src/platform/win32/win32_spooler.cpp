/*
 * Implements the Spooler seam over the Winspool API. Each public call starts with begin_call,
 * which clears both the thread's last error and last_error_, and sends failures through failed,
 * which records GetLastError; last_error() therefore reflects only the latest call. Listing calls
 * use the spooler's size query: a first call with no buffer reports the bytes needed, and a second
 * fills an aligned buffer of that size. The repair runs PowerShell elevated through
 * ShellExecuteExW and waits on its process handle.
 */
#include "platform/win32/win32_spooler.hpp"

#include <windows.h>
#include <shellapi.h>
#include <winspool.h>

#include <memory>

#include "platform/win32/wide.hpp"
#include "printing/repair_script.hpp"

namespace quelmora {
namespace {

HANDLE as_handle(SpoolerHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// Room for what the spooler asks for, aligned for the structures it writes there.
std::unique_ptr<std::uint64_t[]> buffer_of(DWORD bytes) {
  // Rounds up to whole 8-byte words, so 13 bytes get two words (16 bytes), and the structures the
  // spooler writes start on an 8-byte boundary.
  return std::make_unique<std::uint64_t[]>((bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
}

SpoolerTime fields_of(const SYSTEMTIME& t) {
  return SpoolerTime{.year = t.wYear,
                     .month = t.wMonth,
                     .day = t.wDay,
                     .hour = t.wHour,
                     .minute = t.wMinute,
                     .second = t.wSecond,
                     .milliseconds = t.wMilliseconds};
}

}  // namespace

std::optional<std::wstring> Win32Spooler::system_powershell() {
  std::wstring folder(MAX_PATH, L'\0');
  UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  // When the buffer is too small, GetSystemDirectoryW returns the size it needs including the
  // terminator, so one retry with that size is enough; on success it returns the length without
  // the terminator.
  if (length >= folder.size()) {  // too small: the answer is the room it needs
    folder.resize(length);
    length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  }
  // Zero, or a second answer that is still too big, counts as a failure and sets last_error_
  // through failed.
  if (length == 0 || length >= folder.size()) {
    failed();
    return std::nullopt;
  }
  folder.resize(length);
  return folder + L"\\WindowsPowerShell\\v1.0\\powershell.exe";
}

void Win32Spooler::begin_call() {
  SetLastError(0);
  last_error_ = 0;
}

// Returns false every time, so `call || failed()` yields the call's own result and records the
// error only when the call failed.
bool Win32Spooler::failed() {
  last_error_ = GetLastError();
  return false;
}

std::optional<std::vector<PrinterEntry>> Win32Spooler::enum_printers() {
  begin_call();
  constexpr DWORD kFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0;
  DWORD returned = 0;
  // Only `needed` is read from this sizing call; its return value is ignored.
  EnumPrintersW(kFlags, nullptr, 2, nullptr, 0, &needed, &returned);
  std::vector<PrinterEntry> entries;
  // No bytes needed means no printers, which is returned as an empty list and not as a failure.
  if (needed == 0) return entries;
  auto buffer = buffer_of(needed);
  if (!EnumPrintersW(kFlags, nullptr, 2, reinterpret_cast<LPBYTE>(buffer.get()), needed, &needed, &returned)) {
    failed();
    return std::nullopt;
  }
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.get());
  for (DWORD i = 0; i < returned; ++i) {
    PrinterEntry entry{.name = std::nullopt, .status = info[i].Status, .attributes = info[i].Attributes};
    // A null name leaves the entry's name as nullopt, which PrinterEntry allows.
    if (info[i].pPrinterName != nullptr) entry.name = from_wide(info[i].pPrinterName);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<SpoolerHandle> Win32Spooler::open_printer(const std::string& name) {
  begin_call();
  std::wstring wide = to_wide(name);
  // A name with a NUL in it would reach the spooler cut short, as some other printer's name.
  if (wide.find(L'\0') != std::wstring::npos) {
    // No API call failed here, so the error code is set directly and not through failed.
    last_error_ = ERROR_INVALID_PRINTER_NAME;
    return std::nullopt;
  }
  HANDLE handle = nullptr;
  if (!OpenPrinterW(wide.data(), &handle, nullptr)) {
    failed();
    return std::nullopt;
  }
  return reinterpret_cast<SpoolerHandle>(handle);
}

std::uint32_t Win32Spooler::start_doc(SpoolerHandle printer, const std::string& document_name,
                                      const std::string& data_type) {
  begin_call();
  std::wstring name = to_wide(document_name);
  std::wstring type = to_wide(data_type);
  // The name and type strings must outlive StartDocPrinterW, because DOC_INFO_1W points into their
  // buffers.
  DOC_INFO_1W info{.pDocName = name.data(), .pOutputFile = nullptr, .pDatatype = type.data()};
  const DWORD job = StartDocPrinterW(as_handle(printer), 1, reinterpret_cast<LPBYTE>(&info));
  // A job number of 0 is the refusal, so it is also the value returned to the caller.
  if (job == 0) failed();
  return job;
}

bool Win32Spooler::start_page(SpoolerHandle printer) {
  begin_call();
  return StartPagePrinter(as_handle(printer)) || failed();
}

WriteResult Win32Spooler::write(SpoolerHandle printer, std::span<const std::uint8_t> bytes) {
  begin_call();
  // One call takes at most 4 GiB; the rest of a larger payload shows as a short write.
  const DWORD size = bytes.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(bytes.size());
  DWORD written = 0;
  const bool ok = WritePrinter(as_handle(printer), const_cast<std::uint8_t*>(bytes.data()), size, &written);
  if (!ok) failed();
  return WriteResult{ok, written};
}

bool Win32Spooler::end_page(SpoolerHandle printer) {
  begin_call();
  return EndPagePrinter(as_handle(printer)) || failed();
}

bool Win32Spooler::end_doc(SpoolerHandle printer) {
  begin_call();
  return EndDocPrinter(as_handle(printer)) || failed();
}

bool Win32Spooler::close_printer(SpoolerHandle printer) {
  begin_call();
  return ClosePrinter(as_handle(printer)) || failed();
}

PrinterRead Win32Spooler::get_printer(SpoolerHandle printer) {
  begin_call();
  DWORD needed = 0;
  GetPrinterW(as_handle(printer), 2, nullptr, 0, &needed);
  if (needed == 0) return PrinterRead{PrinterRead::Kind::kNoData, {}};
  auto buffer = buffer_of(needed);
  if (!GetPrinterW(as_handle(printer), 2, reinterpret_cast<LPBYTE>(buffer.get()), needed, &needed)) {
    failed();
    return PrinterRead{PrinterRead::Kind::kFailed, {}};
  }
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.get());
  PrinterRead read{PrinterRead::Kind::kRead, PrinterEntry{.name = std::nullopt, .status = info->Status,
                                                          .attributes = info->Attributes}};
  if (info->pPrinterName != nullptr) read.printer.name = from_wide(info->pPrinterName);
  return read;
}

JobsRead Win32Spooler::enum_jobs(SpoolerHandle printer) {
  begin_call();
  // Asks for up to 65535 jobs, starting at position 0, at level 1, which carries each job's id and
  // submission time.
  constexpr DWORD kMaxJobs = 65535;
  DWORD needed = 0;
  DWORD returned = 0;
  EnumJobsW(as_handle(printer), 0, kMaxJobs, 1, nullptr, 0, &needed, &returned);
  if (needed == 0) return JobsRead{JobsRead::Kind::kNone, {}};
  auto buffer = buffer_of(needed);
  if (!EnumJobsW(as_handle(printer), 0, kMaxJobs, 1, reinterpret_cast<LPBYTE>(buffer.get()), needed, &needed,
                 &returned)) {
    failed();
    return JobsRead{JobsRead::Kind::kFailed, {}};
  }
  const auto* info = reinterpret_cast<const JOB_INFO_1W*>(buffer.get());
  JobsRead read{JobsRead::Kind::kListed, {}};
  for (DWORD i = 0; i < returned; ++i) {
    read.jobs.push_back(SpoolerJob{.id = info[i].JobId, .submitted = fields_of(info[i].Submitted)});
  }
  return read;
}

bool Win32Spooler::delete_job(SpoolerHandle printer, std::uint32_t job_id) {
  begin_call();
  return SetJobW(as_handle(printer), job_id, 0, nullptr, JOB_CONTROL_DELETE) || failed();
}

std::uint64_t Win32Spooler::now_file_time() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // FILETIME splits the 64-bit count into two 32-bit halves; shifting the high half left by 32 and
  // OR-ing in the low half rebuilds the count.
  return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

RepairRun Win32Spooler::run_elevated_repair(const std::string& printer_name, std::uint32_t wait_ms) {
  begin_call();
  const auto powershell = system_powershell();
  // system_powershell has already set last_error_ through failed, so that code is passed on as the
  // refusal code.
  if (!powershell) return RepairRun{RepairRun::Kind::kRefused, last_error_};
  const std::wstring parameters = to_wide(printer_repair_parameters(printer_name));
  SHELLEXECUTEINFOW shell{};
  shell.cbSize = sizeof shell;
  shell.fMask = SEE_MASK_NOCLOSEPROCESS;
  shell.hwnd = nullptr;
  shell.lpVerb = L"runas";  // asks the user for administrator consent
  shell.lpFile = powershell->c_str();
  shell.lpParameters = parameters.c_str();
  shell.lpDirectory = nullptr;
  shell.nShow = SW_HIDE;
  if (!ShellExecuteExW(&shell)) {
    failed();
    return RepairRun{RepairRun::Kind::kRefused, last_error_};
  }
  // ShellExecuteExW can succeed without returning a process handle; in that case there is nothing
  // to wait on or read.
  if (shell.hProcess == nullptr) return RepairRun{RepairRun::Kind::kStartedUnwatched, 0};

  // The wait's result is not checked; the exit code is read afterwards whether the wait ended at
  // the process's exit or at the timeout.
  WaitForSingleObject(shell.hProcess, wait_ms);
  DWORD exit_code = kExitUnreadable;
  // If the exit code cannot be read, kExitUnreadable (1) is reported in its place.
  if (!GetExitCodeProcess(shell.hProcess, &exit_code)) exit_code = kExitUnreadable;
  CloseHandle(shell.hProcess);
  // A repair still running at the deadline reads as STILL_ACTIVE.
  return RepairRun{RepairRun::Kind::kFinished, exit_code};
}

}  // namespace quelmora
