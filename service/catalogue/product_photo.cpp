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

// Every field that came from the file rather than from its pixels: camera data, place, editor
// notes, embedded comments. The save's own strip does not reach all of them on every version.
bool is_file_metadata(std::string_view field) {
  for (const std::string_view prefix : {"exif-", "xmp-", "iptc-", "jpeg-", "png-", "gif-", "heif-", "webp-"}) {
    if (field.substr(0, prefix.size()) == prefix) return true;
  }
  return field == "orientation" || field == "image-description";
}

std::uint32_t le32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

void put_le32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// libvips 8.14 writes an EXIF chunk into every WebP, strip or not; the container is simple
// enough to drop the metadata chunks (EXIF, XMP) and their flags ourselves.
std::string without_metadata_chunks(std::string_view webp) {
  if (webp.size() < 12 || webp.substr(0, 4) != "RIFF" || webp.substr(8, 4) != "WEBP") {
    throw PhotoError("the encoder did not write a WebP file");
  }
  std::string out(webp.substr(0, 12));
  std::size_t at = 12;
  while (at + 8 <= webp.size()) {
    const std::string_view fourcc = webp.substr(at, 4);
    const std::size_t size = le32(webp, at + 4);
    const std::size_t whole = 8 + size + (size & 1);
    if (at + whole > webp.size()) throw PhotoError("the encoder wrote a truncated WebP file");
    if (fourcc != "EXIF" && fourcc != "XMP ") {
      std::string chunk(webp.substr(at, whole));
      if (fourcc == "VP8X" && size >= 1) chunk[8] = static_cast<char>(chunk[8] & ~0x0C);  // EXIF and XMP flags
      out += chunk;
    }
    at += whole;
  }
  put_le32(out, 4, static_cast<std::uint32_t>(out.size() - 8));
  return out;
}

std::string webp_of(const vips::VImage& pixels) {
  vips::VImage image = pixels.copy();
  gchar** fields = vips_image_get_fields(image.get_image());
  for (gchar** f = fields; *f != nullptr; ++f) {
    if (is_file_metadata(*f)) vips_image_remove(image.get_image(), *f);
  }
  g_strfreev(fields);
  VipsBlob* blob = image.webpsave_buffer(vips::VImage::option()->set("Q", 82)->set("strip", true));
  std::size_t size = 0;
  const void* data = vips_blob_get(blob, &size);
  std::string bytes(static_cast<const char*>(data), size);
  vips_area_unref(VIPS_AREA(blob));
  return without_metadata_chunks(bytes);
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
