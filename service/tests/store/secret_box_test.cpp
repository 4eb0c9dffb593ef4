// Sealed secrets: what is sealed opens only unchanged and only under the same key, and the
// service key survives a restart without ever being written anywhere but its own file.

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "store/secrets.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

constexpr const char* kHexKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

// Byte i is first + i, wrapping past 255, so key_of(0) and key_of(1) differ in every byte and
// serve as two unrelated keys.
std::array<unsigned char, SecretBox::kKeyBytes> key_of(unsigned char first) {
  std::array<unsigned char, SecretBox::kKeyBytes> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(first + i);
  return key;
}

TEST(SecretBox, OpensWhatItSealedAndNeverShowsItInClear) {
  const SecretBox box(key_of(0));
  const std::string plain = R"({"api_key":"tuu-live-4f9a8b7c6d5e4f3a"})";
  const std::string a = box.seal(plain);
  const std::string b = box.seal(plain);
  EXPECT_EQ(box.open(a), plain);
  EXPECT_EQ(box.open(b), plain);
  // Sealing the same text twice must give different outputs that both open back to it.
  EXPECT_NE(a, b) << "every seal takes a fresh nonce";
  EXPECT_EQ(a.find("tuu-live"), std::string::npos);
  // An empty plaintext must survive sealing and opening too.
  EXPECT_EQ(box.open(box.seal("")), std::string());
}

TEST(SecretBox, RefusesEveryChangedByteACutAndAnotherKey) {
  const SecretBox box(key_of(0));
  const std::string sealed = box.seal("credencial");
  // Flipping the lowest bit of each byte in turn, nonce and tag included, must make open fail; the
  // sealed text carries no byte that open ignores.
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    std::string changed = sealed;
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    EXPECT_FALSE(box.open(changed)) << "byte " << i;
  }
  // A sealed text one byte short, one byte long or empty is refused, as is a correct one opened
  // under a different key.
  EXPECT_FALSE(box.open(sealed.substr(0, sealed.size() - 1)));
  EXPECT_FALSE(box.open(sealed + "x"));
  EXPECT_FALSE(box.open(""));
  EXPECT_FALSE(SecretBox(key_of(1)).open(sealed));
}

TEST(SecretBox, ConfiguredKeyInHexOrBase64) {
  const auto hex = parse_service_key(kHexKey);
  ASSERT_TRUE(hex);
  EXPECT_EQ(*hex, key_of(0));
  // sodium_base64_ENCODED_LEN counts the terminating NUL, so 32 key bytes give 44 characters plus
  // NUL in the padded original variant.
  char b64[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, key_of(0).data(), 32, sodium_base64_VARIANT_ORIGINAL);
  EXPECT_EQ(parse_service_key(b64), hex);
  // Whitespace around the configured text is ignored.
  EXPECT_EQ(parse_service_key(std::string(" ") + kHexKey + "\n"), hex);
  // Refused inputs: empty, too short, one hex digit missing, two extra, a non-hex start, and a
  // base64 text the parser must not accept.
  for (const std::string& bad : {std::string(), std::string("abc"), std::string(kHexKey).substr(1),
                                std::string(kHexKey) + "00", std::string("zz") + std::string(kHexKey).substr(2),
                                std::string("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==")}) {
    EXPECT_FALSE(parse_service_key(bad)) << bad;
  }
}

TEST(SecretBox, ServiceKeyFromTheSettingsMakesNoFileAndAMalformedOneStopsTheStart) {
  TempDir dir;
  const std::string db = (dir.path() / "var" / "quelmora.db").string();
  // A configured key is used as is, and no key file appears beside the database.
  const auto box = open_service_secret_box(kHexKey, db);
  EXPECT_EQ(SecretBox(key_of(0)).open(box->seal("x")), "x");
  EXPECT_FALSE(std::filesystem::exists(service_key_path(db)));
  // A malformed configured key throws std::runtime_error, and the message must not contain the key
  // text.
  try {
    open_service_secret_box("no-es-una-clave-valida", db);
    FAIL() << "a malformed key was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).find("no-es-una-clave-valida"), std::string::npos) << "the key is never repeated";
  }
}

TEST(SecretBox, KeyFileIsOwnerOnlyAndTheSameAfterARestart) {
  TempDir dir;
  const std::string db = (dir.path() / "var" / "quelmora.db").string();
  // An empty configured key makes the function create the key file, and its folder, at
  // service_key_path(db).
  const std::string sealed = open_service_secret_box("", db)->seal("credencial");
  struct stat st {};
  ASSERT_EQ(stat(service_key_path(db).c_str(), &st), 0);
  // Only the owner may read or write the key file (mode 0600).
  EXPECT_EQ(st.st_mode & 0777, 0600);
  EXPECT_EQ(open_service_secret_box("", db)->open(sealed), "credencial");
  // No leftovers of the temporary file the key was written through.
  int files = 0;
  // Only the box was opened, not a database, so the key file must be the one entry left in the
  // folder.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path() / "var")) ++files;
  EXPECT_EQ(files, 1);
}

TEST(SecretBox, ADamagedKeyFileStopsTheStartInsteadOfMakingANewKey) {
  TempDir dir;
  const std::string db = (dir.path() / "quelmora.db").string();
  // An unreadable key file must stop the start with an error rather than be replaced by a new key,
  // which would leave earlier sealed secrets unopenable.
  std::ofstream(service_key_path(db)) << "esto no es una clave\n";
  EXPECT_THROW(open_service_secret_box("", db), std::runtime_error);
}

// The running service seals with the key of its settings (QUELMORA_SECRET_KEY), not with a file.
TEST(SecretBox, TheServiceUsesTheConfiguredKey) {
  // adjust runs before the Service is built, so the service starts with this key already in its
  // settings.
  ServiceOptions options;
  options.adjust = [](Config& c) { c.secret_key = kHexKey; };
  RunningService svc(options);
  EXPECT_FALSE(std::filesystem::exists(service_key_path(svc.config().db_path)));
  EXPECT_EQ(SecretBox(key_of(0)).open(svc.service().state().secrets->seal("x")), "x");
}

}  // namespace
}  // namespace quelmora::service::testing
