#include "catalogue/product_photo.hpp"

#include <vips/vips8>

#include <mutex>

#include <fmt/format.h>

#include "common/clock.hpp"
#include "common/images.hpp"
#include "store/secrets.hpp"

namespace quelmora::service {

namespace {

constexpr std::string_view kPrefix = "/api/uploads/products/";

void start_vips() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (VIPS_INIT("quelmora-service") != 0) throw PhotoError("libvips did not start");
    // Only the loaders meant for files from strangers; the rest are refused by libvips itself.
    vips_block_untrusted_set(TRUE);
    // Decoded pictures are not worth keeping: each upload is seen once.
    vips_cache_set_max(0);
    // Two cores are shared with the rest of the service.
    vips_concurrency_set(1);
  });
}

bool is_heif(std::string_view bytes) {
  if (bytes.size() < 12 || bytes.substr(4, 4) != "ftyp") return false;
  const std::string_view brand = bytes.substr(8, 4);
  for (const std::string_view known : {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"}) {
    if (brand == known) return true;
  }
  return false;
}

std::string webp_of(const vips::VImage& image) {
  VipsBlob* blob = image.webpsave_buffer(vips::VImage::option()->set("Q", 82)->set("strip", true));
  std::size_t size = 0;
  const void* data = vips_blob_get(blob, &size);
  std::string bytes(static_cast<const char*>(data), size);
  vips_area_unref(VIPS_AREA(blob));
  return bytes;
}

vips::VImage thumbnail(std::string_view bytes, int long_side) {
  VipsBlob* source = vips_blob_new(nullptr, bytes.data(), bytes.size());
  try {
    // Never enlarged; turned upright from the camera's orientation tag before it is dropped.
    vips::VImage out = vips::VImage::thumbnail_buffer(
        source, long_side, vips::VImage::option()->set("height", long_side)->set("size", VIPS_SIZE_DOWN));
    vips_area_unref(VIPS_AREA(source));
    return out;
  } catch (...) {
    vips_area_unref(VIPS_AREA(source));
    throw;
  }
}

}  // namespace

std::optional<std::string_view> sniff_photo(std::string_view bytes) {
  if (const auto kind = sniff_image(bytes)) return kind->content_type;
  if (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a") return "image/gif";
  if (is_heif(bytes)) return "image/heif";
  return std::nullopt;
}

EncodedPhoto encode_photo(std::string_view bytes) {
  start_vips();
  try {
    // The header only: the size is known before a single pixel is decoded.
    const vips::VImage header = vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "",
                                                              vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    if (static_cast<std::int64_t>(header.width()) * header.height() > kMaxPhotoPixels) {
      throw PhotoError("too many pixels");
    }
    return EncodedPhoto{webp_of(thumbnail(bytes, kPhotoLongSide)), webp_of(thumbnail(bytes, kThumbLongSide))};
  } catch (const vips::VError& e) {
    vips_error_clear();
    throw PhotoError(e.what());
  }
}

std::string store_product_photo(Db& db, std::int64_t company_id, std::int64_t user_id, const EncodedPhoto& photo) {
  const std::string name = fmt::format("{}.webp", new_token());
  const std::string created = now_iso();
  Stmt s = db.prepare(
      "INSERT INTO product_images (name, company_id, user_id, content_type, bytes, created_at) "
      "VALUES (?, ?, ?, 'image/webp', ?, ?)");
  for (const auto& [stored_name, bytes] : {std::pair{name, &photo.full}, std::pair{"thumb-" + name, &photo.thumb}}) {
    s.reset();
    s.bind_all(stored_name, company_id, user_id);
    s.bind_blob(4, *bytes);
    s.bind(5, created);
    s.run();
  }
  return std::string(kPrefix) + name;
}

std::optional<std::string> load_product_photo(Db& db, std::string_view name, bool thumb) {
  Stmt s = db.prepare("SELECT bytes FROM product_images WHERE name = ?");
  s.bind(1, thumb ? "thumb-" + std::string(name) : std::string(name));
  if (!s.step()) return std::nullopt;
  return s.blob_at(0);
}

}  // namespace quelmora::service
