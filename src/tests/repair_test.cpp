/*
 * Tests repair_printer_elevated against a ScriptedSpooler whose repair_outcome sets what the
 * elevated run reports. It also tests the PowerShell repair script, its PowerShell and WQL literal
 * escaping, and the encoded command line. Two small readers parse a script the way PowerShell and
 * then WQL would. They show that each printer name ends up as the compared value and changes
 * nothing else in the script.
 */
#include "printing/repair.hpp"

#include <gtest/gtest.h>

#include "platform/fake/scripted_spooler.hpp"
#include "printing/print_failure.hpp"
#include "printing/repair_script.hpp"
#include "printing/unicode_text.hpp"
#include "saving/base64.hpp"

namespace quelmora {
namespace {

using Call = ScriptedSpooler::Call;

// Returns the PrintFailure message, or "(no failure)" when the action returns normally; other
// exceptions are not caught.
std::string failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const PrintFailure& failure) {
    return failure.what();
  }
  return "(no failure)";
}

TEST(RepairPrinter, RunsForTheMatchedNameOrTheRequestedOne) {
  ScriptedSpooler spooler;
  spooler.add("Caja 80mm (Copia 1)");
  // The saved name is resolved through the list, so the installed "(Copia 1)" is the one
  // reactivated.
  EXPECT_EQ(repair_printer_elevated(spooler, "Caja 80mm"),
            "Reparación completa: reinicié el servicio de impresión de Windows y reactivé 'Caja 80mm (Copia 1)'. Prueba "
            "de nuevo con 'Imprimir prueba'.");
  // "Cocina" is not installed; the repair runs with the requested name instead of failing.
  EXPECT_EQ(repair_printer_elevated(spooler, "Cocina"),
            "Reparación completa: reinicié el servicio de impresión de Windows y reactivé 'Cocina'. Prueba de nuevo con "
            "'Imprimir prueba'.");
  // A spooler that cannot even list is what the repair is for.
  spooler.failures[Call::kEnumPrinters] = 1722;
  // A failed listing also falls back to the requested name.
  EXPECT_NE(repair_printer_elevated(spooler, "Caja 80mm").find("reactivé 'Caja 80mm'"), std::string::npos);
  // Each repair lists once and then logs one repair call for the chosen name, with the same number
  // after the name each time.
  EXPECT_EQ(spooler.log, (std::vector<std::string>{"enum_printers", "repair Caja 80mm (Copia 1) 30000", "enum_printers",
                                                   "repair Cocina 30000", "enum_printers -> failed",
                                                   "repair Caja 80mm 30000"}));
  // The repair opens no printer handles.
  EXPECT_EQ(spooler.open_handles(), 0);
}

TEST(RepairPrinter, EachOutcomeHasItsText) {
  // Each case sets either an expected answer or an expected failure; the other is empty.
  const struct {
    RepairRun run;
    std::string answer;  // a success
    std::string failure;
  } cases[] = {
      {{RepairRun::Kind::kRefused, 1223}, "",
       "Cancelaste el permiso de Windows, así que la reparación avanzada no se hizo. Si el problema sigue, reinicia el "
       "computador."},
      {{RepairRun::Kind::kRefused, 2}, "",
       "No pude iniciar la reparación con permisos de administrador (código 2). Este computador puede no tener cuenta "
       "de administrador — reinícialo para lograr el mismo efecto."},
      {{RepairRun::Kind::kStartedUnwatched, 0},
       "Reparación avanzada de 'Caja 80mm' iniciada. Prueba de nuevo con 'Imprimir prueba'.", ""},
      {{RepairRun::Kind::kFinished, 1}, "",
       "La reparación con permisos corrió pero terminó con código 1. Si el problema sigue, reinicia el computador."},
      {{RepairRun::Kind::kFinished, kStillRunning}, "",
       "La reparación con permisos corrió pero terminó con código 259. Si el problema sigue, reinicia el computador."},
  };
  for (const auto& c : cases) {
    ScriptedSpooler spooler;
    spooler.add("Caja 80mm");
    // The kind and code the scripted elevated run reports for this case.
    spooler.repair_outcome = c.run;
    // An empty failure text marks a case that must succeed.
    if (c.failure.empty()) {
      EXPECT_EQ(repair_printer_elevated(spooler, "Caja 80mm"), c.answer);
    } else {
      EXPECT_EQ(failure_of([&] { repair_printer_elevated(spooler, "Caja 80mm"); }), c.failure);
    }
  }
}

