#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quelmora::service {

// Must run once before any other function here (the service and the tests call it at start).
void init_crypto();

// Argon2id hashes for passwords and PINs, in libsodium's self-describing text form (the
// parameters travel inside the hash, so verification needs nothing else).
std::string hash_secret(std::string_view secret);
bool verify_secret(std::string_view stored_hash, std::string_view secret);

// A fresh sign-in token: 256 random bits, URL-safe Base64 without padding.
std::string new_token();

// SHA-256 as lower-case hex. Tokens are stored only in this form.
std::string sha256_hex(std::string_view data);

// Seals the secrets the service must read back later (card-terminal credentials, keys of outside
// services) under the one service key: libsodium's secret box (XSalsa20-Poly1305), a fresh random
// nonce in front of every sealed value. The key itself never goes into the database.
class SecretBox {
 public:
  static constexpr std::size_t kKeyBytes = 32;
  explicit SecretBox(const std::array<unsigned char, kKeyBytes>& key);
  ~SecretBox();
  SecretBox(const SecretBox&) = delete;
  SecretBox& operator=(const SecretBox&) = delete;

  // Nonce followed by the ciphertext, as bytes (store them as a BLOB).
  std::string seal(std::string_view plain) const;
  // Nothing when the bytes were changed, cut, or sealed under another key.
  std::optional<std::string> open(std::string_view sealed) const;

 private:
  std::array<unsigned char, kKeyBytes> key_;
};

// The service key, as the settings name it (QUELMORA_SECRET_KEY: 32 bytes as 64 hex digits or as
// Base64), or nothing when the text is neither. The error text never repeats the key.
std::optional<std::array<unsigned char, SecretBox::kKeyBytes>> parse_service_key(std::string_view text);

// Where the key file of a database lives: beside it, named after it.
std::string service_key_path(const std::string& db_path);

// The service's box: under the configured key when one is set (a malformed one stops the start),
// otherwise under the key file beside the database, made on the first start with owner-only
// permissions (0600). Two services starting at once on a new database end up with the same key.
std::unique_ptr<SecretBox> open_service_secret_box(const std::string& configured_key, const std::string& db_path);

}  // namespace quelmora::service
