/*
 * Checks the browser's answers to the two WebAuthn ceremonies against a relying party and a
 * challenge the caller supplies, and throws WebauthnError with a developer-facing reason at the
 * first failed check. Both public checks take the same path: credential_id_of validates the id,
 * check_client_data validates the browser's JSON, and parse_authenticator_data validates the
 * authenticator's binary record. Registration then decodes the CBOR attestation object and accepts
 * only the "none" and "packed" formats. An assertion is checked against the stored COSE key and
 * must raise the stored signature counter. Errors from the CBOR decoder are re-thrown as
 * WebauthnError, so callers only need to catch one type.
 */
#include "auth/webauthn/verify.hpp"

#include <openssl/x509.h>

#include <algorithm>

#include "auth/webauthn/cbor.hpp"
#include "auth/webauthn/cose.hpp"
#include "common/base64url.hpp"

namespace quelmora::service::webauthn {

namespace {

using json = nlohmann::json;

// Bits of the flags byte in authenticator data; parse_authenticator_data requires the first two
// and uses the last two to decide which optional sections follow the counter.
constexpr std::uint8_t kUserPresent = 0x01;
constexpr std::uint8_t kUserVerified = 0x04;
constexpr std::uint8_t kAttestedData = 0x40;
constexpr std::uint8_t kExtensions = 0x80;
// Upper bound on a raw credential id. It is enforced both on the JSON id and on the length read
// from attested credential data, so the two can always be compared.
constexpr std::size_t kMaxCredentialIdBytes = 1023;

// Returns a static null value when the object is not an object or lacks the key, so callers can
// test the type without checking for existence first.
const json& member(const json& object, const char* name) {
  static const json absent;
  if (!object.is_object()) return absent;
  auto it = object.find(name);
  return it == object.end() ? absent : *it;
}

// Throws instead of returning empty, so a missing field and a field of the wrong JSON type are
// refused alike.
std::string text_member(const json& object, const char* name) {
  const json& v = member(object, name);
  if (!v.is_string()) throw WebauthnError(std::string("missing text field ") + name);
  return v.get<std::string>();
}

// Decodes a Base64url text field to raw bytes; a field that is absent, not text or not valid
// Base64url ends in WebauthnError.
std::string binary_member(const json& object, const char* name) {
  auto bytes = base64url_decode(text_member(object, name));
  if (!bytes) throw WebauthnError(std::string("field is not base64url: ") + name);
  return *bytes;
}

// The credential's id, which its `id` and `rawId` must both name.
std::string credential_id_of(const json& credential) {
  // The id is refused when empty or longer than kMaxCredentialIdBytes once decoded, which keeps it
  // comparable with the length field in authenticator data.
  if (!credential.is_object()) throw WebauthnError("credential is not an object");
  if (text_member(credential, "type") != "public-key") throw WebauthnError("credential type is not public-key");
  const std::string id = binary_member(credential, "id");
  // rawId is optional; when it is present it must decode to exactly the same bytes as id.
  if (member(credential, "rawId").is_string() && binary_member(credential, "rawId") != id) {
    throw WebauthnError("id and rawId differ");
  }
  if (id.empty() || id.size() > kMaxCredentialIdBytes) throw WebauthnError("credential id of a bad size");
  return id;
}

// What the browser says about the ceremony: its kind, challenge and the page's origin.
void check_client_data(const RelyingParty& rp, std::string_view client_data_json, std::string_view type,
                       std::string_view challenge) {
  // Browsers send a few hundred bytes of flat JSON.
  if (client_data_json.size() > 16 * 1024) throw WebauthnError("clientDataJSON too large");
  // With exceptions turned off, malformed text yields a discarded value that fails the is_object
  // check below. The callback drops any value nested deeper than four levels.
  const json data = json::parse(
      client_data_json, [](int depth, json::parse_event_t, json&) { return depth <= 4; }, false);
  if (!data.is_object()) throw WebauthnError("clientDataJSON is not a JSON object");
  if (text_member(data, "type") != type) throw WebauthnError("clientDataJSON of another ceremony type");
  if (text_member(data, "challenge") != challenge) throw WebauthnError("challenge does not match");
  const std::string origin = text_member(data, "origin");
  if (std::find(rp.origins.begin(), rp.origins.end(), origin) == rp.origins.end()) {
    throw WebauthnError("origin not allowed: " + origin);
  }
  // Only a literal true is refused; an absent, false or non-boolean crossOrigin passes.
  if (member(data, "crossOrigin") == json(true)) throw WebauthnError("cross-origin ceremony");
}

// Fields read from authenticator data; credential_id and cose_key stay empty unless the
// attested-data flag was set.
struct AuthenticatorData {
  std::uint8_t flags = 0;
  std::uint32_t sign_count = 0;
  std::string credential_id;  // with attested credential data only
  std::string cose_key;
};

// Layout: 32 bytes of relying-party id hash, one flags byte and a four-byte counter, which is why
// 37 is the minimum size. Any further sections depend on the flags.
AuthenticatorData parse_authenticator_data(const RelyingParty& rp, std::string_view raw) {
  if (raw.size() < 37) throw WebauthnError("authenticator data too short");
  // The first 32 bytes must equal the SHA-256 of rp.id, which binds the record to this relying
  // party.
  if (raw.substr(0, 32) != sha256(rp.id)) throw WebauthnError("authenticator data for another relying party");
  AuthenticatorData out;
  out.flags = static_cast<std::uint8_t>(raw[32]);
  // The counter is big-endian: for example, bytes 00 00 01 02 give 258.
  for (int i = 0; i < 4; ++i) out.sign_count = (out.sign_count << 8) | static_cast<std::uint8_t>(raw[33 + i]);
  if (!(out.flags & kUserPresent)) throw WebauthnError("user not present");
  // Both user presence and user verification are required for every ceremony, registration and
  // assertion alike.
  if (!(out.flags & kUserVerified)) throw WebauthnError("user not verified");
  std::string_view rest = raw.substr(37);
  try {
    if (out.flags & kAttestedData) {
      if (rest.size() < 18) throw WebauthnError("attested credential data too short");
      // The two bytes after the skipped 16-byte AAGUID hold the credential id length, big-endian.
      const std::size_t id_length =
          (static_cast<std::size_t>(static_cast<std::uint8_t>(rest[16])) << 8) | static_cast<std::uint8_t>(rest[17]);
      rest.remove_prefix(18);
      if (id_length == 0 || id_length > kMaxCredentialIdBytes || id_length > rest.size()) {
        throw WebauthnError("credential id length out of bounds");
      }
      out.credential_id = std::string(rest.substr(0, id_length));
      rest.remove_prefix(id_length);
      std::size_t used = 0;
      // decode_prefix reports through used how many bytes the COSE key took up. The key is kept as
      // its raw bytes, so it is stored exactly as the authenticator sent it.
      cbor::decode_prefix(rest, used);
      out.cose_key = std::string(rest.substr(0, used));
      rest.remove_prefix(used);
    }
    // Extensions are only checked to be a CBOR map and are then skipped; their contents are not
    // used.
    if (out.flags & kExtensions) {
      std::size_t used = 0;
      if (!cbor::decode_prefix(rest, used).is_map()) throw WebauthnError("extensions are not a map");
      rest.remove_prefix(used);
    }
  } catch (const cbor::CborError& e) {
    throw WebauthnError(std::string("authenticator data: ") + e.what());
  }
  // Every byte must be accounted for by the flags. Data left over after the optional sections
  // means the flags and the contents disagree.
  if (!rest.empty()) throw WebauthnError("authenticator data has trailing bytes");
  return out;
}

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};

void check_packed_statement(const cbor::Value& statement, const NewCredential& credential, const PublicKey& key,
                            std::string_view signed_data) {
  const cbor::Value* alg = statement.find("alg");
  const cbor::Value* sig = statement.find("sig");
  // alg must be an integer and sig a byte string; either check failing rejects the statement
  // before any signature work.
  if (!alg || !alg->as_int() || !sig || !sig->is_bytes()) throw WebauthnError("packed statement lacks alg or sig");
  const int algorithm = static_cast<int>(*alg->as_int());
  if (const cbor::Value* x5c = statement.find("x5c")) {
    // A certificate attestation: its signature is checked with the certificate's key. There is
    // no list of trusted makers here, so it proves no more than a self-attestation would.
    if (x5c->type != cbor::Type::Array || x5c->items.empty() || !x5c->items[0].is_bytes()) {
      throw WebauthnError("packed x5c is not a list of certificates");
    }
    const std::string& der = x5c->items[0].bytes;
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<X509, X509Free> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    // d2i_X509 advances p past what it parsed, so this also refuses trailing bytes after the first
    // certificate.
    if (!cert || p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) {
      throw WebauthnError("packed x5c certificate does not parse");
    }
    if (!verify_signature(X509_get0_pubkey(cert.get()), algorithm, signed_data, sig->bytes)) {
      throw WebauthnError("packed attestation signature does not verify");
    }
    return;
  }
  // Without x5c the statement is a self-attestation, so it must use the credential's own algorithm
  // and verify under the credential's own key.
  if (algorithm != credential.algorithm) throw WebauthnError("packed self-attestation with another algorithm");
  if (!verify_signature(key.key.get(), algorithm, signed_data, sig->bytes)) {
    throw WebauthnError("packed self-attestation signature does not verify");
  }
}

}  // namespace

