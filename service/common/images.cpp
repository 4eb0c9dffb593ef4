/*
 * Recognises PNG, JPEG and WebP by their leading bytes and stores avatars as blobs under random
 * names. It maps their served address back to a stored name, and drops or loads them by that name.
 * An address outside /media/avatars/ maps to no name at all.
 */
#include "common/images.hpp"

#include <fmt/format.h>

#include "common/clock.hpp"
#include "store/secrets.hpp"

namespace quelmora::service {

namespace {

constexpr std::string_view kAvatarPrefix = "/media/avatars/";

// The size check keeps substr within input shorter than the signature.
bool starts_with_bytes(std::string_view bytes, std::string_view signature, std::size_t at = 0) {
  return bytes.size() >= at + signature.size() && bytes.substr(at, signature.size()) == signature;
}

// Any address without the avatar prefix gives an empty name, and is_own_avatar_url then answers
// false.
std::string_view name_in(std::string_view url) {
  if (url.substr(0, kAvatarPrefix.size()) != kAvatarPrefix) return {};
  return url.substr(kAvatarPrefix.size());
}

}  // namespace

std::optional<ImageKind> sniff_image(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (starts_with_bytes(bytes, "\x89PNG\r\n\x1a\n"sv)) return ImageKind{"image/png", "png"};
  if (starts_with_bytes(bytes, "\xFF\xD8\xFF"sv)) return ImageKind{"image/jpeg", "jpg"};
  // WebP puts "RIFF" at offset 0 and "WEBP" at offset 8, after the 4-byte size.
  if (starts_with_bytes(bytes, "RIFF"sv) && starts_with_bytes(bytes, "WEBP"sv, 8)) {
    return ImageKind{"image/webp", "webp"};
  }
  return std::nullopt;
}

std::string store_avatar(Db& db, std::int64_t company_id, std::int64_t user_id, const ImageKind& kind,
                         std::string_view bytes) {
  const std::string name = fmt::format("{}.{}", new_token(), kind.extension);
  Stmt s = db.prepare(
      "INSERT INTO stored_images (name, purpose, company_id, user_id, content_type, bytes, created_at) "
      "VALUES (?, 'avatar', ?, ?, ?, ?, ?)");
  // bind_all fills the first four parameters. The bytes go in as a blob at 5 and the time at 6.
  s.bind_all(name, company_id, user_id, kind.content_type);
  s.bind_blob(5, bytes);
  s.bind(6, now_iso());
  s.run();
  return std::string(kAvatarPrefix) + name;
}

bool is_own_avatar_url(Db& db, std::int64_t user_id, std::string_view url) {
  const std::string_view name = name_in(url);
  if (name.empty()) return false;
  return db.scalar("SELECT 1 FROM stored_images WHERE name = ? AND purpose = 'avatar' AND user_id = ?", name, user_id)
      .has_value();
}

void drop_other_avatars(Db& db, std::int64_t user_id, std::string_view keep) {
  // If keep lacks the avatar prefix, name_in gives an empty name, and every avatar of the user is
  // deleted.
  db.run("DELETE FROM stored_images WHERE purpose = 'avatar' AND user_id = ? AND name != ?", user_id, name_in(keep));
}

std::optional<StoredImage> load_avatar(Db& db, std::string_view name) {
  // Only images stored with purpose 'avatar' are found.
  Stmt s = db.prepare("SELECT content_type, bytes FROM stored_images WHERE name = ? AND purpose = 'avatar'");
  s.bind_all(name);
  if (!s.step()) return std::nullopt;
  return StoredImage{s.text_at(0), s.blob_at(1)};
}

}  // namespace quelmora::service
