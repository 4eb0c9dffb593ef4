/*
 * Converts text between UTF-8 and UTF-16 with the usual two-pass Win32 pattern: a first call with
 * no buffer returns the length in code units, and a second fills a string of exactly that size.
 */
#include "platform/win32/wide.hpp"

#include <windows.h>

namespace quelmora {

std::wstring to_wide(std::string_view utf8) {
  // Empty input returns at once, because the conversion calls fail on a zero-length source instead
  // of reporting zero.
  if (utf8.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), length);
  return out;
}

std::string from_wide(std::wstring_view wide) {
  if (wide.empty()) return {};
  // Without WC_ERR_INVALID_CHARS the conversion writes U+FFFD for what it cannot convert.
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), length, nullptr, nullptr);
  return out;
}

}  // namespace quelmora