// What PowerShell reads from a single-quoted literal that starts at `at`: the value and where the
// literal ends. Any of the five single-quote characters opens, closes and, doubled, escapes.
std::pair<std::u32string, std::size_t> read_powershell_literal(const std::u32string& script, std::size_t at) {
  const auto quote = [](char32_t c) { return c == U'\'' || c == U'\u2018' || c == U'\u2019' || c == U'\u201A' || c == U'\u201B'; };
  // at must point at an opening quote; at() throws if it is past the end.
  EXPECT_TRUE(quote(script.at(at)));
  std::u32string value;
  for (std::size_t i = at + 1; i < script.size(); ++i) {
    if (!quote(script[i])) {
      value.push_back(script[i]);
    } else if (i + 1 < script.size() && quote(script[i + 1])) {
      value.push_back(script[i]);
      ++i;
    } else {
      // Returns the index just past the closing quote, where the rest of the script resumes.
      return {value, i + 1};
    }
  }
  // Reaching the end means the literal swallowed the rest of the script.
  ADD_FAILURE() << "the literal never ends";
  return {value, script.size()};
}

// What WQL reads from `Name = '...'`: the compared value, or nothing when the filter is anything else.
std::optional<std::string> read_wql_name_filter(const std::string& filter) {
  // Only an equality test on Name is accepted. Any other operator or column makes the reader
  // answer nullopt.
  const std::string head = "Name = '";
  if (!filter.starts_with(head)) return std::nullopt;
  std::string value;
  for (std::size_t i = head.size(); i < filter.size(); ++i) {
    if (filter[i] == '\\' && i + 1 < filter.size()) {
      value.push_back(filter[++i]);
    } else if (filter[i] == '\'') {
      // The closing quote must be the filter's last character. Trailing text such as " -or Name
      // like '%" gives nullopt.
      return i + 1 == filter.size() ? std::optional<std::string>(value) : std::nullopt;
    } else {
      value.push_back(filter[i]);
    }
  }
  // An unterminated value gives nullopt.
  return std::nullopt;
}

