// The command line: the five flags, their defaults, and refusal of anything else.

#include <gtest/gtest.h>

#include "core/config.hpp"

namespace quelmora::service {
namespace {

// Tests parse_args, which turns a list of argument strings into either a Config or a UsageError
// carrying a message. The defaults apply when no flag is given, each flag is accepted both as
// "--flag value" and as "--flag=value", and anything else is refused.
TEST(Config, Defaults) {
  const auto parsed = parse_args({});
  ASSERT_TRUE(std::holds_alternative<Config>(parsed));
  const Config& c = std::get<Config>(parsed);
  EXPECT_EQ(c.host, "127.0.0.1");
  EXPECT_EQ(c.port, 8787);
  EXPECT_EQ(c.db_path, "var/quelmora.db");
  EXPECT_EQ(c.ui_dir, "ui/dist");
  EXPECT_EQ(c.seed, SeedMode::Demo);
  EXPECT_EQ(c.max_body_bytes, 2u * 1024 * 1024);
}

TEST(Config, EveryFlagInBothSpellings) {
  // Both lists carry the same settings, so both spellings must yield identical configurations;
  // port 0 is accepted.
  for (const auto& args : {std::vector<std::string>{"--host", "0.0.0.0", "--port", "0", "--db", "/tmp/x.db", "--ui",
                                                    "/srv/ui", "--seed", "none"},
                           std::vector<std::string>{"--host=0.0.0.0", "--port=0", "--db=/tmp/x.db", "--ui=/srv/ui",
                                                    "--seed=none"}}) {
    const auto parsed = parse_args(args);
    ASSERT_TRUE(std::holds_alternative<Config>(parsed)) << std::get<UsageError>(parsed).message;
    const Config& c = std::get<Config>(parsed);
    EXPECT_EQ(c.host, "0.0.0.0");
    EXPECT_EQ(c.port, 0);
    EXPECT_EQ(c.db_path, "/tmp/x.db");
    EXPECT_EQ(c.ui_dir, "/srv/ui");
    EXPECT_EQ(c.seed, SeedMode::None);
  }
  // 65535 is the highest port accepted.
  EXPECT_EQ(std::get<Config>(parse_args({"--port", "65535"})).port, 65535);
}

TEST(Config, RefusesUnknownFlagsAndBadValues) {
  // The port must be plain digits between 0 and 65535 with no blanks, and seed values are
  // case-sensitive. Empty values, short flags and --help are all refused, each with a non-empty
  // message.
  const std::vector<std::vector<std::string>> cases{
      {"--verbose"},      {"serve"},         {"--port"},           {"--port", "-1"},   {"--port", "65536"},
      {"--port", "80x"},  {"--port", ""},    {"--port", " 80"},    {"--seed", "all"},  {"--seed", "Demo"},
      {"--db="},          {"--ui"},          {"-p", "80"},         {"--host", ""},     {"--help"},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    const auto parsed = parse_args(args);
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
    EXPECT_FALSE(std::get<UsageError>(parsed).message.empty());
  }
}

}  // namespace
}  // namespace quelmora::service
