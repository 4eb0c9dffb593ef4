/*
 * Turns the command line into a Config, then fills in the origins it left empty. parse_args walks
 * the arguments once and accepts each known flag as "--flag value" or "--flag=value". It checks
 * each value as it goes and returns a UsageError at the first problem. A repeated single-valued
 * flag overwrites the earlier value, while --webauthn-origin adds to a list. resolve_origins needs
 * the real listening port, because the default public origin and the localhost WebAuthn origin
 * include it. The helpers check the shape of an origin and pull out its host to pick the default
 * relying party.
 */
#include "http/config.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

#include <fmt/format.h>

namespace quelmora::service {

namespace {

// "http://host[:port]" or "https://host[:port]" with nothing after: what a browser reports as a
// page's origin.
bool is_origin(const std::string& value) {
  std::string_view rest(value);
  // rfind(..., 0) == 0 is a starts-with test: it only looks for a match at position 0.
  if (rest.rfind("http://", 0) == 0) {
    rest.remove_prefix(7);
  } else if (rest.rfind("https://", 0) == 0) {
    rest.remove_prefix(8);
  } else {
    return false;
  }
  if (rest.empty() || rest.find_first_of("/?#@ ") != std::string_view::npos) return false;
  return true;
}

// "scheme://host[:port]" with nothing after, in any scheme: the desktop host's pages have an origin
// of their own scheme. Never a wildcard.
bool is_any_origin(const std::string& value) {
  const auto sep = value.find("://");
  // sep == 0 refuses a value with an empty scheme, such as "://app".
  if (sep == std::string::npos || sep == 0) return false;
  const std::string_view scheme(value.data(), sep);
  if (!std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
      })) {
    return false;
  }
  const std::string_view rest = std::string_view(value).substr(sep + 3);
  return !rest.empty() && rest.find_first_of("/?#@ *") == std::string_view::npos;
}

std::string origin_host(std::string_view origin) {
  origin.remove_prefix(origin.find("://") + 3);
  if (!origin.empty() && origin.front() == '[') return std::string(origin.substr(0, origin.find(']') + 1));
  return std::string(origin.substr(0, origin.find(':')));
}

