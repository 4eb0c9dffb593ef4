#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quelmora::service {

// URL-safe Base64 without padding, the encoding of every binary field of WebAuthn's JSON forms.
std::string base64url_encode(std::string_view bytes);
// Accepts trailing "=" padding; nothing for any other character outside the alphabet.
std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace quelmora::service
