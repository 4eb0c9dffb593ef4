#include "lib/origin.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quelmora {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Follows the URI scheme grammar: a letter, then letters, digits, '+', '-' or '.'.
bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front()))) return false;
  return std::ranges::all_of(scheme, [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

// -1 marks a scheme with no known default, such as the local scheme.
int default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return -1;
}

}  // namespace

std::optional<Origin> parse_origin(std::string_view address) {
  const auto colon = address.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto scheme = address.substr(0, colon);
  if (!valid_scheme(scheme)) return std::nullopt;
  auto rest = address.substr(colon + 1);
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  auto authority = rest.substr(0, rest.find_first_of("/?#\\"));
  // Credentials never take part in the origin; the host is what follows the last "@".
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

  Origin origin{.scheme = lower(scheme), .host = {}, .port = default_port(lower(scheme))};
  std::string_view host = authority;
  std::string_view port;
  // Bracketed IPv6 literals contain colons, so a port can only follow the closing bracket:
  // "[::1]:8080" gives host "[::1]" and port 8080.
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    const auto after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
    }
  } else if (const auto port_colon = authority.rfind(':'); port_colon != std::string_view::npos) {
    // The last colon splits host from port: "Example.com:8443" gives "Example.com" and "8443".
    host = authority.substr(0, port_colon);
    port = authority.substr(port_colon + 1);
  }
  // An authority such as ":80" or "user@" leaves no host and is refused.
  if (host.empty()) return std::nullopt;
  if (!port.empty()) {
    int value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars must consume every character, so "80x" fails; a sign or a value past 65535 also
    // fails.
    if (error != std::errc{} || end != port.data() + port.size() || value < 0 || value > 65535) return std::nullopt;
    origin.port = value;
  }
  origin.host = lower(host);
  return origin;
}

std::string origin_text(const Origin& origin) {
  std::string text = origin.scheme + "://" + origin.host;
  if (origin.port >= 0 && origin.port != default_port(origin.scheme)) text += ":" + std::to_string(origin.port);
  return text;
}

}  // namespace quelmora
