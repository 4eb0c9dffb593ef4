/*
 * Wraps libsodium for the service's secrets: Argon2id password hashes, random sign-in tokens,
 * SHA-256 digests, and a secret box that seals values under one 32-byte service key.
 * open_service_secret_box finds that key in the configured text or in a key file beside the
 * database, and creates the file on the first start. It calls init_crypto before anything else.
 * Local copies of the key and of the key text are wiped with sodium_memzero once they have been
 * used.
 */
#include "store/secrets.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

namespace quelmora::service {

void init_crypto() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string hash_secret(std::string_view secret) {
  char out[crypto_pwhash_STRBYTES];
  // The result is a NUL-terminated text that carries the algorithm, its limits and the salt. A
  // non-zero return is reported as running out of memory.
  if (crypto_pwhash_str_alg(out, secret.data(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("password hashing ran out of memory");
  }
  return out;
}

bool verify_secret(std::string_view stored_hash, std::string_view secret) {
  // crypto_pwhash_str_verify needs a NUL-terminated hash.
  const std::string hash(stored_hash);
  // A return of zero means the secret matches. Any other return, including a malformed hash, gives
  // false.
  return crypto_pwhash_str_verify(hash.c_str(), secret.data(), secret.size()) == 0;
}

std::string new_token() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  // 32 bytes need 43 URL-safe characters without padding; the macro adds one byte for the
  // terminating NUL, so the buffer is 44.
  char text[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  sodium_memzero(bytes, sizeof bytes);
  return text;
}

std::string sha256_hex(std::string_view data) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  // 32 digest bytes give 64 hex digits, plus the NUL.
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

SecretBox::SecretBox(const std::array<unsigned char, kKeyBytes>& key) : key_(key) {
  static_assert(kKeyBytes == crypto_secretbox_KEYBYTES);
}

SecretBox::~SecretBox() { sodium_memzero(key_.data(), key_.size()); }

std::string SecretBox::seal(std::string_view plain) const {
  // Layout is nonce, then MAC, then ciphertext. crypto_secretbox_easy writes the MAC ahead of the
  // ciphertext. With a 24-byte nonce and a 16-byte MAC, a 5-byte plaintext seals to 45 bytes.
  std::string out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  randombytes_buf(bytes, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(bytes + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                        plain.size(), bytes, key_.data());
  return out;
}

std::optional<std::string> SecretBox::open(std::string_view sealed) const {
  // Anything shorter than nonce plus MAC (40 bytes) cannot have come from seal. An empty plaintext
  // seals to exactly 40 bytes and opens to an empty string.
  if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
  std::string plain(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  // The MAC is checked before any plaintext is written. A wrong key or any changed byte makes it
  // fail.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), bytes + crypto_secretbox_NONCEBYTES,
                                 sealed.size() - crypto_secretbox_NONCEBYTES, bytes, key_.data()) != 0) {
    return std::nullopt;
  }
  return plain;
}

std::optional<std::array<unsigned char, SecretBox::kKeyBytes>> parse_service_key(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  std::array<unsigned char, SecretBox::kKeyBytes> key{};
  std::size_t length = 0;
  const char* end = nullptr;
  // Hex is tried first and must be exactly 64 digits, all consumed.
  if (text.size() == 2 * key.size() &&
      sodium_hex2bin(key.data(), key.size(), text.data(), text.size(), nullptr, &length, &end) == 0 &&
      length == key.size() && end == text.data() + text.size()) {
    return key;
  }
  // Each Base64 variant in turn must decode to exactly 32 bytes and use up the whole text. Padded
  // text is 44 characters and unpadded text is 43.
  for (const int variant : {sodium_base64_VARIANT_ORIGINAL, sodium_base64_VARIANT_ORIGINAL_NO_PADDING,
                            sodium_base64_VARIANT_URLSAFE, sodium_base64_VARIANT_URLSAFE_NO_PADDING}) {
    if (sodium_base642bin(key.data(), key.size(), text.data(), text.size(), nullptr, &length, &end, variant) == 0 &&
        length == key.size() && end == text.data() + text.size()) {
      return key;
    }
  }
  sodium_memzero(key.data(), key.size());
  return std::nullopt;
}

// For example, "data/shop.db" gives "data/shop.db.key".
std::string service_key_path(const std::string& db_path) { return db_path + ".key"; }

namespace {

std::optional<std::array<unsigned char, SecretBox::kKeyBytes>> read_key_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An absent or unopenable file gives nothing, and the caller then creates a key.
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  std::string content = text.str();
  auto key = parse_service_key(content);
  sodium_memzero(content.data(), content.size());
  // A file that is present but unreadable as a key throws instead of answering nothing, so the
  // caller never writes a fresh key in its place.
  if (!key) throw std::runtime_error(fmt::format("the key file {} is not a service key; restore it from a backup", path));
  return key;
}

// Written whole under a temporary name and linked into place, so a service starting at the same
// moment never reads half a key, and only one of two new keys ever becomes the file.
void write_new_key_file(const std::string& path) {
  std::array<unsigned char, SecretBox::kKeyBytes> key{};
  randombytes_buf(key.data(), key.size());
  char hex[SecretBox::kKeyBytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, key.data(), key.size());
  sodium_memzero(key.data(), key.size());
  // The key is 64 hex digits plus a newline, which parse_service_key trims away.
  std::string content = std::string(hex) + "\n";
  sodium_memzero(hex, sizeof hex);

  std::string temp = path + ".new-XXXXXX";
  const int fd = mkstemp(temp.data());  // mode 0600
  if (fd < 0) throw std::runtime_error(fmt::format("cannot create the key file beside {}: {}", path, std::strerror(errno)));
  // The data is flushed with fsync before the file is linked, so the final name only ever points
  // at a complete key.
  const bool written = fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
                       write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
                       fsync(fd) == 0;
  sodium_memzero(content.data(), content.size());
  close(fd);
  if (!written) {
    unlink(temp.c_str());
    throw std::runtime_error(fmt::format("cannot write the key file {}", path));
  }
  // link refuses to replace an existing file. If another process linked its key first, EEXIST is
  // accepted, and both processes then read the same winning file.
  const int linked = link(temp.c_str(), path.c_str());
  // errno is saved before unlink, because unlink may overwrite it.
  const int link_error = errno;
  unlink(temp.c_str());
  if (linked != 0 && link_error != EEXIST) {
    throw std::runtime_error(fmt::format("cannot create the key file {}: {}", path, std::strerror(link_error)));
  }
}

}  // namespace

std::unique_ptr<SecretBox> open_service_secret_box(const std::string& configured_key, const std::string& db_path) {
  init_crypto();
  // A configured key takes precedence, and the key file is then never touched.
  if (!configured_key.empty()) {
    auto key = parse_service_key(configured_key);
    if (!key) {
      throw std::runtime_error("QUELMORA_SECRET_KEY must be 32 bytes written as 64 hex digits or as Base64");
    }
    auto box = std::make_unique<SecretBox>(*key);
    // SecretBox holds its own copy of the key, so the local one can be wiped.
    sodium_memzero(key->data(), key->size());
    return box;
  }
  const std::string path = service_key_path(db_path);
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // For a bare name such as "shop.db" the parent is empty and no directory is made.
  if (!parent.empty()) std::filesystem::create_directories(parent);
  auto key = read_key_file(path);
  if (!key) {
    write_new_key_file(path);
    // The file is read back instead of keeping the generated key, because the file may hold
    // another process's key after a lost link race.
    key = read_key_file(path);
    if (!key) throw std::runtime_error(fmt::format("the key file {} vanished while the service started", path));
  }
  auto box = std::make_unique<SecretBox>(*key);
  sodium_memzero(key->data(), key->size());
  return box;
}

}  // namespace quelmora::service
