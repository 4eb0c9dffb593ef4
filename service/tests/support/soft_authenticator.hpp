#pragma once

// A platform authenticator in software, for tests: it answers the service's WebAuthn options
// with real P-256 keys and signatures, and each of its knobs spoils one thing a real browser or
// authenticator could get wrong.

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "auth/webauthn/cose.hpp"

namespace quelmora::service::testing {

using json = nlohmann::json;

// The few CBOR encodings the tests need.
namespace cbor_out {
std::string head(int major, std::uint64_t value);
std::string integer(std::int64_t value);
std::string bytes(const std::string& b);
std::string text(const std::string& t);
}  // namespace cbor_out

class SoftAuthenticator {
 public:
  explicit SoftAuthenticator(std::string origin);

  // The registration response (standard JSON form) to creation options.
  json register_for(const json& options);
  // The assertion response to request options, signed with the registered key.
  json sign_for(const json& options);

  // Knobs.
  std::string origin;
  std::string format = "none";            // or "packed" (self-attestation)
  std::uint8_t flags = 0x01 | 0x04;        // user present and verified
  bool count_signatures = true;            // false: always report counter 0
  std::uint32_t counter = 0;
  std::string rp_id_override;              // sign for another relying party
  std::string type_override;               // another clientData type

  const std::string& credential_id() const { return credential_id_; }
  std::string cose_key() const;

 private:
  std::string client_data(const std::string& type, const std::string& challenge) const;
  std::string auth_data(const std::string& rp_id, bool attested) const;
  std::string sign(const std::string& message) const;

  // Shared: a copy of the authenticator holds the same key (a cloned authenticator).
  std::shared_ptr<EVP_PKEY> key_;
  std::string credential_id_;
  std::string user_handle_;
};

}  // namespace quelmora::service::testing
