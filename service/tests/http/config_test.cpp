// The command line: the flags, their defaults, the origins filled in once the port is known, and
// refusal of anything else.

#include <gtest/gtest.h>

#include "http/config.hpp"

namespace quelmora::service {
namespace {

// parse_args answers a variant that holds either a Config or a UsageError; with no arguments,
// every field keeps its default.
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
  EXPECT_EQ(c.app_origin, "quelmora://app");
  // Only a lower bound is fixed for worker_threads.
  EXPECT_GE(c.worker_threads, 32u);
}

TEST(Config, AppOriginIsOneExactOrigin) {
  EXPECT_EQ(std::get<Config>(parse_args({"--app-origin", "quelmora://otra"})).app_origin, "quelmora://otra");
  EXPECT_EQ(std::get<Config>(parse_args({"--app-origin=http://localhost:5173"})).app_origin, "http://localhost:5173");
  for (const char* bad : {"*", "quelmora://*", "quelmora://app/", "quelmora://app/x", "app", "://app", "null"}) {
    EXPECT_TRUE(std::holds_alternative<UsageError>(parse_args({"--app-origin", bad}))) << bad;
  }
}

TEST(Config, EveryFlagInBothSpellings) {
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
  // 65535 is the highest port accepted; 65536 is refused below.
  EXPECT_EQ(std::get<Config>(parse_args({"--port", "65535"})).port, 65535);
}

TEST(Config, RefusesUnknownFlagsAndBadValues) {
  // The refusals cover a flag with no value, a sign, trailing or leading junk, an empty value, a
  // seed with the wrong case, short flags, --help, origins that are not http(s) or that have a
  // path, and a value given to --test-hooks, which takes none.
  const std::vector<std::vector<std::string>> cases{
      {"--verbose"},      {"serve"},         {"--port"},           {"--port", "-1"},   {"--port", "65536"},
      {"--port", "80x"},  {"--port", ""},    {"--port", " 80"},    {"--seed", "all"},  {"--seed", "Demo"},
      {"--db="},          {"--ui"},          {"-p", "80"},         {"--host", ""},     {"--help"},
      {"--public-origin", "127.0.0.1:8787"}, {"--public-origin", "http://x/path"}, {"--webauthn-origin", "ftp://x"},
      {"--test-hooks=1"}, {"--rp-id"},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    const auto parsed = parse_args(args);
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
    // Every refusal must carry a message to explain it.
    EXPECT_FALSE(std::get<UsageError>(parsed).message.empty());
  }
}

TEST(Config, OriginsAndTestHooks) {
  const auto parsed = parse_args({"--public-origin", "https://pos.tienda.cl/", "--webauthn-origin", "https://a.cl",
                                  "--webauthn-origin=https://b.cl:8443", "--rp-id", "tienda.cl", "--test-hooks"});
  ASSERT_TRUE(std::holds_alternative<Config>(parsed)) << std::get<UsageError>(parsed).message;
  Config c = std::get<Config>(parsed);
  EXPECT_TRUE(c.test_hooks);
  // With a public origin given, resolve_origins drops its trailing slash and takes the rp id from
  // it, so the port passed here is not used.
  resolve_origins(c, 8787);
  EXPECT_EQ(c.public_origin, "https://pos.tienda.cl");
  EXPECT_EQ(c.webauthn_rp_id, "tienda.cl");
  EXPECT_EQ(c.webauthn_origins, (std::vector<std::string>{"https://a.cl", "https://b.cl:8443"}));
  EXPECT_FALSE(std::get<Config>(parse_args({})).test_hooks);
}

TEST(Config, OriginsDefaultToTheListeningAddress) {
  struct Case {
    std::string host;
    std::string public_origin;
    std::string expected_origin;
    std::string expected_rp;
    std::vector<std::string> expected_webauthn;
  };
  const std::vector<Case> cases{
      {"127.0.0.1", "", "http://127.0.0.1:4000", "localhost", {"http://127.0.0.1:4000", "http://localhost:4000"}},
      {"0.0.0.0", "", "http://localhost:4000", "localhost", {"http://localhost:4000"}},
      {"::1", "", "http://[::1]:4000", "localhost", {"http://[::1]:4000", "http://localhost:4000"}},
      {"127.0.0.1", "https://caja.tienda.cl", "https://caja.tienda.cl", "caja.tienda.cl", {"https://caja.tienda.cl"}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.host + " " + t.public_origin);
    Config c;
    c.host = t.host;
    c.public_origin = t.public_origin;
    resolve_origins(c, 4000);
    EXPECT_EQ(c.public_origin, t.expected_origin);
    EXPECT_EQ(c.webauthn_rp_id, t.expected_rp);
    EXPECT_EQ(c.webauthn_origins, t.expected_webauthn);
  }
}

}  // namespace
}  // namespace quelmora::service
