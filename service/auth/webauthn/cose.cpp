/*
 * Turns a decoded COSE_Key map into an OpenSSL public key and checks SHA-256 signatures made with
 * such keys. public_key_from_cose reads the key type and algorithm labels and hands the map to
 * ec2_key or rsa_key. These check field sizes, push the key components into an OSSL_PARAM builder
 * and pass it to from_params, which creates the EVP_PKEY and runs OpenSSL's public key check on
 * it. The small deleter structs let unique_ptr free each OpenSSL object on every return and throw.
 * Malformed keys throw CborError, while failures inside OpenSSL itself throw std::runtime_error.
 */
#include "auth/webauthn/cose.hpp"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/param_build.h>
#include <openssl/sha.h>

#include <string>

namespace quelmora::service::webauthn {

namespace {

using cbor::CborError;

struct CtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct BldFree {
  void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
};
struct ParamsFree {
  void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};
struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Returns a reference into cose, valid only while that map lives; a missing label and a value that
// is not a byte string both throw.
const std::string& bytes_field(const cbor::Value& cose, int label) {
  const cbor::Value* v = cose.find(label);
  if (!v || !v->is_bytes()) throw CborError("COSE key lacks a required field");
  return v->bytes;
}

// bld must be fully pushed before this call turns it into a parameter array. The explicit public
// check after import makes a key that imports but is not valid, such as a point off the curve,
// fail with CborError.
Pkey from_params(const char* type, OSSL_PARAM_BLD* bld) {
  std::unique_ptr<OSSL_PARAM, ParamsFree> params(OSSL_PARAM_BLD_to_param(bld));
  std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0) throw std::runtime_error("OpenSSL key setup failed");
  EVP_PKEY* raw = nullptr;
  if (EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0 || !raw) {
    throw CborError("COSE key is not a valid public key");
  }
  // From here key owns raw, so the throw below still frees it.
  Pkey key(raw);
  std::unique_ptr<EVP_PKEY_CTX, CtxFree> check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!check || EVP_PKEY_public_check(check.get()) != 1) throw CborError("COSE key is not a valid public key");
  return key;
}

Pkey ec2_key(const cbor::Value& cose) {
  const cbor::Value* curve = cose.find(-1);
  // COSE labels -1, -2 and -3 are the curve, x and y; curve 1 is P-256. A missing or non-integer
  // curve reads as 0 and fails.
  if (!curve || curve->as_int().value_or(0) != 1) throw CborError("COSE EC2 key not on P-256");
  const std::string& x = bytes_field(cose, -2);
  const std::string& y = bytes_field(cose, -3);
  if (x.size() != 32 || y.size() != 32) throw CborError("COSE EC2 coordinates of the wrong size");
  // SEC1 uncompressed point: one 0x04 byte, then x and y, 65 bytes in all.
  std::string point = "\x04" + x + y;
  std::unique_ptr<OSSL_PARAM_BLD, BldFree> bld(OSSL_PARAM_BLD_new());
  if (!bld || !OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) ||
      !OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size())) {
    throw std::runtime_error("OpenSSL parameter building failed");
  }
  return from_params("EC", bld.get());
}

Pkey rsa_key(const cbor::Value& cose) {
  // For RSA, label -1 is the modulus and -2 the exponent, both big-endian byte strings.
  const std::string& n = bytes_field(cose, -1);
  const std::string& e = bytes_field(cose, -2);
  // 2048 to 8192 bits; the exponent at most 4 bytes, as every real key has.
  if (n.size() < 256 || n.size() > 1024 || e.empty() || e.size() > 4) throw CborError("COSE RSA key of a bad size");
  // The int casts cannot overflow, since the sizes were capped at 1024 and 4 above.
  std::unique_ptr<BIGNUM, BnFree> bn_n(BN_bin2bn(reinterpret_cast<const unsigned char*>(n.data()),
                                                 static_cast<int>(n.size()), nullptr));
  std::unique_ptr<BIGNUM, BnFree> bn_e(BN_bin2bn(reinterpret_cast<const unsigned char*>(e.data()),
                                                 static_cast<int>(e.size()), nullptr));
  std::unique_ptr<OSSL_PARAM_BLD, BldFree> bld(OSSL_PARAM_BLD_new());
  if (!bn_n || !bn_e || !bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, bn_n.get()) ||
      !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, bn_e.get())) {
    throw std::runtime_error("OpenSSL parameter building failed");
  }
  // The byte count alone is not enough: a 256-byte modulus with a leading zero byte has at most
  // 2040 bits and is refused here.
  if (BN_num_bits(bn_n.get()) < 2048) throw CborError("COSE RSA key too short");
  return from_params("RSA", bld.get());
}

}  // namespace

PublicKey public_key_from_cose(const cbor::Value& cose) {
  if (!cose.is_map()) throw CborError("COSE key is not a map");
  // Label 1 is the key type (2 for EC2, 3 for RSA) and label 3 the algorithm. Absent or
  // non-integer values become 0, which matches no branch, so the key is refused.
  const cbor::Value* kty_value = cose.find(1);
  const cbor::Value* alg_value = cose.find(3);
  const std::int64_t kty = kty_value ? kty_value->as_int().value_or(0) : 0;
  const std::int64_t alg = alg_value ? alg_value->as_int().value_or(0) : 0;
  PublicKey out;
  if (kty == 2 && alg == kEs256) {
    out.algorithm = kEs256;
    out.key = ec2_key(cose);
  } else if (kty == 3 && alg == kRs256) {
    out.algorithm = kRs256;
    out.key = rsa_key(cose);
  } else {
    throw CborError("COSE key of an algorithm not offered");
  }
  return out;
}

PublicKey public_key_from_cose_bytes(std::string_view cose_bytes) {
  return public_key_from_cose(cbor::decode(cose_bytes));
}

bool verify_signature(EVP_PKEY* key, int algorithm, std::string_view message, std::string_view signature) {
  // Any bad input or OpenSSL failure returns false instead of throwing, so callers get a plain yes
  // or no.
  if (!key || (algorithm != kEs256 && algorithm != kRs256) || signature.empty()) return false;
  const int type = EVP_PKEY_get_base_id(key);
  // The key's type must fit the algorithm, so an RSA key presented as ES256 fails before any
  // verification.
  if ((algorithm == kEs256 && type != EVP_PKEY_EC) || (algorithm == kRs256 && type != EVP_PKEY_RSA)) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  // EVP_DigestVerify hashes message with SHA-256 itself, so callers pass the unhashed data.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

// Returns the 32 raw digest bytes, not hex.
std::string sha256(std::string_view data) {
  std::string out(SHA256_DIGEST_LENGTH, '\0');
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

}  // namespace quelmora::service::webauthn
