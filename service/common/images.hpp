#pragma once

// Uploaded pictures: recognised by their first bytes, stored in the database under a random
// name, and served back at /media/{purpose}/{name}.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/db.hpp"

namespace quelmora::service {

struct ImageKind {
  std::string_view content_type;  // "image/png"
  std::string_view extension;     // "png"
};

// PNG, JPEG or WebP by their signatures; anything else (whatever its name says) is not one.
std::optional<ImageKind> sniff_image(std::string_view bytes);

// Stores the picture and answers the address it is served at ("/media/avatars/{name}.png").
std::string store_avatar(Db& db, std::int64_t company_id, std::int64_t user_id, const ImageKind& kind,
                         std::string_view bytes);

// The stored avatar behind an address, if it is one of this user's.
bool is_own_avatar_url(Db& db, std::int64_t user_id, std::string_view url);

// Drops the user's stored avatars other than the one at `keep` (may be empty).
void drop_other_avatars(Db& db, std::int64_t user_id, std::string_view keep);

struct StoredImage {
  std::string content_type;
  std::string bytes;
};

// The picture stored under `name` ("{random}.png"), if any.
std::optional<StoredImage> load_avatar(Db& db, std::string_view name);

}  // namespace quelmora::service
