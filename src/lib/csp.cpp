/*
 * Builds one policy string from fixed directives plus two derived source lists, joined with "; "
 * in a fixed order.
 */
#include "lib/csp.hpp"

#include <sstream>

namespace quelmora {

std::string content_security_policy(std::string_view service_origin, std::string_view ingest_hosts,
                                    const std::vector<std::string>& script_hashes) {
  // Only same-origin files and the injected scripts whose hashes are listed may run.
  std::string script_src = "'self'";
  for (const auto& hash : script_hashes) script_src += " " + hash;

  std::string connect_src = "'self' " + std::string(service_origin);
  std::istringstream hosts{std::string(ingest_hosts)};
  for (std::string host; hosts >> host;) connect_src += " " + host;

  const std::pair<std::string_view, std::string> directives[] = {
      {"default-src", "'self'"},
      {"script-src", script_src},
      {"style-src", "'self' 'unsafe-inline'"},
      {"img-src", "'self' data: blob: https:"},
      {"font-src", "'self'"},
      {"connect-src", connect_src},
      {"worker-src", "'self' blob:"},
      {"manifest-src", "'self'"},
      {"frame-src", "'self' blob:"},
      {"object-src", "'none'"},
      {"base-uri", "'self'"},
      {"frame-ancestors", "'none'"},
  };
  std::string policy;
  for (const auto& [name, sources] : directives) {
    if (!policy.empty()) policy += "; ";
    policy += std::string(name) + " " + sources;
  }
  return policy;
}

}  // namespace quelmora
