// The catalogue's operations on products: the paged inventory list and its counts and summary, one
// product, the form's create and edit, archive, restore and permanent deletion, code checks and
// the quick photo.

#include <fmt/format.h>

#include "catalogue/inventory_xlsx.hpp"
#include "catalogue/product_list.hpp"
#include "catalogue/product_record.hpp"
#include "catalogue/product_write.hpp"
#include "common/company_settings.hpp"
#include "common/local_day.hpp"
#include "http/json_body.hpp"
#include "http/request_params.hpp"
#include "http/routes.hpp"

namespace quelmora::service {

namespace {

constexpr const char* kNoProduct = "Producto no encontrado.";

std::int64_t product_id_of(RequestContext& ctx) {
  const std::int64_t id = path_id(ctx, 0, kNoProduct);
  require_product(ctx.db(), ctx.auth().company_id, id);
  return id;
}

// Sales lines keep their own description, so a deleted product's sales read as they were sold.
json delete_impact(Db& db, std::int64_t product_id) {
  const auto sales = db.scalar("SELECT COUNT(DISTINCT sale_id) FROM sale_items WHERE product_id = ?", product_id);
  const auto transfers =
      db.scalar("SELECT COUNT(DISTINCT transfer_id) FROM stock_transfer_items WHERE product_id = ?", product_id);
  return json{{"sales_count", sales.value_or(0)}, {"transfers_count", transfers.value_or(0)}};
}

void delete_permanently(Db& db, std::int64_t company_id, std::int64_t product_id) {
  Transaction tx(db);
  const auto active = db.scalar("SELECT is_active FROM products WHERE id = ? AND company_id = ?", product_id, company_id);
  if (!active) throw text_error(404, kNoProduct);
  // Only an archived product goes for good: the screen offers it there, and the service holds to it.
  if (*active != 0) {
    throw coded_error(409, "Archiva el producto antes de borrarlo definitivamente.", "product_active", "product_active");
  }
  db.run("UPDATE sale_items SET product_id = NULL WHERE product_id = ?", product_id);
  db.run("DELETE FROM stock_movements WHERE product_id = ?", product_id);
  db.run("DELETE FROM products WHERE id = ?", product_id);
  tx.commit();
}

}  // namespace

void register_product_routes(Router& router) {
  // listCategories: the names a product form or a label exception may choose from, in the order
  // a Spanish reader expects ("Lácteos" before "Librería", "Talla 2" before "Talla 10").
  router.get("/api/products/categories", Access::SignedIn, [](RequestContext& ctx) {
    Stmt s = ctx.db().prepare("SELECT name FROM categories WHERE company_id = ? ORDER BY name COLLATE es_natural, id");
    s.bind(1, ctx.auth().company_id);
    json answer = json::array();
    while (s.step()) answer.push_back(s.text_at(0));
    send_json(ctx.res, 200, answer);
  });

  // listProducts
  router.get("/api/products", Access::SignedIn, [](RequestContext& ctx) {
    const ProductPageRequest request = read_product_page_request(ctx);
    send_json(ctx.res, 200, list_products(ctx.db(), ctx.auth().company_id, request));
  });

  // getProductCounts
  router.get("/api/products/counts", Access::SignedIn, [](RequestContext& ctx) {
    Stmt s = ctx.db().prepare("SELECT active, archived FROM product_counts WHERE company_id = ?");
    s.bind_all(ctx.auth().company_id);
    const bool any = s.step();
    send_json(ctx.res, 200, json{{"active", any ? s.int_at(0) : 0}, {"archived", any ? s.int_at(1) : 0}});
  });

  // The catalogue summary: costs and stock value are the owner's.
  router.get("/api/products/summary", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    const ProductFilters filters = read_product_filters(ctx);
    send_json(ctx.res, 200, product_summary(ctx.db(), ctx.auth().company_id, filters));
  });