// The order matters: the id and client data are checked first, then authenticator data, and the
// attestation statement last, once the public key is known.
NewCredential verify_registration(const RelyingParty& rp, std::string_view challenge, const json& credential) {
  const std::string id = credential_id_of(credential);
  const json& response = member(credential, "response");
  const std::string client_data = binary_member(response, "clientDataJSON");
  check_client_data(rp, client_data, "webauthn.create", challenge);

  cbor::Value attestation;
  try {
    attestation = cbor::decode(binary_member(response, "attestationObject"));
  } catch (const cbor::CborError& e) {
    throw WebauthnError(std::string("attestation object: ") + e.what());
  }
  const cbor::Value* format = attestation.find("fmt");
  const cbor::Value* statement = attestation.find("attStmt");
  const cbor::Value* auth_data = attestation.find("authData");
  if (!format || !format->is_text() || !statement || !statement->is_map() || !auth_data || !auth_data->is_bytes()) {
    throw WebauthnError("attestation object lacks fmt, attStmt or authData");
  }
  const AuthenticatorData data = parse_authenticator_data(rp, auth_data->bytes);
  // A registration must carry a new credential, and its embedded id must equal the id given in the
  // JSON.
  if (!(data.flags & kAttestedData)) throw WebauthnError("registration without attested credential data");
  if (data.credential_id != id) throw WebauthnError("attested credential id differs from the credential's id");

  NewCredential out;
  out.credential_id = id;
  out.cose_key = data.cose_key;
  out.sign_count = data.sign_count;
  out.format = format->bytes;
  PublicKey key;
  try {
    key = public_key_from_cose_bytes(data.cose_key);
  } catch (const cbor::CborError& e) {
    throw WebauthnError(std::string("credential public key: ") + e.what());
  }
  out.algorithm = key.algorithm;

  // The "none" format requires an empty attStmt map; any format other than "none" or "packed" is
  // refused.
  if (out.format == "none") {
    if (!statement->entries.empty()) throw WebauthnError("attestation \"none\" with a statement");
  } else if (out.format == "packed") {
    // The signed bytes are the raw authenticator data followed by the SHA-256 of the
    // clientDataJSON bytes.
    const std::string signed_data = auth_data->bytes + sha256(client_data);
    check_packed_statement(*statement, out, key, signed_data);
  } else {
    throw WebauthnError("attestation format not accepted: " + out.format);
  }

  const json& transports = member(response, "transports");
  if (transports.is_array()) {
    for (const auto& t : transports) {
      // Transports are advisory, so invalid entries are skipped instead of refused. At most 8 are
      // kept, each no longer than 32 bytes.
      if (t.is_string() && t.get_ref<const std::string&>().size() <= 32 && out.transports.size() < 8) {
        out.transports.push_back(t.get<std::string>());
      }
    }
  }
  return out;
}

