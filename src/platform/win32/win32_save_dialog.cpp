/*
 * Shows the Windows common save dialog on the asking thread and maps its outcome onto
 * SaveDialogAnswer; save_filter_text builds the NUL-separated, double-NUL-terminated filter list
 * the dialog reads.
 */
#include "platform/win32/win32_save_dialog.hpp"

#include <commdlg.h>

#include <vector>

#include "platform/win32/wide.hpp"

namespace quelmora {

std::wstring save_filter_text(const SaveDialogRequest& request) {
  if (!request.filter) return {};
  std::wstring text = to_wide(request.filter->label);
  text.push_back(L'\0');
  text += L"*." + to_wide(request.filter->pattern);
  text.push_back(L'\0');
  text.push_back(L'\0');
  return text;
}

SaveDialogAnswer Win32SaveDialog::ask(const SaveDialogRequest& request) {
  // Room for long paths; the proposed name goes in first.
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring suggested = to_wide(request.suggested_name);
  // The suggested name is cut to fit the buffer, always leaving at least one NUL as its
  // terminator.
  suggested.copy(file.data(), std::min(suggested.size(), file.size() - 1));
  const std::wstring filter = save_filter_text(request);

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_;
  dialog.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
  // The filter index is 1-based: 1 selects the only filter, and 0 goes with no filter.
  dialog.nFilterIndex = filter.empty() ? 0 : 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;

  if (GetSaveFileNameW(&dialog)) {
    const std::wstring path(file.data());
    return SaveChosen{.path = std::filesystem::path(path), .display = from_wide(path)};
  }
  const DWORD code = CommDlgExtendedError();
  // A false return with extended error 0 means the user cancelled; the three listed errors mean
  // there was no usable path, and any other error is reported as the dialog vanishing.
  if (code == 0) return SaveCancelled{};
  if (code == FNERR_INVALIDFILENAME || code == FNERR_BUFFERTOOSMALL || code == FNERR_SUBCLASSFAILURE) {
    return SaveNotAPath{"el diálogo no entregó una ruta válida (código " + std::to_string(code) + ")"};
  }
  return SaveVanished{};
}

}  // namespace quelmora
