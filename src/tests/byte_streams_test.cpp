/*
 * Checks the printer byte streams from test_page, test_label and zpl_language_switch against fixed
 * expected bytes, so any change to a single byte, its order or the total length fails a test.
 */
#include "printing/byte_streams.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelmora {
namespace {

// Reads two hex digits at a time and skips single spaces; adjacent string literals joined without
// a space still split correctly, because a pair is always two characters long.
std::vector<std::uint8_t> hex(const std::string& text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

// Copies a span into a vector so EXPECT_EQ can compare it and print both sides.
std::vector<std::uint8_t> bytes(std::span<const std::uint8_t> span) { return {span.begin(), span.end()}; }

TEST(ByteStreams, TheTestPageByteForByte) {
  EXPECT_EQ(bytes(test_page()),
            hex("1B 40 1B 61 01 1B 21 30 51 55 45 4C 4D 4F 52 41 0A 1B 21 00"
                "50 72 75 65 62 61 20 64 65 20 69 6D 70 72 65 73 6F 72 61 0A"
                "4F 4B 20 3A 29 0A 0A 0A 0A 1D 56 42 00"));
  // The expected text holds 20, 20 and 13 pairs, 53 bytes in all.
  EXPECT_EQ(test_page().size(), 53u);
}

TEST(ByteStreams, TheTestLabelLineByLine) {
  const auto label = bytes(test_label());
  ASSERT_EQ(label.size(), 170u);
  const std::vector<std::string> lines = {
      "",
      "N",
      "A30,30,0,3,1,1,N,\"QUELMORA EPL OK\"",
      "A30,90,0,2,1,1,N,\"etiqueta de prueba\"",
      "P1",
      "^XA",
      "^FO30,30^A0N,28,28^FDQUELMORA ZPL OK^FS",
      "^FO30,70^A0N,20,20^FDetiqueta de prueba^FS",
      "^XZ",
  };
  // Each size is the line's length plus its newline; "N" takes 2. They add up to
  // 1+2+35+38+3+4+40+43+4 = 170, the asserted total.
  const std::size_t sizes[] = {1, 2, 35, 38, 3, 4, 40, 43, 4};
  std::size_t at = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line(label.begin() + static_cast<std::ptrdiff_t>(at),
                           label.begin() + static_cast<std::ptrdiff_t>(at + sizes[i]));
    EXPECT_EQ(line, lines[i] + "\n") << "line " << i;
    at += sizes[i];
  }
  // Ending exactly at the end proves no bytes follow the last line.
  EXPECT_EQ(at, label.size());
}

TEST(ByteStreams, TheZplSwitchByteForByte) {
  EXPECT_EQ(bytes(zpl_language_switch()),
            hex("21 20 55 31 20 73 65 74 76 61 72 20 22 64 65 76 69 63 65 2E 6C 61 6E 67 75 61 67 65 73 22 20 22 7A 70"
                "6C 22 0D 0A"));
}

}  // namespace
}  // namespace quelmora
