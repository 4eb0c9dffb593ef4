/*
 * Ends or restarts the process on Windows. exit posts a quit message to the calling thread's
 * message loop, and restart launches the same executable with this process's command line, then
 * exits with code 0.
 */
#include "platform/win32/win32_process_control.hpp"

#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quelmora {

void Win32ProcessControl::exit(int code) { PostQuitMessage(code); }

void Win32ProcessControl::restart() {
  std::vector<wchar_t> program(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
  // A result equal to the buffer size means the path was cut short, so it is treated as a failure,
  // just like 0.
  if (length == 0 || length >= program.size()) {
    throw std::runtime_error("no se encontró el programa (código " + std::to_string(GetLastError()) + ")");
  }
  // CreateProcessW may write into the command line, so it gets its own copy.
  std::wstring command_line = GetCommandLineW();
  command_line.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.data(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started)) {
    throw std::runtime_error("no se pudo iniciar de nuevo (código " + std::to_string(GetLastError()) + ")");
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  exit(0);
}

}  // namespace quelmora
