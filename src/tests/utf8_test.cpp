/*
 * Checks that to_valid_utf8 leaves valid text alone, such as 'ñ' and a four-byte character.
 * Invalid input gets U+FFFD (EF BF BD) in its place. A truncated sequence counts once, while
 * overlong and surrogate forms get one replacement per byte.
 */
#include "lib/utf8.hpp"

#include <gtest/gtest.h>

namespace quelmora {
namespace {

TEST(ValidUtf8, ReplacesEachBrokenSequenceOnce) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"/home/caja/Informe año.pdf", "/home/caja/Informe año.pdf"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"a\xC3", "a\xEF\xBF\xBD"},                               // cut short at the end
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xE2\x82" "x", "\xEF\xBF\xBD" "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_valid_utf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace quelmora
