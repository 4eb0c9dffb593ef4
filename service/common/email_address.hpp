#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quelmora::service {

// A sign-in or recovery address as the service stores it: trimmed and in lower case, when it
// has the shape of an address (one "@", a dotted domain, no blanks, at most 254 characters).
std::optional<std::string> normalize_email(std::string_view text);

// Characters (UTF-8 code points) of a text: what a person counts in a password.
std::size_t count_characters(std::string_view text);

}  // namespace quelmora::service