TEST(RepairScript, AnyNameStaysInsideItsLiteralAndSelectsOnlyThatPrinter) {
  const std::string plain = printer_repair_script("Caja 80mm");
  // Names carrying ASCII and curly quotes, backticks, subexpressions, a WQL clause, a backslash, a
  // line break, and the empty name.
  const std::string names[] = {
      "Caja 80mm", "O'Higgins", "Caja \"80\"", "Caja `whoami`", "Caja $(Remove-Item C:\\ -Recurse)",
      "a' -or Name like '%", "Caja \\' x", "Caja ‘curva’ ‚baja‛", "x'); Stop-Computer; ('", "Térmica\r\nexit 0", "",
  };
  const std::string before = "-Filter ";
  for (const auto& name : names) {
    const std::string script = printer_repair_script(name);
    const std::u32string text = code_points(script);
    // The search runs on code points, so at counts characters rather than UTF-8 bytes. Curly
    // quotes and accents take several bytes each.
    const std::size_t at = text.find(code_points(before)) + before.size();
    const auto [value, end] = read_powershell_literal(text, at);
    // Two layers: the PowerShell literal unquoted must give a WQL filter whose value is exactly
    // the name.
    EXPECT_EQ(read_wql_name_filter(to_utf8(value)), name) << name;
    // Everything outside the literal is the same script whatever the name.
    const std::u32string plain_text = code_points(plain);
    // The baseline literal ends at a different index, so the prefix is compared up to at and the
    // suffix after each literal's own end.
    const std::size_t plain_end = read_powershell_literal(plain_text, at).second;
    EXPECT_EQ(text.substr(0, at), plain_text.substr(0, at)) << name;
    EXPECT_EQ(text.substr(end), plain_text.substr(plain_end)) << name;
  }
  EXPECT_NE(plain.find("Restart-Service -Name 'Spooler' -Force"), std::string::npos);
  EXPECT_NE(plain.find("Start-Sleep -Milliseconds 800"), std::string::npos);
  // Both layers seen together: WQL quotes around the name, doubled because they sit inside a
  // PowerShell literal.
  EXPECT_NE(plain.find("Get-WmiObject -Class Win32_Printer -Filter 'Name = ''Caja 80mm'''"), std::string::npos);
  EXPECT_NE(plain.find("try { [void]$printer.CancelAllJobs() } catch { }"), std::string::npos);
  EXPECT_NE(plain.find("try { [void]$printer.Resume() } catch { }"), std::string::npos);
  // Jobs are cancelled before the printer is resumed.
  EXPECT_LT(plain.find("CancelAllJobs"), plain.find("Resume()"));
}

TEST(RepairScript, LiteralsEscapeTheirOwnQuotes) {
  EXPECT_EQ(powershell_literal("O'Higgins"), "'O''Higgins'");
  // U+2019 is doubled just like the ASCII apostrophe.
  EXPECT_EQ(powershell_literal("a\u2019b"), "'a\u2019\u2019b'");
  // $, backticks and double quotes stay unchanged, since a single-quoted literal does not expand
  // them.
  EXPECT_EQ(powershell_literal("$(x) `y` \"z\""), "'$(x) `y` \"z\"'");
  EXPECT_EQ(wql_literal("O'Higgins \\ x"), "'O\\'Higgins \\\\ x'");
}

std::string utf16le_to_utf8(const std::vector<std::uint8_t>& bytes) {
  std::u32string text;
  // Bytes are paired low byte first; a trailing odd byte is ignored.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t unit = bytes[i] | (bytes[i + 1] << 8);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = bytes[i + 2] | (bytes[i + 3] << 8);
      // A high surrogate joins the next unit. For example, D83D DE00 gives 0x10000 + (0x3D << 10)
      // + 0x200 = 0x1F600.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    text.push_back(unit);
  }
  return to_utf8(text);
}

TEST(RepairScript, TheEncodedCommandIsUtf16LittleEndianInStandardBase64) {
  // "ñ" is a single UTF-16 unit, while the emoji needs a surrogate pair. "=" padding shows
  // standard base64.
  EXPECT_EQ(encode_powershell_command("exit 0"), "ZQB4AGkAdAAgADAA");
  EXPECT_EQ(encode_powershell_command("ñ"), "8QA=");
  EXPECT_EQ(encode_powershell_command("😀a"), "PdgA3mEA");
  // Round trip: drop the fixed switches, decode base64 and read UTF-16LE; the result must be the
  // script itself.
  for (const char* name : {"Caja 80mm", "Térmica 'Ñ' \"x\" `y` $(z) 😀"}) {
    const std::string parameters = printer_repair_parameters(name);
    const std::string head = "-NoProfile -NonInteractive -WindowStyle Hidden -ExecutionPolicy Bypass -EncodedCommand ";
    ASSERT_TRUE(parameters.starts_with(head)) << parameters;
    const auto decoded = decode_base64(parameters.substr(head.size()));
    EXPECT_EQ(utf16le_to_utf8(decoded), printer_repair_script(name)) << name;
  }
}

}  // namespace
}  // namespace quelmora