  // checkProductCodes
  router.get("/api/products/check-codes", Access::SignedIn, [](RequestContext& ctx) {
    std::optional<std::int64_t> exclude;
    try {
      exclude = query_int(ctx, "exclude_id");
    } catch (const ApiError&) {
      throw field_errors({{json{"query", "exclude_id"}, "Debe ser el número de un producto."}});
    }
    const std::string sku = ctx.req.get_param_value("sku");
    const std::string barcode = ctx.req.get_param_value("barcode");
    if (sku.size() > 200 || barcode.size() > 200) {
      throw field_errors({{json{"query", "sku"}, "El código es demasiado largo."}});
    }
    send_json(ctx.res, 200, check_product_codes(ctx.db(), ctx.auth().company_id, sku, barcode, exclude));
  });

  // downloadInventoryXlsx: costs are in it, so it is the owner's.
  router.get("/api/products/export.xlsx", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    std::string scope = ctx.req.get_param_value("scope");
    if (scope.empty()) scope = "all";
    if (scope != "all" && scope != "active" && scope != "archived") {
      throw field_errors({{json{"query", "scope"}, "El alcance debe ser all, active o archived."}});
    }
    const std::string bytes = inventory_xlsx(ctx.db(), ctx.auth().company_id, scope);
    const std::string day = santiago_day(std::chrono::system_clock::now()).date;
    ctx.res.set_header("Content-Disposition", fmt::format("attachment; filename=\"quelmora_inventario_{}.xlsx\"", day));
    ctx.res.set_content(bytes, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  });

  // getProduct
  router.get("/api/products/([0-9]+)", Access::SignedIn, [](RequestContext& ctx) {
    const auto record = load_product_record(ctx.db(), ctx.auth().company_id, path_id(ctx, 0, kNoProduct));
    if (!record) throw text_error(404, kNoProduct);
    send_json(ctx.res, 200, *record);
  });

  // createProduct
  router.post("/api/products", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    const json body = parse_object_body(ctx.req);
    send_json(ctx.res, 201, create_product(ctx.scope(), body));
  });

  // updateProduct: the form's whole body, or one field from the list (name, sku, price,
  // is_active, image_url).
  router.patch("/api/products/([0-9]+)", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    const json body = parse_object_body(ctx.req);
    const std::int64_t id = path_id(ctx, 0, kNoProduct);
    send_json(ctx.res, 200, update_product(ctx.scope(), id, body));
  });

  // deactivateProduct: archives; the product and its history stay.
  router.del("/api/products/([0-9]+)", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    const std::int64_t id = path_id(ctx, 0, kNoProduct);
    set_product_active(ctx.scope(), id, false);
    send_json(ctx.res, 200, *load_product_record(ctx.db(), ctx.auth().company_id, id));
  });

  // getProductDeleteImpact
  router.get("/api/products/([0-9]+)/delete-impact", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    send_json(ctx.res, 200, delete_impact(ctx.db(), product_id_of(ctx)));
  });

  // deleteProductPermanent
  router.del("/api/products/([0-9]+)/permanent", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    delete_permanently(ctx.db(), ctx.auth().company_id, path_id(ctx, 0, kNoProduct));
    ctx.res.status = 204;
  });

  // setProductQuickImage: owners, and cashiers where the shop lets them add photos.
  router.post("/api/products/([0-9]+)/quick-image", Access::SignedIn, [](RequestContext& ctx) {
    const CompanyScope scope = ctx.scope();
    if (ctx.auth().role != "owner" && !setting_flag(scope.company(), "cashier_can_add_photos", false)) {
      throw text_error(403, "Tu tienda no permite que los vendedores agreguen fotos. Pídeselo a un administrador.");
    }
    const json body = parse_object_body(ctx.req);
    if (!body.contains("image_url")) throw field_errors({{json{"body", "image_url"}, "Indica la foto."}});
    set_quick_image(scope, path_id(ctx, 0, kNoProduct), body["image_url"]);
    send_json(ctx.res, 200, *load_product_record(ctx.db(), ctx.auth().company_id, path_id(ctx, 0, kNoProduct)));
  });

  // listConnectors: no online store can be connected yet.
  router.get("/api/connectors", Access::SignedIn, [](RequestContext& ctx) { send_json(ctx.res, 200, json::array()); });
}

}  // namespace quelmora::service
