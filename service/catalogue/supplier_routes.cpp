// Suppliers as the catalogue uses them: the picker's list, a new one from the picker, and one
// supplier given to many products at once.

#include <set>

#include "common/checked_numbers.hpp"
#include "common/clock.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"

namespace quelmora::service {

namespace {

// One marking of the inventory, at most: every product of a very large shop.
constexpr std::size_t kMaxBulkProducts = 200'000;

// The statement's current row must hold id, name, rut and notes in that order, as both SELECTs
// below give them. A null rut or notes becomes JSON null, and every other field is a fixed value.
json supplier_json(const Stmt& s) {
  auto opt_text = [&](int i) { return s.null_at(i) ? json(nullptr) : json(s.text_at(i)); };
  // Purchases are not recorded yet, so no supplier has figures or a learnt import layout.
  return json{{"id", s.int_at(0)},
              {"name", s.text_at(1)},
              {"rut", opt_text(2)},
              {"notes", opt_text(3)},
              {"column_mapping", nullptr},
              {"image_lookup_supported", false},
              {"image_pattern_id", nullptr},
              {"stats", json{{"purchase_count", 0}, {"total_amount", 0}, {"last_purchase_at", nullptr}}}};
}

}  // namespace

void register_supplier_routes(Router& router) {
  // listSuppliersFull
  router.get("/api/suppliers", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    // The list is sorted by name with the es_natural collation, and id breaks ties, so two
    // suppliers with the same name keep a stable order.
    Stmt s = ctx.db().prepare(
        "SELECT id, name, rut, notes FROM suppliers WHERE company_id = ? ORDER BY name COLLATE es_natural, id");
    s.bind_all(ctx.auth().company_id);
    json list = json::array();
    while (s.step()) list.push_back(supplier_json(s));
    send_json(ctx.res, 200, list);
  });

  // createSupplier
  router.post("/api/suppliers", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string name = fields.required_text("name", "Escribe el nombre del proveedor.");
    const auto rut = fields.optional_text("rut");
    const auto notes = fields.optional_text("notes");
    // size() counts bytes, not characters, so a name with accented letters reaches the 200 limit
    // sooner than 200 visible characters.
    if (name.size() > 200) fields.add_error("name", "El nombre puede tener hasta 200 caracteres.");
    if (rut && rut->size() > 20) fields.add_error("rut", "El RUT no es válido.");
    if (notes && notes->size() > 5000) fields.add_error("notes", "Las notas pueden tener hasta 5000 caracteres.");
    fields.check();
    Db& db = ctx.db();
    db.run("INSERT INTO suppliers (company_id, name, rut, notes, created_at) VALUES (?, ?, ?, ?, ?)",
           ctx.auth().company_id, name, rut, notes, now_iso());
    // The inserted row is read back by last_insert_id, so the 201 answer has the same shape as
    // each entry of the list.
    Stmt s = db.prepare("SELECT id, name, rut, notes FROM suppliers WHERE id = ?");
    s.bind_all(db.last_insert_id());
    s.step();
    send_json(ctx.res, 201, supplier_json(s));
  });

  // bulkSetProductSupplier: 0 (or null) leaves the products without supplier.
  router.post("/api/products/bulk-set-supplier", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    // A set drops repeated ids: [5, 5, 7] becomes {5, 7}. The ownership count below is then
    // compared with 2.
    std::set<std::int64_t> ids;
    const json* list = fields.raw("product_ids");
    // A missing field, a non-array, an empty array and one longer than kMaxBulkProducts all get
    // the same message.
    if (list == nullptr || !list->is_array() || list->empty() || list->size() > kMaxBulkProducts) {
      fields.add_error("product_ids", "Marca al menos un producto.");
    } else {
      for (std::size_t i = 0; i < list->size(); ++i) {
        // Each entry must be a whole number of at least 1. A bad entry is reported under its index
        // path, such as ["body", "product_ids", 3].
        const auto id = whole_number((*list)[i], 1, INT64_MAX);
        if (!id) fields.add_error(json{"body", "product_ids", i}, "Debe ser el número de un producto.");
        else ids.insert(*id);
      }
    }
    // 0 means no supplier. An absent field, a null and an explicit 0 all leave it at 0.
    std::int64_t supplier_id = 0;
    if (const json* v = fields.raw("supplier_id"); v != nullptr && !v->is_null()) {
      if (const auto id = whole_number(*v, 0, INT64_MAX)) supplier_id = *id;
      else fields.add_error("supplier_id", "Indica el proveedor.");
    }
    fields.check();

    Db& db = ctx.db();
    const std::int64_t company = ctx.auth().company_id;
    // The supplier lookup, the ownership count and the update all run inside one transaction.
    Transaction tx(db);
    json supplier_name = nullptr;
    if (supplier_id != 0) {
      Stmt s = db.prepare("SELECT name FROM suppliers WHERE id = ? AND company_id = ?");
      s.bind_all(supplier_id, company);
      if (!s.step()) throw text_error(404, "Proveedor no encontrado.");
      supplier_name = s.text_at(0);
    }
    // The ids travel as one JSON array text, which SQLite's json_each expands. Any number of ids
    // therefore binds as a single parameter.
    json id_list = json::array();
    for (const auto id : ids) id_list.push_back(id);
    const std::string ids_text = id_list.dump();
    // Every product must be the caller's: one from another shop stops the whole assignment.
    const auto own = db.scalar(
        "SELECT COUNT(*) FROM products WHERE company_id = ? AND id IN (SELECT value FROM json_each(?))", company,
        ids_text);
    // The count matches only when every id is the company's. For {5, 7} where 7 belongs to another
    // shop, the count is 1, the answer is 404, and nothing is updated.
    if (own.value_or(0) != static_cast<std::int64_t>(ids.size())) throw text_error(404, "Producto no encontrado.");
    db.run(
        "UPDATE products SET supplier_id = ?, updated_at = ? WHERE company_id = ? AND id IN "
        "(SELECT value FROM json_each(?))",
        supplier_id == 0 ? std::optional<std::int64_t>() : std::optional<std::int64_t>(supplier_id), now_iso(), company,
        ids_text);
    // changes() is read before commit and gives the rows this UPDATE touched.
    const int updated = db.changes();
    tx.commit();
    send_json(ctx.res, 200, json{{"updated", updated}, {"supplier_name", supplier_name}});
  });
}

}  // namespace quelmora::service
