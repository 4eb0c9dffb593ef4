/*
 * Turns a stored PNG into the one-bit dot grid that tickets print. png_to_mono decodes the PNG
 * with libpng's simplified API into gray-plus-alpha bytes and thresholds each pixel.
 * company_ticket_logo finds the company's stored picture by the last segment of its logo address
 * and passes the bytes on to png_to_mono. Every failure along the way gives no logo rather than an
 * error.
 */
#include "printing/logo.hpp"

#include <png.h>

#include <vector>

namespace quelmora::service::printing {

namespace {
// A logo is printed a few hundred dots wide; a bigger picture is not decoded at all.
constexpr png_uint_32 kMaxSide = 4096;
}  // namespace

std::optional<MonoImage> png_to_mono(std::string_view png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Only the header is read here, so the size check below runs before any pixel buffer is
  // allocated.
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return std::nullopt;
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    // Once begin-read has succeeded, each early exit must free the image.
    png_image_free(&image);
    return std::nullopt;
  }
  // Asking for gray plus alpha gives two bytes per pixel, which the loop below reads at i*2 and
  // i*2+1.
  image.format = PNG_FORMAT_GA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  MonoImage mono;
  mono.width = static_cast<int>(image.width);
  mono.height = static_cast<int>(image.height);
  mono.dots.resize(static_cast<std::size_t>(mono.width) * static_cast<std::size_t>(mono.height));
  for (std::size_t i = 0; i < mono.dots.size(); ++i) {
    const unsigned gray = pixels[i * 2];
    const unsigned alpha = pixels[i * 2 + 1];
    // Over white paper.
    const unsigned shade = (gray * alpha + 255 * (255 - alpha)) / 255;
    mono.dots[i] = shade < 128;
  }
  return mono;
}

std::optional<MonoImage> company_ticket_logo(Db& db, std::int64_t company_id, std::string_view logo_url) {
  // Only addresses that start with /media/ are looked up. Any other address prints no logo.
  if (logo_url.rfind("/media/", 0) != 0) return std::nullopt;
  // The name is everything after the last slash. The query also matches company_id, so a picture
  // with the same name from another company is never found.
  const std::string name(logo_url.substr(logo_url.rfind('/') + 1));
  Stmt s = db.prepare("SELECT content_type, bytes FROM stored_images WHERE name = ? AND company_id = ?");
  s.bind_all(name, company_id);
  // A missing row, or content of any type other than image/png, gives no logo.
  if (!s.step() || s.text_at(0) != "image/png") return std::nullopt;
  return png_to_mono(s.blob_at(1));
}

}  // namespace quelmora::service::printing
