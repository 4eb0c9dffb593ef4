#pragma once

// Product photos: an upload is recognised by its first bytes, decoded and re-encoded by libvips
// (so only pixels leave the service: no camera data, no location, nothing the sender hid in the
// file) at the sizes the screens show, and stored under a random name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/db.hpp"

namespace quelmora::service {

// The longest side of the photo the form, the detail dialog and the storefront show.
inline constexpr int kPhotoLongSide = 1600;
// The longest side of the list's thumbnail (`?size=thumb`).
inline constexpr int kThumbLongSide = 320;
// A picture larger than this many pixels is refused before it is decoded.
inline constexpr std::int64_t kMaxPhotoPixels = 60'000'000;

// JPEG, PNG, WebP, GIF or HEIC/HEIF by their signatures; the content type, or nothing.
std::optional<std::string_view> sniff_photo(std::string_view bytes);

struct EncodedPhoto {
  std::string full;   // WebP, at most kPhotoLongSide
  std::string thumb;  // WebP, at most kThumbLongSide
};

class PhotoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws PhotoError when the bytes do not decode or the picture is too large.
EncodedPhoto encode_photo(std::string_view bytes);

// Stores both sizes and answers the address ("/api/uploads/products/{name}.webp").
std::string store_product_photo(Db& db, std::int64_t company_id, std::int64_t user_id, const EncodedPhoto& photo);

// The stored bytes of `name`, the thumbnail when `thumb`.
std::optional<std::string> load_product_photo(Db& db, std::string_view name, bool thumb);

}  // namespace quelmora::service
