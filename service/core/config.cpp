/*
 * Parses command-line flags into a Config. It starts from the defaults and overwrites one field
 * per flag met, so a repeated flag keeps its last value. The first bad argument stops parsing and
 * comes back as a UsageError message rather than a throw.
 */
#include "core/config.hpp"

#include <charconv>
#include <optional>

#include <fmt/format.h>

namespace quelmora::service {

std::string usage_text() {
  return "usage: quelmora-service [--host ADDR] [--port N] [--db FILE] [--ui DIR] [--seed demo|none]\n"
         "  --host ADDR       address to listen on (default 127.0.0.1)\n"
         "  --port N          port, 0-65535; 0 picks a free one (default 8787)\n"
         "  --db FILE         SQLite database file, created if missing (default var/quelmora.db)\n"
         "  --ui DIR          built user interface to serve at / (default ui/dist)\n"
         "  --seed demo|none  fill a new, empty database with the demo shop (default demo)\n";
}

std::variant<Config, UsageError> parse_args(const std::vector<std::string>& args) {
  Config config;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i];
    std::optional<std::string> value;
    // Only an argument that starts with "--" is split, at its first '=': "--port=9000" gives flag
    // "--port" and value "9000".
    if (auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = flag.substr(eq + 1);
      flag.resize(eq);
    }
    const bool known = flag == "--host" || flag == "--port" || flag == "--db" || flag == "--ui" || flag == "--seed";
    if (!known) return UsageError{fmt::format("unknown argument: {}", args[i])};
    if (!value) {
      if (i + 1 >= args.size()) return UsageError{fmt::format("{} needs a value", flag)};
      // Without '=', the next argument is the value whatever it looks like, so "--host --port"
      // sets host to "--port".
      value = args[++i];
    }
    // An empty value, as in "--db=", is refused for every flag.
    if (value->empty()) return UsageError{fmt::format("{} needs a non-empty value", flag)};

    if (flag == "--host") {
      config.host = *value;
    } else if (flag == "--port") {
      int port = -1;
      const char* end = value->data() + value->size();
      auto [ptr, ec] = std::from_chars(value->data(), end, port);
      // from_chars must consume the whole text, so "80a" and " 80" fail. "-1" parses but fails the
      // range check.
      if (ec != std::errc() || ptr != end || port < 0 || port > 65535) {
        return UsageError{fmt::format("--port must be a number from 0 to 65535, not \"{}\"", *value)};
      }
      config.port = port;
    } else if (flag == "--db") {
      config.db_path = *value;
    } else if (flag == "--ui") {
      config.ui_dir = *value;
    } else if (*value == "demo") {
      config.seed = SeedMode::Demo;
    } else if (*value == "none") {
      config.seed = SeedMode::None;
    } else {
      return UsageError{fmt::format("--seed must be demo or none, not \"{}\"", *value)};
    }
  }
  return config;
}

}  // namespace quelmora::service
