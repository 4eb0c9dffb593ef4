#pragma once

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

}  // namespace quelmora::service
