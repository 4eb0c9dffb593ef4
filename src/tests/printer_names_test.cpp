#include "printing/printer_names.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>

#include "printing/unicode_text.hpp"

namespace quelmora {
namespace {

TEST(PrinterNameNormalizing, TrimsLowersDropsTheTrailingGroupAndJoinsBlanks) {
  const struct {
    const char* name;
    const char* normalized;
  } cases[] = {
      {"Caja 80mm", "caja 80mm"},
      {"  CAJA   80mm\t", "caja 80mm"},
      {"Caja 80mm (Copia 1)", "caja 80mm"},
      {"Caja 80mm(Copia 1)", "caja 80mm"},
      {"Caja (A) 80 (Copia 2)", "caja (a) 80"},  // only the last group goes
      {"Caja (80)mm", "caja (80)mm"},             // a group that does not end the name stays
      {"Caja 80)", "caja 80)"},                   // nothing to cut without "("
      {"(Copia 2)", ""},
      {"  (Copia 2)  ", ""},
      {"TÉRMICA Ñandú", "térmica ñandú"},
      {"Caja\u00A080\u3000mm", "caja 80 mm"},  // no-break and ideographic spaces are white space too
      {"İstanbul", "i\u0307stanbul"},          // one letter may lower to two
      {"ΟΔΟΣ ΣΟΦΙΑΣ", "οδος σοφιας"},          // a word-final sigma takes its final form
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_printer_name(c.name), c.normalized) << c.name;
}

struct MatchCase {
  const char* what;
  const char* requested;
  std::vector<std::string> installed;
  std::optional<std::string> expected;
};

TEST(PrinterNameMatching, FindsTheOneInstalledPrinterMeantOrNone) {
  const std::vector<MatchCase> cases = {
      {"exact name first", "Caja 80mm", {"caja 80mm", "Caja 80mm"}, "Caja 80mm"},
      {"a copy number", "Caja 80mm", {"Caja 80mm (Copia 1)", "Etiquetas"}, "Caja 80mm (Copia 1)"},
      {"blanks and letter case", "  caja 80MM ", {"Etiquetas", "Caja 80mm"}, "Caja 80mm"},
      {"same normalized form wins over a longer one", "Caja 80", {"Caja 80C", "Caja 80 (Copia 2)"}, "Caja 80 (Copia 2)"},
      {"two by prefix is ambiguous", "Caja 80", {"Caja 80C", "Caja 80T"}, std::nullopt},
      {"two with the same form are ambiguous", "Caja", {"Caja (Copia 1)", "Caja (Copia 2)", "Caja 2"}, std::nullopt},
      {"installed name is a prefix of the saved one", "EPSON TM-T20III Receipt", {"EPSON TM-T20III"}, "EPSON TM-T20III"},
      {"saved name is a prefix of the installed one", "EPSON TM", {"EPSON TM-T20III", "Etiquetas"}, "EPSON TM-T20III"},
      {"only parentheses matches nothing else", "(Copia 2)", {"Caja 80mm", "Etiquetas"}, std::nullopt},
      {"only parentheses matches itself exactly", "(Copia 2)", {"Caja 80mm", "(Copia 2)"}, "(Copia 2)"},
      {"an installed name of only parentheses is never a prefix", "Caja", {"(Copia 2)", "Caja 80"}, "Caja 80"},
      {"accented names", "termica", {"Térmica"}, std::nullopt},
      {"accented names, other case", "TÉRMICA  (copia 3)", {"Térmica", "Etiquetas"}, "Térmica"},
      {"nothing installed", "Caja 80mm", {}, std::nullopt},
      {"blank request", "   ", {"Caja 80mm"}, std::nullopt},
      {"nothing alike", "Cocina", {"Caja 80mm", "Etiquetas"}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(match_printer_name(c.requested, c.installed), c.expected) << c.what;
}

TEST(UnicodeLowerCase, AgreesWithTheCLibraryOnEverySimpleMapping) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  int differences = 0;
  for (char32_t c = 0; c < 0x110000; ++c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c == 0x0130 || c == 0x03A3) continue;  // the two context-free exceptions
    const std::u32string lowered = to_lower(std::u32string(1, c));
    const auto expected = static_cast<char32_t>(std::towlower(static_cast<wint_t>(c)));
    if (lowered != std::u32string(1, expected) && ++differences <= 5) {
      ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(c) << " lowers to U+"
                    << static_cast<unsigned>(lowered[0]) << ", the C library says U+" << static_cast<unsigned>(expected);
    }
  }
  EXPECT_EQ(differences, 0);
  std::setlocale(LC_CTYPE, "C");
}

TEST(UnicodeText, ReadsAndWritesUtf8) {
  EXPECT_EQ(code_points("aé€😀"), (std::u32string{U'a', U'é', U'€', U'😀'}));
  EXPECT_EQ(to_utf8(U"aé€😀"), "aé€😀");
  EXPECT_EQ(code_points("a\xFF" "b"), (std::u32string{U'a', 0xFFFD, U'b'}));
}

}  // namespace
}  // namespace quelmora