std::string assertion_credential_id(const json& credential) { return credential_id_of(credential); }

std::uint32_t verify_assertion(const RelyingParty& rp, std::string_view challenge, const json& credential,
                               const StoredCredential& stored) {
  // The id is checked against the stored credential first, so a response for another credential
  // fails before any parsing.
  if (credential_id_of(credential) != stored.credential_id) throw WebauthnError("assertion by another credential");
  const json& response = member(credential, "response");
  const std::string client_data = binary_member(response, "clientDataJSON");
  check_client_data(rp, client_data, "webauthn.get", challenge);
  const std::string auth_data = binary_member(response, "authenticatorData");
  const std::string signature = binary_member(response, "signature");
  const json& handle = member(response, "userHandle");
  // The user handle is compared only when the response sends a non-empty one and the stored
  // credential has one; otherwise it is ignored.
  if (handle.is_string() && !handle.get_ref<const std::string&>().empty() && stored.user_handle) {
    if (binary_member(response, "userHandle") != *stored.user_handle) throw WebauthnError("user handle differs");
  }
  const AuthenticatorData data = parse_authenticator_data(rp, auth_data);

  PublicKey key;
  try {
    key = public_key_from_cose_bytes(stored.cose_key);
  } catch (const cbor::CborError& e) {
    throw WebauthnError(std::string("stored public key: ") + e.what());
  }
  // Same layout as packed attestation: authenticator data followed by the SHA-256 of the client
  // data, verified with the key stored at registration.
  if (!verify_signature(key.key.get(), key.algorithm, auth_data + sha256(client_data), signature)) {
    throw WebauthnError("assertion signature does not verify");
  }
  // Counters of zero on both sides mean the authenticator keeps no counter, and that case passes.
  // Otherwise the new value must be strictly greater: stored 5 with new 5 is refused, and stored 5
  // with new 0 is refused too.
  if ((data.sign_count != 0 || stored.sign_count != 0) && data.sign_count <= stored.sign_count) {
    throw WebauthnError("signature counter did not increase");
  }
  return data.sign_count;
}

}  // namespace quelmora::service::webauthn
