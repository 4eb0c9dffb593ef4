// A stand-in for powershell.exe in the Windows tests: it writes where it was started from and its
// command line, one line, to the file QUELMORA_REPAIR_LOG names, and ends with code 0 as a
// repair that worked would. Put at the system path and planted on the search path, it shows
// which of the two the elevated repair starts.
#include <windows.h>

#include <cstdio>

int wmain() {
  wchar_t log[MAX_PATH];
  if (GetEnvironmentVariableW(L"QUELMORA_REPAIR_LOG", log, MAX_PATH) == 0) return 3;
  wchar_t self[MAX_PATH];
  if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return 4;
  FILE* out = _wfopen(log, L"ab");
  if (out == nullptr) return 5;
  // UTF-8, so that the test reads it as text.
  char line[4 * 32768];
  const int length = WideCharToMultiByte(CP_UTF8, 0, self, -1, line, sizeof line, nullptr, nullptr);
  std::fprintf(out, "%s|", length > 0 ? line : "?");
  const int command = WideCharToMultiByte(CP_UTF8, 0, GetCommandLineW(), -1, line, sizeof line, nullptr, nullptr);
  std::fprintf(out, "%s\n", command > 0 ? line : "?");
  std::fclose(out);
  return 0;
}
