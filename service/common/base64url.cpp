/*
 * Converts between raw bytes and URL-safe Base64 without padding through libsodium. Trailing "="
 * is stripped before decoding, so padded input is accepted as well.
 */
#include "common/base64url.hpp"

#include <sodium.h>

namespace quelmora::service {

std::string base64url_encode(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  // The encoded length from sodium_base64_ENCODED_LEN includes the NUL that sodium_bin2base64
  // writes, and that NUL is cut off here.
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // Each 4 characters decode to at most 3 bytes, and the +3 covers a final partial group. For
  // example, 6 characters give room for 7 bytes and decode to 4.
  std::string out(text.size() * 3 / 4 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // No ignore set is passed, and end must reach the end of the text. A stray character therefore
  // fails the decode instead of silently cutting it short.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

}  // namespace quelmora::service
