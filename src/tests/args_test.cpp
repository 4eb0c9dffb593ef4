/*
 * Tests the Args decoder's exact failure texts and its reading of well-formed arguments. Each
 * rejection case builds Args over some JSON, performs one typed read and compares the caught
 * CommandFailure text character for character, so any change in wording fails. The command name
 * given to Args is what appears in every message.
 */
#include "lib/args.hpp"

#include <gtest/gtest.h>

namespace quelmora {
namespace {

using nlohmann::json;

// Returns the failure text, or "(no failure)" so that a read which wrongly succeeds shows up as a
// mismatch. Exceptions of other types are not caught and fail the test.
std::string failure_of(const std::function<void()>& decode) {
  try {
    decode();
  } catch (const CommandFailure& failure) {
    return failure.what();
  }
  return "(no failure)";
}

struct DecodingCase {
  const char* what;
  json args;
  std::function<void(const Args&)> read;
  std::string expected;
};

TEST(ArgsDecoding, RejectsWithTheExactTexts) {
  // The cases cover a missing key, null or non-object arguments, wrong JSON types, and integers
  // out of range: 256 and -1 for a byte, 2^32 for an int32.
  const std::vector<DecodingCase> cases = {
      {"missing key", json{{"suggestedName", "a.json"}}, [](const Args& a) { a.text("contentsBase64"); },
       "command print_raw_bytes missing required key contentsBase64"},
      {"no arguments at all", json(nullptr), [](const Args& a) { a.text("printerName"); },
       "command print_raw_bytes missing required key printerName"},
      {"number for a text", json{{"printerName", 5}}, [](const Args& a) { a.text("printerName"); },
       "invalid args `printerName` for command `print_raw_bytes`: invalid type: integer `5`, expected a string"},
      {"null for a text", json{{"printerName", nullptr}}, [](const Args& a) { a.text("printerName"); },
       "invalid args `printerName` for command `print_raw_bytes`: invalid type: null, expected a string"},
      {"byte 256", json{{"bytes", {1, 2, 256}}}, [](const Args& a) { a.bytes("bytes"); },
       "invalid args `bytes` for command `print_raw_bytes`: invalid value: integer `256`, expected u8"},
      {"negative byte", json{{"bytes", {-1}}}, [](const Args& a) { a.bytes("bytes"); },
       "invalid args `bytes` for command `print_raw_bytes`: invalid value: integer `-1`, expected u8"},
      {"fractional byte", json{{"bytes", {1.5}}}, [](const Args& a) { a.bytes("bytes"); },
       "invalid args `bytes` for command `print_raw_bytes`: invalid type: floating point `1.5`, expected u8"},
      {"bytes not an array", json{{"bytes", "AAEC"}}, [](const Args& a) { a.bytes("bytes"); },
       "invalid args `bytes` for command `print_raw_bytes`: invalid type: string \"AAEC\", expected a sequence"},
      {"bytes as an object", json{{"bytes", {{"0", 1}}}}, [](const Args& a) { a.bytes("bytes"); },
       "invalid args `bytes` for command `print_raw_bytes`: invalid type: map, expected a sequence"},
      {"code out of range", json{{"code", 4294967296LL}}, [](const Args& a) { a.int32("code"); },
       "invalid args `code` for command `print_raw_bytes`: invalid value: integer `4294967296`, expected i32"},
      {"code as text", json{{"code", "1"}}, [](const Args& a) { a.int32("code"); },
       "invalid args `code` for command `print_raw_bytes`: invalid type: string \"1\", expected i32"},
      {"arguments not an object", json::array({"x"}), [](const Args& a) { a.text("printerName"); },
       "invalid args `printerName` for command `print_raw_bytes`: invalid type: sequence, expected a map of named "
       "arguments"},
  };
  for (const auto& c : cases) {
    // Args is built outside failure_of, so its constructor must not throw even for null or array
    // arguments; each fault has to surface at the read.
    const Args args("print_raw_bytes", c.args);
    EXPECT_EQ(failure_of([&] { c.read(args); }), c.expected) << c.what;
  }
}

TEST(ArgsDecoding, ReadsValidArgumentsAndIgnoresExtraKeys) {
  // Keys never read, nested or not, are present to show that they are ignored.
  const json raw = {{"printerName", "Caja 80mm"},
                    {"bytes", {0, 27, 64, 255}},
                    {"code", -3},
                    {"extra", {{"nested", true}}},
                    {"another", 1}};
  const Args args("print_raw_bytes", raw);
  EXPECT_EQ(args.text("printerName"), "Caja 80mm");
  // 0 and 255 are the two ends of the accepted byte range.
  EXPECT_EQ(args.bytes("bytes"), (std::vector<std::uint8_t>{0, 27, 64, 255}));
  EXPECT_EQ(args.int32("code"), -3);
  // An empty array decodes to an empty vector rather than a failure.
  EXPECT_TRUE(Args("print_raw_bytes", json{{"bytes", json::array()}}).bytes("bytes").empty());
}

}  // namespace
}  // namespace quelmora
