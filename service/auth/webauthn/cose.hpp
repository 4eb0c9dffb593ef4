#pragma once

// Credential public keys in their COSE form, turned into OpenSSL keys, and the signature checks
// of the two algorithms offered at registration: ES256 (ECDSA P-256, SHA-256) and RS256
// (RSASSA-PKCS1-v1_5, SHA-256).

#include <memory>
#include <string_view>

#include <openssl/evp.h>

#include "auth/webauthn/cbor.hpp"

namespace quelmora::service::webauthn {

inline constexpr int kEs256 = -7;
inline constexpr int kRs256 = -257;

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

struct PublicKey {
  int algorithm = 0;
  Pkey key;
};

// The key of a COSE_Key map; throws cbor::CborError when it is not a well-formed ES256 or RS256
// key (a P-256 point that is not on the curve included).
PublicKey public_key_from_cose(const cbor::Value& cose);
PublicKey public_key_from_cose_bytes(std::string_view cose_bytes);

// Whether `signature` (DER for ECDSA) signs `message` with SHA-256 under `key`.
bool verify_signature(EVP_PKEY* key, int algorithm, std::string_view message, std::string_view signature);

// SHA-256 as raw bytes.
std::string sha256(std::string_view data);

}  // namespace quelmora::service::webauthn
