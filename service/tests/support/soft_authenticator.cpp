/*
 * Builds WebAuthn registration and assertion responses in software from one P-256 key and a random
 * 32-byte credential id. register_for stores the user handle from the options, and sign_for later
 * returns it, so registration must come first. Both build clientData JSON and authenticator data
 * and sign authData followed by SHA-256(clientData). The public knobs change the origin,
 * attestation format, flags, counter, rp id or clientData type.
 */
#include "support/soft_authenticator.hpp"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <sodium.h>

#include <stdexcept>

#include "common/base64url.hpp"

namespace quelmora::service::testing {

namespace cbor_out {
// Writes a CBOR head: major type in the top three bits, then the value inline below 24 or in 1, 2
// or 4 big-endian bytes; for example head(0, 500) gives 0x19 0x01 0xF4.
std::string head(int major, std::uint64_t value) {
  std::string out;
  const auto m = static_cast<char>(major << 5);
  if (value < 24) {
    out += static_cast<char>(m | static_cast<char>(value));
  } else if (value < 0x100) {
    out += static_cast<char>(m | 24);
    out += static_cast<char>(value);
  } else if (value < 0x10000) {
    out += static_cast<char>(m | 25);
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
  } else {
    out += static_cast<char>(m | 26);
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
  }
  return out;
}
std::string integer(std::int64_t value) {
  // Negative n is encoded as major type 1 with -1 - n, so integer(-7) becomes head(1, 6), the
  // single byte 0x26.
  return value >= 0 ? head(0, static_cast<std::uint64_t>(value)) : head(1, static_cast<std::uint64_t>(-1 - value));
}
std::string bytes(const std::string& b) { return head(2, b.size()) + b; }
std::string text(const std::string& t) { return head(3, t.size()) + t; }
}  // namespace cbor_out

namespace {
std::string random_string(std::size_t n) {
  std::string out(n, '\0');
  randombytes_buf(out.data(), n);
  return out;
}
}  // namespace

SoftAuthenticator::SoftAuthenticator(std::string page_origin)
    : origin(std::move(page_origin)), credential_id_(random_string(32)) {
  // The deleter frees the key when the last copy of the authenticator goes, since copies share
  // key_.
  key_.reset(EVP_EC_gen("P-256"), EVP_PKEY_free);
  if (!key_) throw std::runtime_error("P-256 key generation failed");
}

std::string SoftAuthenticator::cose_key() const {
  // The public key is the 65-byte uncompressed point: 0x04, then x and y of 32 bytes each, which
  // is why x starts at offset 1 and y at 33.
  unsigned char point[65];
  size_t length = 0;
  if (!EVP_PKEY_get_octet_string_param(key_.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &length) ||
      length != 65) {
    throw std::runtime_error("cannot read the public point");
  }
  using namespace cbor_out;
  // A COSE EC2 map of five pairs: kty 2, alg -7 (ES256), crv 1 (P-256), -2 for x and -3 for y.
  return head(5, 5) + integer(1) + integer(2) + integer(3) + integer(-7) + integer(-1) + integer(1) + integer(-2) +
         bytes(std::string(reinterpret_cast<char*>(point) + 1, 32)) + integer(-3) +
         bytes(std::string(reinterpret_cast<char*>(point) + 33, 32));
}

std::string SoftAuthenticator::client_data(const std::string& type, const std::string& challenge) const {
  // type_override replaces the type the caller gives, so a test can send a create response
  // labelled as get and the reverse.
  return json{{"type", type_override.empty() ? type : type_override},
              {"challenge", challenge},
              {"origin", origin},
              {"crossOrigin", false}}
      .dump();
}

std::string SoftAuthenticator::auth_data(const std::string& rp_id, bool attested) const {
  // Layout: SHA-256 of the rp id (32 bytes), one flags byte, then a 4-byte big-endian counter.
  std::string out = webauthn::sha256(rp_id_override.empty() ? rp_id : rp_id_override);
  // 0x40 marks attested credential data and is set only when that data follows.
  out += static_cast<char>(flags | (attested ? 0x40 : 0));
  const std::uint32_t c = count_signatures ? counter : 0;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(c >> shift);
  if (attested) {
    // Attested data: 16 zero AAGUID bytes, a 2-byte big-endian id length, the id, then the COSE
    // key.
    out += std::string(16, '\0');  // AAGUID
    out += static_cast<char>(credential_id_.size() >> 8);
    out += static_cast<char>(credential_id_.size());
    out += credential_id_;
    out += cose_key();
  }
  return out;
}

std::string SoftAuthenticator::sign(const std::string& message) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::size_t length = 0;
  std::string sig;
  // The first EVP_DigestSign call only reports the maximum length; the DER signature written by
  // the second can be shorter, hence the second resize. On failure the result is empty.
  if (EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key_.get()) == 1 &&
      EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(message.data()), message.size()) ==
          1) {
    sig.resize(length);
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &length,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    sig.resize(length);
  }
  EVP_MD_CTX_free(ctx);
  return sig;
}

json SoftAuthenticator::register_for(const json& options) {
  const std::string cd = client_data("webauthn.create", options.at("challenge").get<std::string>());
  const std::string ad = auth_data(options.at("rp").at("id").get<std::string>(), true);
  // The user id from the options is kept as the user handle that later assertions return.
  user_handle_ = *base64url_decode(options.at("user").at("id").get<std::string>());
  using namespace cbor_out;
  std::string statement;
  if (format == "packed") {
    // Packed self-attestation carries only alg and sig, signed by the credential key itself, and
    // no certificate.
    statement = head(5, 2) + text("alg") + integer(-7) + text("sig") + bytes(sign(ad + webauthn::sha256(cd)));
  } else {
    statement = head(5, 0);
  }
  const std::string attestation = head(5, 3) + text("fmt") + text(format) + text("attStmt") + statement +
                                  text("authData") + bytes(ad);
  const std::string id = base64url_encode(credential_id_);
  return json{{"id", id},
              {"rawId", id},
              {"type", "public-key"},
              {"response",
               {{"clientDataJSON", base64url_encode(cd)},
                {"attestationObject", base64url_encode(attestation)},
                {"transports", json::array({"internal"})}}},
              {"clientExtensionResults", json::object()},
              {"authenticatorAttachment", "platform"}};
}

json SoftAuthenticator::sign_for(const json& options) {
  // The counter goes up before signing, so the first assertion reports 1 while registration
  // reported 0.
  if (count_signatures) ++counter;
  const std::string cd = client_data("webauthn.get", options.at("challenge").get<std::string>());
  const std::string ad = auth_data(options.at("rpId").get<std::string>(), false);
  const std::string id = base64url_encode(credential_id_);
  return json{{"id", id},
              {"rawId", id},
              {"type", "public-key"},
              {"response",
               {{"clientDataJSON", base64url_encode(cd)},
                {"authenticatorData", base64url_encode(ad)},
                {"signature", base64url_encode(sign(ad + webauthn::sha256(cd)))},
                {"userHandle", base64url_encode(user_handle_)}}},
              {"clientExtensionResults", json::object()},
              {"authenticatorAttachment", "platform"}};
}

}  // namespace quelmora::service::testing
