/*
 * Builds the PowerShell repair script for one printer and packs it into powershell.exe parameters.
 * The name is escaped twice: first as a WQL string inside the Win32_Printer filter, then the whole
 * filter as a single-quoted PowerShell literal. The script is then encoded as UTF-16LE and Base64
 * for -EncodedCommand, so the command line holds only Base64 characters whatever the name
 * contains.
 */
#include "printing/repair_script.hpp"

#include <cstdint>
#include <vector>

#include "printing/unicode_text.hpp"

namespace quelmora {
namespace {

// PowerShell reads any of these as a single quote, so each must be doubled inside a literal.
bool is_powershell_single_quote(char32_t c) {
  return c == U'\'' || c == U'\u2018' || c == U'\u2019' || c == U'\u201A' || c == U'\u201B';
}

// Each full group of three bytes becomes four characters. A trailing one or two bytes are
// zero-padded and marked with "==" or "=": the single byte 0x4D gives "TQ==".
std::string base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  if (bytes.size() - i == 1) {
    const std::uint32_t n = bytes[i] << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += "==";
  } else if (bytes.size() - i == 2) {
    const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

}  // namespace

std::string powershell_literal(std::string_view text) {
  std::u32string out = U"'";
  // Works on code points because the curly quotes are multi-byte in UTF-8. Each quote-like
  // character is doubled, so O'Brien becomes 'O''Brien'.
  for (char32_t c : code_points(text)) {
    if (is_powershell_single_quote(c)) out.push_back(c);
    out.push_back(c);
  }
  out.push_back(U'\'');
  return to_utf8(out);
}

std::string wql_literal(std::string_view text) {
  std::string out = "'";
  // Scanning byte by byte is enough, because backslash and the single quote are ASCII and never
  // occur inside a multi-byte UTF-8 sequence.
  for (char c : text) {
    if (c == '\\' || c == '\'') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

std::string printer_repair_script(std::string_view printer_name) {
  // For O'Brien the filter is Name = 'O\'Brien', which powershell_literal then wraps as 'Name =
  // ''O\''Brien'''.
  const std::string filter = "Name = " + wql_literal(printer_name);
  return "$ErrorActionPreference = 'Stop'\r\n"
         "try {\r\n"
         "  Restart-Service -Name 'Spooler' -Force\r\n"
         "  Start-Sleep -Milliseconds 800\r\n"
         "  $printers = @(Get-WmiObject -Class Win32_Printer -Filter " +
         powershell_literal(filter) +
         ")\r\n"
         "  foreach ($printer in $printers) {\r\n"
         "    try { [void]$printer.CancelAllJobs() } catch { }\r\n"
         "    try { [void]$printer.Resume() } catch { }\r\n"
         "  }\r\n"
         "  exit 0\r\n"
         "} catch {\r\n"
         "  exit 1\r\n"
         "}\r\n";
}

std::string encode_powershell_command(std::string_view script) {
  std::vector<std::uint8_t> utf16;
  const auto put = [&utf16](char32_t unit) {
    utf16.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    utf16.push_back(static_cast<std::uint8_t>(unit >> 8));
  };
  for (char32_t c : code_points(script)) {
    // Code points above U+FFFF become a surrogate pair: U+1F600 gives 0xD83D, then 0xDE00. put
    // writes each unit low byte first.
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return base64(utf16);
}

std::string printer_repair_parameters(std::string_view printer_name) {
  return "-NoProfile -NonInteractive -WindowStyle Hidden -ExecutionPolicy Bypass -EncodedCommand " +
         encode_powershell_command(printer_repair_script(printer_name));
}

}  // namespace quelmora
