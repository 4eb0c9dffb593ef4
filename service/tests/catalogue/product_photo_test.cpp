// Product photos: only real pictures get in, whatever their name; what comes out is a re-encoded
// WebP at the screens' sizes with nothing of the original file's metadata.

#include <gtest/gtest.h>

#include <vips/vips8>

#include <cmath>

#include "catalogue/catalogue_fixture.hpp"
#include "catalogue/product_photo.hpp"

namespace quelmora::service::testing {
namespace {

constexpr std::string_view kSecret = "GPS -33.4372 -70.6506 casa de la duena";

class ProductPhotos : public SmallShop {
 protected:
  httplib::Result upload(const std::string& bytes, const std::string& filename, const std::string& type) {
    httplib::MultipartFormDataItems items{{"file", bytes, filename, type}};
    return svc_.client().Post("/api/uploads/product-image", bearer(owner_), items);
  }
};

// A JPEG of the given size with a comment and an Exif block that carry kSecret.
std::string make_jpeg(int width, int height) {
  // A smooth picture keeps the file small while its size in pixels is large.
  vips::VImage grey = (vips::VImage::xyz(width, height)[0] * (255.0 / width)).cast(VIPS_FORMAT_UCHAR);
  vips::VImage rgb = grey.bandjoin({grey, grey});
  void* buffer = nullptr;
  std::size_t size = 0;
  rgb.write_to_buffer(".jpg", &buffer, &size);
  std::string jpeg(static_cast<const char*>(buffer), size);
  g_free(buffer);
  // After the start marker: an Exif block (a TIFF header whose description is the secret) and a
  // comment segment, as cameras and editors leave them.
  std::string tiff = std::string("II*\0\x08\0\0\0", 8) + std::string("\x01\0", 2) +  // one entry
                     std::string("\x0e\x01\x02\0", 4) +                             // ImageDescription, ASCII
                     std::string(1, static_cast<char>(kSecret.size() + 1)) + std::string("\0\0\0", 3) +
                     std::string("\x1a\0\0\0", 4) + std::string("\0\0\0\0", 4) + std::string(kSecret) + '\0';
  std::string exif = std::string("Exif\0\0", 6) + tiff;
  auto segment = [](char marker, const std::string& body) {
    const std::size_t len = body.size() + 2;
    return std::string{'\xFF', marker, static_cast<char>(len >> 8), static_cast<char>(len & 0xFF)} + body;
  };
  return jpeg.substr(0, 2) + segment('\xE1', exif) + segment('\xFE', std::string(kSecret)) + jpeg.substr(2);
}

TEST_F(ProductPhotos, ALargePhotoIsResizedAndLosesItsMetadata) {
  const std::string original = make_jpeg(3000, 2000);
  ASSERT_NE(original.find(kSecret), std::string::npos);
  ASSERT_LT(original.size(), svc_.config().max_product_photo_bytes);
  const auto r = upload(original, "foto.jpg", "image/jpeg");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 201) << r->body;
  const std::string url = json::parse(r->body)["image_url"];
  ASSERT_EQ(url.rfind("/api/uploads/products/", 0), 0u) << url;

  for (const auto& [query, long_side] : {std::pair{std::string(""), kPhotoLongSide}, std::pair{std::string("?size=thumb"), kThumbLongSide}}) {
    const auto served = svc_.client().Get((url + query).c_str());  // no token: an <img> sends none
    ASSERT_TRUE(served);
    ASSERT_EQ(served->status, 200);
    EXPECT_EQ(served->get_header_value("Content-Type"), "image/webp");
    EXPECT_EQ(served->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(served->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(served->body.find(kSecret), std::string::npos);
    EXPECT_EQ(served->body.find("Exif"), std::string::npos);
    const vips::VImage image = vips::VImage::new_from_buffer(served->body, "");
    EXPECT_EQ(image.width(), long_side) << query;
    EXPECT_EQ(image.height(), std::lround(long_side * 2 / 3.0)) << query;
    EXPECT_EQ(vips_image_get_typeof(image.get_image(), VIPS_META_EXIF_NAME), 0u);
  }
}

TEST_F(ProductPhotos, ASmallPhotoIsNotEnlarged) {
  const auto r = upload(make_jpeg(400, 300), "chica.jpg", "image/jpeg");
  ASSERT_EQ(r->status, 201) << r->body;
  const auto served = svc_.client().Get(json::parse(r->body)["image_url"].get<std::string>().c_str());
  const vips::VImage image = vips::VImage::new_from_buffer(served->body, "");
  EXPECT_EQ(image.width(), 400);
  EXPECT_EQ(image.height(), 300);
}

TEST_F(ProductPhotos, OnlyTheBytesDecideWhatIsAPicture) {
  struct Case {
    std::string bytes, filename, type;
    int status;
  };
  const std::string jpeg = make_jpeg(64, 64);
  const std::vector<Case> cases{
      {"Lista de precios\nAnillo 12990\n", "anillo.jpg", "image/jpeg", 415},   // text named .jpg
      {"<svg xmlns='http://www.w3.org/2000/svg'><script>alert(1)</script></svg>", "x.png", "image/png", 415},
      {std::string("\xFF\xD8\xFF\xE0", 4) + "no es un jpeg de verdad", "roto.jpg", "image/jpeg", 422},  // right start, no picture
      {jpeg, "sin-extension", "application/octet-stream", 201},  // a real picture with any name
  };
  for (const auto& c : cases) {
    const auto r = upload(c.bytes, c.filename, c.type);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << c.filename << " " << r->body;
  }
  EXPECT_EQ(*db_->scalar("SELECT COUNT(*) FROM product_images"), 2);  // one photo, two sizes
}

TEST_F(ProductPhotos, UploadsAreCappedAndNeedPermission) {
  std::string big = make_jpeg(64, 64);
  big.append(svc_.config().max_product_photo_bytes, '\0');
  EXPECT_EQ(upload(big, "grande.jpg", "image/jpeg")->status, 413);

  const std::string cashier = svc_.login("caja@tienda-demo.cl");
  httplib::MultipartFormDataItems items{{"file", make_jpeg(64, 64), "a.jpg", "image/jpeg"}};
  EXPECT_EQ(svc_.client().Post("/api/uploads/product-image", bearer(cashier), items)->status, 403);
  EXPECT_EQ(svc_.client().Get("/api/uploads/products/AAAAAAAAAAAAAAAAAAAAAAAA.webp")->status, 404);
}

}  // namespace
}  // namespace quelmora::service::testing
