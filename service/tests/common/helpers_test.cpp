// Checked whole numbers, money rounding, RUT and EAN-13 check digits, device labels and e-mail addresses.

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include <nlohmann/json.hpp>

#include "auth/device_label.hpp"
#include "common/checked_numbers.hpp"
#include "common/ean13.hpp"
#include "common/email_address.hpp"
#include "common/money.hpp"
#include "common/plain_text.hpp"
#include "common/rut.hpp"

namespace quelmora::service {
namespace {

using json = nlohmann::json;
// Exercises helpers that need no running service. round_half_away is checked against a shared
// table of cases, at the extremes of 64-bit integers and for sign symmetry. checked_add and
// checked_mul are shown to report overflow, and whole_number and thousandths_of read JSON values
// within given limits. The remaining tests cover trimmed, RUT and EAN-13 check digits and
// formatting, device_label on user agents, normalize_email and count_characters. kMax and kMin
// serve as the extreme inputs throughout.
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();

TEST(Rounding, PassesTheSharedTableOfCases) {
  // QUELMORA_ROUNDING_CASES is a macro naming the JSON file of cases; the assertion prints that
  // path if the file cannot be opened.
  std::ifstream in(QUELMORA_ROUNDING_CASES);
  ASSERT_TRUE(in) << QUELMORA_ROUNDING_CASES;
  const json table = json::parse(in);
  // Requiring at least ten cases stops an empty or truncated table from passing without checking
  // anything.
  ASSERT_GE(table["cases"].size(), 10u);
  for (const auto& c : table["cases"]) {
    SCOPED_TRACE(c.dump());
    EXPECT_EQ(round_half_away(c["numerator"].get<std::int64_t>(), c["denominator"].get<std::int64_t>()),
              c["expected"].get<std::int64_t>());
  }
}

TEST(Rounding, ExtremesStayExact) {
  struct Case {
    std::int64_t n, d, expected;
  };
  // Worked cases: kMax/2 is exactly 4611686018427387903.5 and rounds away from zero to kMax/2+1.
  // Likewise -7/-2 = 3.5 gives 4, and 7/-2 = -3.5 gives -4. (kMax/2)/kMax is just under one half
  // and gives 0, while (kMax/2+1)/kMax is just over one half and gives 1.
  for (const Case& c : {Case{kMax, 1, kMax}, Case{kMin, 1, kMin}, Case{kMax, 2, kMax / 2 + 1},
                        Case{kMin, 2, kMin / 2}, Case{kMin, kMin, 1}, Case{kMax, kMin, -1}, Case{kMin, kMax, -1},
                        Case{kMax, kMax, 1}, Case{kMax - 1, kMax, 1}, Case{kMax / 2, kMax, 0},
                        Case{kMax / 2 + 1, kMax, 1}, Case{-7, -2, 4}, Case{7, -2, -4}}) {
    SCOPED_TRACE(std::to_string(c.n) + " / " + std::to_string(c.d));
    EXPECT_EQ(round_half_away(c.n, c.d), c.expected);
  }
}

TEST(Rounding, RefundMirrorsSaleAndInvalidInputThrows) {
  // The rounding of -n must equal minus the rounding of n for every denominator, so a refund of a
  // sale rounds to exactly the negated amount, halves included.
  for (std::int64_t n = -3000; n <= 3000; n += 7) {
    for (std::int64_t d : {2, 3, 119, 1000}) EXPECT_EQ(round_half_away(-n, d), -round_half_away(n, d));
  }
  EXPECT_THROW(round_half_away(1, 0), std::invalid_argument);
  // kMin / -1 would be 2^63, which does not fit in int64, so it throws rather than wrapping.
  EXPECT_THROW(round_half_away(kMin, -1), std::overflow_error);
}

TEST(CheckedNumbers, SumsAndProductsReportOverflowInsteadOfWrapping) {
  // 1e10 × 1e6 = 1e16 fits in int64, but 5e15 × 1e9 = 5e24 exceeds its maximum of about 9.22e18.
  EXPECT_EQ(checked_mul(10'000'000'000, 1'000'000), 10'000'000'000'000'000);
  EXPECT_EQ(checked_mul(5'000'000'000'000'000, 1'000'000'000), std::nullopt);
  EXPECT_EQ(checked_mul(kMin, -1), std::nullopt);
  EXPECT_EQ(checked_mul(-3, 4), -12);
  EXPECT_EQ(checked_add(kMax, 1), std::nullopt);
  EXPECT_EQ(checked_add(kMin, -1), std::nullopt);
  EXPECT_EQ(checked_add(kMax - 1, 1), kMax);
}

// The bounds 0 and 5000 are inclusive. A double with no fraction such as 2000.0 is accepted, while
// strings, booleans and null are refused. 18446744073709551615 parses as an unsigned integer above
// any int64.
TEST(CheckedNumbers, WholeNumbersAreReadWithinTheirLimitsWithoutCastingAHugeDouble) {
  struct Case {
    json value;
    std::optional<std::int64_t> expected;
  };
  const std::vector<Case> cases{
      {json(2000), 2000},
      {json(2000.0), 2000},
      {json(2000.5), std::nullopt},
      {json(-1), std::nullopt},
      {json(0), 0},
      {json(5000), 5000},
      {json(5001), std::nullopt},
      {json(1e300), std::nullopt},
      {json(-1e300), std::nullopt},
      {json(9.2233720368547758e18), std::nullopt},
      {json::parse("18446744073709551615"), std::nullopt},
      {json("100"), std::nullopt},
      {json(true), std::nullopt},
      {json(nullptr), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(whole_number(c.value, 0, 5000), c.expected) << c.value.dump();
  EXPECT_EQ(whole_number(json(kMax), kMin, kMax), kMax);
  EXPECT_EQ(whole_number(json(kMin), kMin, kMax), kMin);
  // The double 9.2233720368547758e18 is 2^63, one past kMax, so it is refused even with the full
  // range. Its negative is exactly kMin and is accepted.
  EXPECT_EQ(whole_number(json(9.2233720368547758e18), kMin, kMax), std::nullopt);
  EXPECT_EQ(whole_number(json(-9.2233720368547758e18), kMin, kMax), kMin);
}

TEST(CheckedNumbers, QuantitiesInThousandths) {
  struct Case {
    json value;
    std::optional<std::int64_t> expected;
  };
  const std::vector<Case> cases{
      {json(1), 1000},         {json(1.25), 1250},           {json(1.005), 1005},       {json(0.001), 1},
      {json(1.0005), std::nullopt}, {json(0), std::nullopt}, {json(-1), std::nullopt},  {json(1000), 1'000'000},
      {json(1000.001), std::nullopt}, {json(1e300), std::nullopt}, {json("1"), std::nullopt},
      {json::parse("18446744073709551615"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(thousandths_of(c.value, 1000), c.expected) << c.value.dump();
}

// Only leading and trailing blanks go: the double space inside the text stays, and multibyte
// letters such as Ñ are kept intact.
TEST(PlainText, TrimmedDropsOnlyTheBlanksAroundTheText) {
  const std::pair<std::string_view, std::string> cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"  Caja 1 \n", "Caja 1"},
      {"dos  espacios", "dos  espacios"},
      {"\tÑuñoa\t", "Ñuñoa"},
  };
  for (const auto& [typed, expected] : cases) EXPECT_EQ(trimmed(typed), expected) << '"' << typed << '"';
}

TEST(Rut, CheckDigitsAndFormatting) {
  struct Case {
    std::uint32_t body;
    char digit;
    const char* formatted;
  };
  // Worked example for 12345678: its digits from the right, times the weights 2 to 7 repeating,
  // sum to 138. Since 138 mod 11 is 6, the check digit is 11 − 6 = 5. A remainder of 1 yields K
  // and a remainder of 0 yields '0'.
  for (const Case& c : {Case{12345678, '5', "12.345.678-5"}, Case{11111111, '1', "11.111.111-1"},
                        Case{76543212, 'K', "76.543.212-K"}, Case{10000004, '0', "10.000.004-0"},
                        Case{7654321, '6', "7.654.321-6"}, Case{1, '9', "1-9"}}) {
    SCOPED_TRACE(c.formatted);
    EXPECT_EQ(rut_check_digit(c.body), c.digit);
    EXPECT_EQ(format_rut(c.body), c.formatted);
  }
}

TEST(Rut, NormalisesWhatPeopleType) {
  struct Case {
    const char* typed;
    std::optional<std::string> normalised;
  };
  // Dots, a hyphen or neither are all accepted, surrounding spaces are dropped and k becomes K. A
  // wrong check digit, a zero body, letters in the body or a ten-digit body are refused, and
  // rut_is_valid must agree with normalize_rut in every case.
  for (const Case& c : {Case{"12.345.678-5", "12.345.678-5"}, Case{"12345678-5", "12.345.678-5"},
                        Case{"123456785", "12.345.678-5"}, Case{" 76.543.212-k ", "76.543.212-K"},
                        Case{"12.345.678-6", std::nullopt}, Case{"12345678-K", std::nullopt},
                        Case{"", std::nullopt}, Case{"-", std::nullopt}, Case{"0-0", std::nullopt},
                        Case{"abc-5", std::nullopt}, Case{"1234567890-1", std::nullopt}}) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(normalize_rut(c.typed), c.normalised);
    EXPECT_EQ(rut_is_valid(c.typed), c.normalised.has_value());
  }
}

TEST(Ean13, CheckDigits) {
  struct Case {
    const char* first12;
    char digit;
  };
  // Worked example for 400638133393: weighting the digits 1, 3, 1, 3 and so on gives 89, and the
  // check digit is (10 − 89 mod 10) mod 10 = 1.
  for (const Case& c : {Case{"400638133393", '1'}, Case{"780551200001", '1'}, Case{"780000000000", '9'},
                        Case{"590123412345", '7'}}) {
    SCOPED_TRACE(c.first12);
    EXPECT_EQ(ean13_check_digit(c.first12), c.digit);
    EXPECT_TRUE(ean13_is_valid(make_ean13(c.first12)));
  }
  // In order: a wrong check digit, only twelve digits, fourteen digits, a letter in place of the
  // check digit, and an empty string.
  for (const char* bad : {"4006381333932", "400638133393", "40063813339311", "400638133393X", ""}) {
    EXPECT_FALSE(ean13_is_valid(bad)) << bad;
  }
  // The check digit needs exactly twelve digits; any other input throws.
  EXPECT_THROW(ean13_check_digit("12345"), std::invalid_argument);
}

}  // namespace
}  // namespace quelmora::service

namespace quelmora::service {
namespace {

TEST(DeviceLabel, NamesBrowserAndSystemFromTheUserAgent) {
  // The Edge agent also carries Chrome and Safari tokens, yet it must be labelled Edge. The iPhone
  // agent carries Safari and "Mac OS X", yet it must name the iPhone.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Safari/537.36",
       "Chrome en Windows"},
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Safari/537.36 "
       "Edg/126.0",
       "Edge en Windows"},
      {"Mozilla/5.0 (Linux; Android 14; SM-A546E) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile "
       "Safari/537.36",
       "Chrome en Android"},
      {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
       "Version/17.5 Mobile/15E148 Safari/604.1",
       "Safari en iPhone"},
      {"Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0", "Firefox en Linux"},
      {"curl/8.0", "Navegador"},
      {"", "Dispositivo desconocido"},
  };
  for (const auto& [agent, label] : cases) {
    SCOPED_TRACE(agent);
    EXPECT_EQ(device_label(agent), label);
  }
}

TEST(EmailAddress, NormalisedOrRefused) {
  EXPECT_EQ(normalize_email("  Pia.Rojas@Aromos.CL "), "pia.rojas@aromos.cl");
  for (const char* bad : {"", "pia", "@aromos.cl", "pia@", "pia@aromos", "pia@.cl", "pia@aromos.", "pi a@aromos.cl",
                          "pia@@aromos.cl", "<pia@aromos.cl>"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(normalize_email(bad));
  }
  // Characters are counted as code points, not bytes: "contraseña" is eleven bytes in UTF-8 but
  // ten characters.
  EXPECT_EQ(count_characters("contraseña"), 10u);
  EXPECT_EQ(count_characters("ñandú"), 5u);
}

}  // namespace
}  // namespace quelmora::service
