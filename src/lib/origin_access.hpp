// Which pages may reach the native commands: those of the host's local scheme and those of the
// service origin. Every other page, top-level or framed, reaches none.
#pragma once

#include <string>
#include <string_view>

#include "lib/origin.hpp"

namespace quelmora {

inline constexpr std::string_view kLocalScheme = "quelmora";
inline constexpr std::string_view kLocalStartAddress = "quelmora://app/";

class OriginAccess {
 public:
  // `service_origin` may carry a trailing slash or a path; only its origin counts. Throws
  // std::invalid_argument when it is not an absolute http or https address.
  explicit OriginAccess(std::string_view service_origin);

  bool allows(std::string_view page_address) const;

  // The service origin as pages see it, without a trailing slash.
  const std::string& service_origin() const { return service_text_; }

 private:
  Origin service_;
  std::string service_text_;
};

}  // namespace quelmora
