#pragma once

// Fingerprint credentials and ceremonies as the service keeps them: the challenge of each
// ceremony with its purpose, its user and the request it approves, used at most once before it
// expires; each user's credentials with their keys and signature counters.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "auth/webauthn/verify.hpp"
#include "http/config.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service::webauthn {

inline constexpr std::string_view kPurposeRegistration = "registration";
inline constexpr std::string_view kPurposeLogin = "login";
inline constexpr std::string_view kPurposeScreenUnlock = "screen_unlock";
inline constexpr std::string_view kPurposeMobileApproval = "mobile_approval";
inline constexpr std::string_view kPurposeAuthorization = "authorization";
inline constexpr std::string_view kPurposeCredentialTest = "credential_test";

RelyingParty relying_party(const Config& config);

struct Ceremony {
  std::string ceremony_id;
  std::string challenge;  // Base64url
  std::int64_t user_id = 0;
  std::optional<std::string> target_token_hash;
};

Ceremony start_ceremony(Db& db, const Config& config, std::string_view purpose, std::int64_t user_id,
                        std::optional<std::string> target_token_hash = std::nullopt);

// Uses up the ceremony: it answers once, whatever comes of its check. Throws a 400 answer when
// it is unknown, already used, expired, or was started for another purpose.
Ceremony take_ceremony(Db& db, std::string_view ceremony_id, std::string_view purpose);

// The request options of an authentication ceremony (standard JSON form) with its ceremony_id,
// listing the user's credentials. Throws 404 when the user has none.
json authentication_options(Db& db, const Config& config, std::string_view purpose, std::int64_t user_id,
                            std::optional<std::string> target_token_hash = std::nullopt);

// The creation options of a registration ceremony with its ceremony_id.
json registration_options(Db& db, const Config& config, std::int64_t user_id, std::string_view resident_key);

// Checks a registration answer against the ceremony and stores the credential; answers its id.
std::int64_t register_credential(Db& db, const Config& config, const Ceremony& ceremony, const json& credential,
                                 const std::optional<std::string>& device_name);

// Checks an assertion of the user against the ceremony's challenge, moves the credential's
// counter and last use forward, and answers the credential's row id. Throws WebauthnError when
// the assertion does not hold, and a 404 answer when it names no credential of the user.
std::int64_t check_assertion(Db& db, const Config& config, const Ceremony& ceremony, const json& credential);

// The options of a test of one credential of the user (only it may answer). 404 when the user
// has no such credential.
json credential_test_options(Db& db, const Config& config, std::int64_t user_id, std::int64_t credential_row);
// What a test ceremony is bound to: the credential it tests.
std::string credential_test_target(std::int64_t credential_row);
// Marks a checked test ceremony as the proof that the credential works.
void record_proof(Db& db, std::string_view ceremony_id);
// Uses up the proof that `credential_row` of the user passed a test lately; false when there is
// none (never tested, tested for another credential, too old, or already used).
bool take_proof(Db& db, const Config& config, std::int64_t user_id, std::int64_t credential_row,
                std::string_view ceremony_id);

bool has_credentials(Db& db, std::int64_t user_id);
json list_credentials(Db& db, std::int64_t user_id);

}  // namespace quelmora::service::webauthn
