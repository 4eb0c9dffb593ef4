/*
 * Makes fold_text and the es_natural collation callable from SQLite, and implements the Spanish
 * natural order behind that collation. compare_natural_es walks both texts together. It compares
 * runs of digits by value and every other character by letter_weight. register_sql_text_rules must
 * run on a connection before any query there names fold_text or es_natural.
 */
#include "common/sql_text.hpp"

#include <string>

#include "common/text_fold.hpp"

namespace quelmora::service {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One letter's weight: its folded form, with ñ between n and o. Two steps per letter leave room
// for that one.
int letter_weight(std::string_view text, std::size_t& i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c == 0xC3 && i + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[i + 1]);
    // ñ and Ñ weigh 'n'*2+1 = 221, between n (220) and o (222).
    if (next == 0xB1 || next == 0x91) {  // ñ Ñ
      i += 2;
      return 'n' * 2 + 1;
    }
    // Any other two-byte letter led by 0xC3 weighs twice the first byte that fold_text gives for
    // the pair, so an accented letter and its folded form weigh the same.
    if (next >= 0x80 && next <= 0xBF) {
      const std::string folded = fold_text(text.substr(i, 2));
      i += 2;
      return static_cast<unsigned char>(folded[0]) * 2;
    }
  }
  // A lone 0xC3 without a valid second byte falls through and is weighed as a single byte.
  ++i;
  if (c >= 'A' && c <= 'Z') return (c - 'A' + 'a') * 2;
  // Other bytes of multi-byte letters keep their order after every ASCII letter.
  return c * 2;
}

void fold_function(sqlite3_context* context, int, sqlite3_value** values) {
  if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  // The text is read before its byte count, as SQLite asks, so the count measures the UTF-8 form.
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
  const int size = sqlite3_value_bytes(values[0]);
  std::string folded = fold_text(std::string_view(text, static_cast<std::size_t>(size)));
  // SQLITE_TRANSIENT makes SQLite copy the result before folded is destroyed.
  sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

int natural_collation(void*, int a_size, const void* a, int b_size, const void* b) {
  return compare_natural_es(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(a_size)),
                            std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(b_size)));
}

}  // namespace

int compare_natural_es(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // Runs are compared only when both sides are at a digit. A digit facing a letter is weighed
    // like any character, and '0'..'9' weigh less than every letter.
    if (is_digit(a[i]) && is_digit(b[j])) {
      // Compare the runs by value: skip leading zeros, then the longer run is larger.
      std::size_t ai = i, bj = j;
      while (ai < a.size() && a[ai] == '0') ++ai;
      while (bj < b.size() && b[bj] == '0') ++bj;
      std::size_t ae = ai, be = bj;
      while (ae < a.size() && is_digit(a[ae])) ++ae;
      while (be < b.size() && is_digit(b[be])) ++be;
      // Once leading zeros are skipped, a longer run is a larger number. For equal lengths, a
      // plain text comparison orders the values. For "Ref 9" against "Ref 12", the runs have
      // lengths 1 and 2, so the answer is -1. "007" and "7" count as equal.
      if (ae - ai != be - bj) return ae - ai < be - bj ? -1 : 1;
      if (const int c = a.substr(ai, ae - ai).compare(b.substr(bj, be - bj)); c != 0) return c < 0 ? -1 : 1;
      i = ae;
      j = be;
      continue;
    }
    const int wa = letter_weight(a, i);
    const int wb = letter_weight(b, j);
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter one sorts first.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

void register_sql_text_rules(sqlite3* db) {
  // Registered as deterministic, so SQLite may use fold_text inside index expressions.
  sqlite3_create_function_v2(db, "fold_text", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                             fold_function, nullptr, nullptr, nullptr);
  sqlite3_create_collation_v2(db, "es_natural", SQLITE_UTF8, nullptr, natural_collation, nullptr);
}

}  // namespace quelmora::service