bool is_ip_literal(const std::string& host) {
  if (host.empty()) return false;
  if (host.front() == '[' || host.find(':') != std::string::npos) return true;
  return std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

std::string host_in_url(const std::string& host) {
  // A bare IPv6 host such as "::1" needs brackets in a URL to keep it apart from the port, so it
  // becomes "[::1]".
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

std::string usage_text() {
  return "usage: quelmora-service [--host ADDR] [--port N] [--db FILE] [--ui DIR] [--seed demo|none]\n"
         "                        [--public-origin URL] [--rp-id ID] [--webauthn-origin URL]... [--test-hooks]\n"
         "                        [--app-origin URL]\n"
         "  --host ADDR             address to listen on (default 127.0.0.1)\n"
         "  --port N                port, 0-65535; 0 picks a free one (default 8787)\n"
         "  --db FILE               SQLite database file, created if missing (default var/quelmora.db)\n"
         "  --ui DIR                built user interface to serve at / (default ui/dist)\n"
         "  --seed demo|none        fill a new, empty database with the demo shop (default demo)\n"
         "  --public-origin URL     address people open, for e-mailed links and QR codes\n"
         "                          (default http://HOST:PORT)\n"
         "  --rp-id ID              fingerprint (WebAuthn) relying party (default the public origin's host,\n"
         "                          localhost for an IP address)\n"
         "  --webauthn-origin URL   a page origin allowed for fingerprint ceremonies; may repeat\n"
         "  --app-origin URL        origin of the desktop host's embedded interface, answered with CORS\n"
         "                          (default quelmora://app)\n"
         "  --test-hooks            test-only routes that read the outbox (also QUELMORA_TEST_HOOKS=1)\n"
         "environment:\n"
         "  QUELMORA_SECRET_KEY     key that seals stored secrets, 32 bytes as hex or Base64 (default: a key\n"
         "                          file beside the database, FILE.key, made on the first start)\n"
         "  QUELMORA_MERCADO_PAGO_OAUTH=0  the Mercado Pago authorisation is not configured\n";
}

std::variant<Config, UsageError> parse_args(const std::vector<std::string>& args) {
  Config config;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i];
    // --test-hooks is the only flag without a value and is checked before the '=' split, so
    // "--test-hooks=1" falls through to the unknown-argument error.
    if (flag == "--test-hooks") {
      config.test_hooks = true;
      continue;
    }
    std::optional<std::string> value;
    // Only arguments that start with "--" are split, at their first '=': "--port=8080" gives flag
    // "--port" and value "8080", and the value may itself contain '='.
    if (auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = flag.substr(eq + 1);
      flag.resize(eq);
    }
    const bool known = flag == "--host" || flag == "--port" || flag == "--db" || flag == "--ui" || flag == "--seed" ||
                       flag == "--public-origin" || flag == "--rp-id" || flag == "--webauthn-origin" ||
                       flag == "--app-origin";
    // The message quotes the whole original argument, including any "=value" part.
    if (!known) return UsageError{fmt::format("unknown argument: {}", args[i])};
    if (!value) {
      // Otherwise the next argument is taken as the value even if it starts with "--": "--db
      // --port" sets db_path to "--port".
      if (i + 1 >= args.size()) return UsageError{fmt::format("{} needs a value", flag)};
      value = args[++i];
    }
    // Both forms are checked alike, so "--host=" and "--host" followed by an empty string both
    // fail here.
    if (value->empty()) return UsageError{fmt::format("{} needs a non-empty value", flag)};

    if (flag == "--host") {
      config.host = *value;
    } else if (flag == "--port") {
      int port = -1;
      const char* end = value->data() + value->size();
      // from_chars accepts a leading '-' but no '+' or spaces, and ptr != end refuses trailing
      // text such as "80x". "-1" parses but fails the range check, and a number too large for int
      // sets ec.
      auto [ptr, ec] = std::from_chars(value->data(), end, port);
      if (ec != std::errc() || ptr != end || port < 0 || port > 65535) {
        return UsageError{fmt::format("--port must be a number from 0 to 65535, not \"{}\"", *value)};
      }
      config.port = port;
    } else if (flag == "--db") {
      config.db_path = *value;
    } else if (flag == "--ui") {
      config.ui_dir = *value;
    } else if (flag == "--public-origin" || flag == "--webauthn-origin") {
      if (value->back() == '/') value->pop_back();
      if (!is_origin(*value)) {
        return UsageError{fmt::format("{} must look like http://host:port, not \"{}\"", flag, *value)};
      }
      if (flag == "--public-origin") {
        config.public_origin = *value;
      } else {
        // Each --webauthn-origin adds to the list, so giving the same origin twice stores it
        // twice.
        config.webauthn_origins.push_back(*value);
      }
    } else if (flag == "--app-origin") {
      if (!is_any_origin(*value)) {
        return UsageError{fmt::format("--app-origin must look like quelmora://app, not \"{}\"", *value)};
      }
      config.app_origin = *value;
    } else if (flag == "--rp-id") {
      config.webauthn_rp_id = *value;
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

// The port comes as a parameter instead of config.port, which can be 0 until the service is
// listening.
void resolve_origins(Config& config, int port) {
  if (config.public_origin.empty()) {
    // A wildcard address is where the service listens, not where anybody can reach it.
    const bool wildcard = config.host == "0.0.0.0" || config.host == "::";
    config.public_origin = fmt::format("http://{}:{}", wildcard ? "localhost" : host_in_url(config.host), port);
  }
  if (config.webauthn_rp_id.empty()) {
    const std::string host = origin_host(config.public_origin);
    config.webauthn_rp_id = is_ip_literal(host) ? "localhost" : host;
  }
  // Defaults apply only when no --webauthn-origin was given; an explicit list is used as it
  // stands.
  if (config.webauthn_origins.empty()) {
    config.webauthn_origins.push_back(config.public_origin);
    const std::string local = fmt::format("http://localhost:{}", port);
    if (config.webauthn_rp_id == "localhost" && local != config.public_origin) {
      config.webauthn_origins.push_back(local);
    }
  }
}

}  // namespace quelmora::service
