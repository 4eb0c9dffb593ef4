// The Windows seams, cross-compiled: checks what runs without a person at the desktop (text
// conversions, the dialog's filter text, saving through a scripted dialog, replacing a file). Exits non-zero on a fault.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/fake/scripted_save_dialog.hpp"
#include "platform/win32/wide.hpp"
#include "platform/win32/win32_process_control.hpp"
#include "platform/win32/win32_save_dialog.hpp"
#include "platform/win32/win32_url_opener.hpp"
#include "saving/save_file.hpp"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::wstring> names_in(const std::filesystem::path& folder) {
  std::set<std::wstring> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().wstring());
  return names;
}

}  // namespace

int wmain() {
  using namespace quelmora;

  check(to_wide("Impresión ñandú") == L"Impresión ñandú", "UTF-8 to UTF-16");
  check(from_wide(L"Impresión ñandú") == "Impresión ñandú", "UTF-16 to UTF-8");
  check(from_wide(std::wstring(1, static_cast<wchar_t>(0xD800))) == "\xEF\xBF\xBD", "an unpaired surrogate");

  const auto json_request = save_dialog_request("datos-cliente-7.json");
  check(save_filter_text(json_request) == std::wstring(L"Archivo JSON\0*.json\0\0", 21), "filter text for json");
  const auto xlsx_request = save_dialog_request("reporte.XLSX");
  check(save_filter_text(xlsx_request) == std::wstring(L"Archivo\0*.XLSX\0\0", 16), "filter text for XLSX");
  check(save_filter_text(save_dialog_request("cierre")).empty(), "no filter without an extension");

  const auto folder = std::filesystem::temp_directory_path() / L"quelmora-win32-check";
  std::filesystem::create_directories(folder);
  const auto target = folder / L"Informe año.bin";
  ScriptedSaveDialog dialog(SaveChosen{.path = target, .display = from_wide(target.wstring())});
  const auto saved = save_with_dialog("Informe año.bin", "AP8NCgA=", dialog);
  const std::string bytes = read_all(target);
  check(saved.has_value() && *saved == from_wide(target.wstring()), "the saved path");
  check(bytes == std::string("\x00\xFF\x0D\x0A\x00", 5), "the saved bytes");

  // Saving again replaces the file whole, and leaves nothing else in the folder.
  save_with_dialog("Informe año.bin", "TWFu", dialog);
  check(read_all(target) == "Man", "the replaced bytes");
  check(names_in(folder) == std::set<std::wstring>{L"Informe año.bin"}, "nothing left beside a replaced file");

  // A file another program holds open stays as it was, and the temporary file goes away.
  const HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  check(held != INVALID_HANDLE_VALUE, "holding the file open");
  try {
    save_with_dialog("Informe año.bin", "AAAA", dialog);
    check(false, "replacing a file held open reported success");
  } catch (const SaveFailure& failure) {
    check(std::string(failure.what()).rfind("No se pudo guardar el archivo: ", 0) == 0, "the failure's text");
  }
  check(read_all(target) == "Man", "a failed save leaves the old file as it was");
  check(names_in(folder) == std::set<std::wstring>{L"Informe año.bin"}, "nothing left beside a failed save");
  CloseHandle(held);
  std::filesystem::remove_all(folder);

  // The seams that need a desktop are built and linked here; only a person can drive them.
  Win32SaveDialog system_dialog(nullptr);
  Win32UrlOpener opener;
  Win32ProcessControl process;
  (void)system_dialog;
  (void)opener;
  (void)process;

  std::printf(failures == 0 ? "win32 seams: all checks passed\n" : "win32 seams: %d checks failed\n", failures);
  return failures == 0 ? 0 : 1;
}
