/*
 * Turns text into Code 128 symbol values and then into bar and space widths, which the label
 * layout uses to size the barcode and the PDF writer uses to draw it. code128_symbols picks set C
 * for most digit strings and set B otherwise, and appends the weighted check symbol.
 * code128_widths expands each value through kPatterns and appends the stop, and
 * code128_module_count sums those widths. Each call works out its result from the data alone, with
 * no shared state.
 */
#include "printing/code128.hpp"

#include <array>
#include <numeric>

namespace quelmora::service::printing {

namespace {

// Bar and space widths of each symbol value 0–106 (106 is the stop, with its final bar).
constexpr std::array<const char*, 107> kPatterns{
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};
constexpr int kStartB = 104;
constexpr int kStartC = 105;
constexpr int kStop = 106;

// Written in place of a set C pair so that the odd final digit can be encoded as a set B
// character.
constexpr int kSetBFromC = 100;

bool all_digits(std::string_view data) {
  if (data.empty()) return false;
  for (const char c : data) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::vector<int> code128_symbols(std::string_view data) {
  std::vector<int> symbols;
  // Only one or three digits fall through to set B; every other all-digit length uses set C.
  if (all_digits(data) && (data.size() % 2 == 0 || data.size() >= 5)) {
    // Pairs of digits in set C; an odd last digit after a switch to set B (an EAN-13 number fits
    // a 20 mm jewellery face this way).
    symbols.push_back(kStartC);
    const std::size_t paired = data.size() - data.size() % 2;
    // Each pair of characters becomes one value from 0 to 99, so "1234" gives 12 and 34.
    for (std::size_t i = 0; i < paired; i += 2) symbols.push_back((data[i] - '0') * 10 + (data[i + 1] - '0'));
    if (paired < data.size()) {
      symbols.push_back(kSetBFromC);
      // Subtracting 32 gives the set B value of the digit character, the same mapping the set B
      // loop uses.
      symbols.push_back(data.back() - 32);
    }
  } else {
    symbols.push_back(kStartB);
    for (const char c : data) {
      const auto b = static_cast<unsigned char>(c);
      // Bytes outside 32–126, including each byte of a multibyte UTF-8 character, take the value
      // of '?'.
      symbols.push_back(b >= 32 && b <= 126 ? b - 32 : '?' - 32);
    }
  }
  // Check value: the start symbol is weighted 1 and each later symbol by its position, modulo 103.
  // For "1234" the symbols 105, 12, 34 give 105 + 12·1 + 34·2 = 185, and 185 mod 103 = 82.
  int check = symbols[0];
  for (std::size_t i = 1; i < symbols.size(); ++i) check += symbols[i] * static_cast<int>(i);
  symbols.push_back(check % 103);
  return symbols;
}

std::vector<int> code128_widths(std::string_view data) {
  std::vector<int> widths;
  auto add = [&](int value) {
    for (const char* p = kPatterns[static_cast<std::size_t>(value)]; *p; ++p) widths.push_back(*p - '0');
  };
  for (const int s : code128_symbols(data)) add(s);
  // The stop comes after the check symbol and is not counted in it.
  add(kStop);
  return widths;
}

int code128_module_count(std::string_view data) {
  const auto w = code128_widths(data);
  return std::accumulate(w.begin(), w.end(), 0);
}

}  // namespace quelmora::service::printing
