/*
 * Hands an address to the shell's "open" verb, which opens it with the handler for its scheme, and
 * turns a failure into a std::runtime_error.
 */
#include "platform/win32/win32_url_opener.hpp"

#include <windows.h>
#include <shellapi.h>

#include <stdexcept>

#include "platform/win32/wide.hpp"

namespace quelmora {

void Win32UrlOpener::open(const std::string& address) {
  const std::wstring wide = to_wide(address);
  // ShellExecuteW answers an HINSTANCE that only carries a status, so it is read as an integer to
  // compare it.
  const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr,
                                                              SW_SHOWNORMAL));
  // Values up to 32 are the shell's error codes.
  if (result <= 32) throw std::runtime_error("el sistema no pudo abrirla (código " + std::to_string(result) + ")");
}

}  // namespace quelmora
