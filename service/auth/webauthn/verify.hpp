#pragma once

// Checks of the two WebAuthn ceremonies: a registration (a new credential and its attestation)
// and an assertion (a signature by a registered credential). The challenge and the ceremony it
// belongs to are the caller's business (ceremonies.hpp); these check everything the browser
// and the authenticator signed.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quelmora::service::webauthn {

// Why a ceremony was refused, in the developer's words; answers show a Spanish text instead.
class WebauthnError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RelyingParty {
  std::string id;                    // e.g. "localhost"
  std::vector<std::string> origins;  // page origins allowed to run ceremonies
};

struct NewCredential {
  std::string credential_id;  // raw bytes
  std::string cose_key;       // the COSE_Key bytes, stored as registered
  int algorithm = 0;
  std::uint32_t sign_count = 0;
  std::vector<std::string> transports;
  std::string format;  // "none" or "packed"
};

// `credential` is the registration response in its standard JSON form; `challenge` the
// ceremony's challenge in Base64url.
NewCredential verify_registration(const RelyingParty& rp, std::string_view challenge, const nlohmann::json& credential);

// The raw credential id an assertion names, to find the stored key with.
std::string assertion_credential_id(const nlohmann::json& credential);

struct StoredCredential {
  std::string credential_id;  // raw bytes
  std::string cose_key;
  std::uint32_t sign_count = 0;
  std::optional<std::string> user_handle;  // raw bytes, when the user has one
};

// Checks an assertion in its standard JSON form against the stored credential and answers the
// new signature counter. A counter that did not grow (when either side is non-zero) is refused:
// the credential may have been copied.
std::uint32_t verify_assertion(const RelyingParty& rp, std::string_view challenge, const nlohmann::json& credential,
                               const StoredCredential& stored);

}  // namespace quelmora::service::webauthn
