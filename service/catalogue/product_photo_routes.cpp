// Uploading a product photo and serving it back.

#include <fmt/format.h>

#include "catalogue/product_photo.hpp"
#include "common/company_settings.hpp"
#include "http/routes.hpp"

namespace quelmora::service {

void register_product_photo_routes(Router& router) {
  // uploadProductImage: owners, and cashiers where the shop lets them add photos.
  router.post("/api/uploads/product-image", Access::SignedIn, [](RequestContext& ctx) {
    const CompanyScope scope = ctx.scope();
    if (ctx.auth().role != "owner" && !setting_flag(scope.company(), "cashier_can_add_photos", false)) {
      throw text_error(403, "Tu tienda no permite que los vendedores agreguen fotos. Pídeselo a un administrador.");
    }
    if (!ctx.req.is_multipart_form_data() || !ctx.req.has_file("file")) {
      throw field_errors({{json{"body", "file"}, "Adjunta una imagen."}});
    }
    const auto file = ctx.req.get_file_value("file");
    if (file.content.empty()) throw field_errors({{json{"body", "file"}, "La imagen está vacía."}});
    const std::size_t limit = ctx.state.config.max_product_photo_bytes;
    if (file.content.size() > limit) {
      throw text_error(413, fmt::format("La imagen pesa más de {} MB. Elige una más liviana.",
                                        (limit + 999'999) / 1'000'000));
    }
    // Whatever its name or declared type says, only the bytes decide.
    if (!sniff_photo(file.content)) throw text_error(415, "El archivo no es una imagen (JPEG, PNG, WebP, GIF o HEIC).");
    EncodedPhoto photo;
    try {
      photo = encode_photo(file.content);
    } catch (const PhotoError&) {
      throw text_error(422, "No se pudo leer la imagen. Prueba con otra foto o guárdala como JPEG.");
    }
    const std::string url = store_product_photo(ctx.db(), ctx.auth().company_id, ctx.auth().user_id, photo);
    send_json(ctx.res, 201, json{{"image_url", url}});
  });

  // The photos themselves. Public, as <img> sends no token: the names are random and long enough
  // not to be guessed, and a name is never reused for other bytes.
  router.get("/api/uploads/products/([A-Za-z0-9_-]{20,64}\\.webp)", Access::Public, [](RequestContext& ctx) {
    const bool thumb = ctx.req.get_param_value("size") == "thumb";
    const auto bytes = load_product_photo(ctx.db(), ctx.params()[0], thumb);
    if (!bytes) throw text_error(404, texts::kNotFound);
    ctx.res.set_content(*bytes, "image/webp");
    ctx.res.set_header("X-Content-Type-Options", "nosniff");
    ctx.res.set_header("Content-Security-Policy", "default-src 'none'; sandbox");
    ctx.res.set_header("Cache-Control", "public, max-age=31536000, immutable");
  });
}

}  // namespace quelmora::service
