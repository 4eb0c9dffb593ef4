/*
 * Holds the validated service origin and its text, and decides for each page address whether that
 * page may reach the native commands.
 */
#include "lib/origin_access.hpp"

#include <stdexcept>

namespace quelmora {

OriginAccess::OriginAccess(std::string_view service_origin) {
  auto parsed = parse_origin(service_origin);
  // Only http and https pass, so a local-scheme or non-hierarchical address is rejected at
  // construction.
  if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) {
    throw std::invalid_argument("the service origin is not an http or https address: " + std::string(service_origin));
  }
  service_ = *parsed;
  service_text_ = origin_text(service_);
}

bool OriginAccess::allows(std::string_view page_address) const {
  const auto origin = parse_origin(page_address);
  // about:blank, data: and relative addresses have no origin and are refused.
  if (!origin) return false;
  if (origin->scheme == kLocalScheme) return true;
  return *origin == service_;
}

}  // namespace quelmora
