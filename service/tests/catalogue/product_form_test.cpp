// Creating and editing products as the form and the inventory send them: fields and their limits,
// codes unique among active products, the internal barcode, archive, restore and deletion, another
// shop's products, and the stock of a branch that moved while the form was open.

#include <gtest/gtest.h>

#include "catalogue/catalogue_fixture.hpp"
#include "catalogue/product_write.hpp"
#include "selling/checkout_fixture.hpp"

#include <zlib.h>

namespace quelmora::service::testing {
namespace {

class ProductForm : public SmallShop {
 protected:
  // Sends a partial edit to one product. An empty token means the owner's, so tests for other
  // roles pass their own. The raw answer is returned so callers can check refusals.
  RunningService::Answer patch(std::int64_t id, const json& body, const std::string& token = "") {
    return svc_.patch("/api/products/" + std::to_string(id), body, token.empty() ? owner_ : token);
  }
  // Reads one product as the owner. A status other than 200 is recorded as a failure without
  // stopping the test, and the body is returned either way so later expectations still run.
  json get(std::int64_t id) {
    const auto a = svc_.get("/api/products/" + std::to_string(id), owner_);
    EXPECT_EQ(a.status, 200) << a.body.dump();
    return a.body;
  }
  // Queries the code check with a raw query string, e.g. "sku=DUP&exclude_id=5". Each conflict key
  // holds the holder's name and active flag, or null when the code is free.
  json codes(const std::string& query) {
    const auto a = svc_.get("/api/products/check-codes?" + query, owner_);
    EXPECT_EQ(a.status, 200) << a.body.dump();
    return a.body;
  }
};

// Sends the whole form at once. Most checks are about normalisation: trimmed codes and names,
// blank entries dropped, lowercased attribute keys, and a zero supplier id turned into none.
TEST_F(ProductForm, CreateStoresEveryFieldOfTheForm) {
  const auto a = svc_.post("/api/products",
                           json{{"sku", " AN-7 "},
                                {"barcode", nullptr},
                                {"name", "Anillo solitario"},
                                {"description", "Plata 925"},
                                {"category", "Anillos"},
                                {"categories", json::array({{{"name", " Anillos "}, {"is_primary", true}},
                                                            {{"name", "Plata"}, {"is_primary", false}},
                                                            {{"name", "  "}, {"is_primary", false}}})},
                                {"brand", nullptr},
                                {"cost", 5000},
                                {"price", 12990},
                                {"image_url", nullptr},
                                {"attributes", {{" Material ", "Plata 925"}, {"color", ""}}},
                                {"supplier_id", 0},
                                {"measurement_value", 2.5},
                                {"measurement_unit", "g"},
                                {"size", "14"},
                                {"is_featured", true},
                                {"stocks", json::array({stock(first_, 4), stock(second_, 0)})},
                                {"sale_mode", "unit"},
                                {"sale_unit", nullptr},
                                {"tracks_stock", true},
                                {"made_to_order", true},
                                {"max_per_order", 2},
                                {"is_addon", false},
                                {"storefront_visible", false},
                                {"public_name", nullptr},
                                {"public_description", nullptr},
                                {"public_image_url", nullptr},
                                {"public_show_price", true}},
                           owner_);
  ASSERT_EQ(a.status, 201) << a.body.dump();
  const json& p = a.body;
  // The sku is stored trimmed, so " AN-7 " comes back as "AN-7".
  EXPECT_EQ(p["sku"], "AN-7");
  EXPECT_EQ(p["category"], "Anillos");
  // Category names are trimmed and the blank third entry is dropped, which leaves two.
  EXPECT_EQ(p["categories"], json::array({{{"name", "Anillos"}, {"is_primary", true}},
                                          {{"name", "Plata"}, {"is_primary", false}}}));
  // The key " Material " comes back as "material", and "color" is dropped entirely because its
  // value is empty.
  EXPECT_EQ(p["attributes"], (json{{"material", "Plata 925"}}));
  EXPECT_EQ(p["cost"], 5000);
  EXPECT_EQ(p["price"], 12990);
  EXPECT_EQ(p["measurement_value"], 2.5);
  EXPECT_EQ(p["size"], "14");
  EXPECT_TRUE(p["is_featured"].get<bool>());
  EXPECT_TRUE(p["made_to_order"].get<bool>());
  EXPECT_EQ(p["max_per_order"], 2);
  // The total sums the branch entries: 4 + 0 = 4.
  EXPECT_EQ(p["total_stock"], 4);
  // A supplier_id of 0 in the body is stored as no supplier at all.
  EXPECT_TRUE(p["supplier_id"].is_null());
  // No barcode given: the internal code, "2" + company + product + check digit.
  EXPECT_EQ(p["barcode"], *internal_barcode(company_, p["id"]));
  // The first four characters are "2" followed by the company id padded to three digits. For
  // example, company 7 gives "2007".
  EXPECT_EQ(p["barcode"].get<std::string>().substr(0, 4), fmt::format("2{:03}", company_));
  // The stock that was loaded is a movement of its own.
  EXPECT_EQ(*db_->scalar("SELECT SUM(quantity_change) FROM stock_movements WHERE product_id = ?", p["id"].get<std::int64_t>()), 4);
}

// Each case changes one field of a valid base body. The test expects a 422 whose first error names
// that field.
TEST_F(ProductForm, BadFieldsAnswer422AndStoreNothing) {
  const json base{{"sku", "X-1"}, {"name", "Producto"}, {"price", 1000}};
  // The change overrides keys of the base body, and field is the name expected in the first
  // error's location.
  struct Case {
    json change;
    std::string field;
  };
  // Covers fractional and negative amounts, a price sent as a string, a blank sku, a null name,
  // values outside the allowed sets, two primaries or none among categories, and image URLs that
  // are not web addresses.
  const std::vector<Case> cases{
      {{{"price", 10.5}}, "price"},        // whole pesos only
      {{{"price", -1}}, "price"},
      {{{"price", "990"}}, "price"},
      {{{"cost", 1.25}}, "cost"},
      {{{"sku", "  "}}, "sku"},
      {{{"name", nullptr}}, "name"},
      {{{"measurement_value", -2}}, "measurement_value"},
      {{{"measurement_unit", "lb"}}, "measurement_unit"},
      {{{"sale_mode", "weight"}}, "sale_mode"},
      {{{"max_per_order", -1}}, "max_per_order"},
      {{{"categories", json::array({{{"name", "A"}, {"is_primary", true}}, {{"name", "B"}, {"is_primary", true}}})}},
       "categories"},
      {{{"categories", json::array({{{"name", "A"}, {"is_primary", false}}})}}, "categories"},
      {{{"image_url", "javascript:alert(1)"}}, "image_url"},
      {{{"image_url", "file:///etc/passwd"}}, "image_url"},
  };
  for (const auto& c : cases) {
    json body = base;
    // The change is merged into a fresh copy of the base, so each case fails for one reason only.
    for (const auto& [k, v] : c.change.items()) body[k] = v;
    const auto a = svc_.post("/api/products", body, owner_);
    ASSERT_EQ(a.status, 422) << c.change.dump() << " " << a.body.dump();
    // The second element of the first error's location is the field name.
    EXPECT_EQ(a.body["detail"][0]["loc"][1], c.field) << c.change.dump();
  }
  // None of the rejected bodies may have left a row for this shop.
  EXPECT_EQ(*db_->scalar("SELECT COUNT(*) FROM products WHERE company_id = ?", company_), 0);
  // Repeats the fractional price to check the user-facing message, which is in Spanish.
  const auto priced = svc_.post("/api/products", json{{"sku", "X-1"}, {"name", "P"}, {"price", 10.5}}, owner_);
  EXPECT_EQ(priced.body["detail"][0]["msg"], "El precio debe ser un número ≥ 0.");
}

TEST_F(ProductForm, CodesAreUniqueAmongActiveProductsAndArchivedOnesAreReported) {
  const auto first = create({{"sku", "DUP"}, {"barcode", "7801234567897"}, {"name", "Primero"}});
  const auto clash = svc_.post("/api/products", json{{"sku", "DUP"}, {"name", "Segundo"}, {"price", 1}}, owner_);
  ASSERT_EQ(clash.status, 409) << clash.body.dump();
  EXPECT_EQ(clash.body["detail"]["error_code"], "sku_conflict");
  // The conflict message names the product that already holds the code, so the user can find it.
  EXPECT_NE(clash.body["detail"]["message"].get<std::string>().find("Primero"), std::string::npos);

  // Another product cannot take the code by an edit either.
  const auto other = create({{"sku", "OTRO"}, {"name", "Otro"}});
  // A refused edit leaves the product's own sku as it was, which the next line checks.
  EXPECT_EQ(patch(other, json{{"sku", "DUP"}}).status, 409);
  EXPECT_EQ(get(other)["sku"], "OTRO");

  EXPECT_EQ(codes("sku=DUP")["sku_conflict"], (json{{"name", "Primero"}, {"is_active", true}}));
  // exclude_id lets a product's own form check its code without reporting the product itself.
  EXPECT_TRUE(codes("sku=DUP&exclude_id=" + std::to_string(first))["sku_conflict"].is_null());
  EXPECT_TRUE(codes("sku=NUEVO")["sku_conflict"].is_null());

  // Archived: the code is free for a new product, and the archived one is still named.
  ASSERT_EQ(del("/api/products/" + std::to_string(first), owner_).status, 200);
  // After archiving, the check still reports the holder, flagged inactive, so the form can warn
  // without blocking.
  EXPECT_EQ(codes("sku=DUP")["sku_conflict"], (json{{"name", "Primero"}, {"is_active", false}}));
  EXPECT_EQ(codes("barcode=7801234567897")["barcode_conflict"], (json{{"name", "Primero"}, {"is_active", false}}));
  // The same sku and barcode are accepted now that their only holder is archived.
  const auto second = create({{"sku", "DUP"}, {"barcode", "7801234567897"}, {"name", "Segundo"}});
  ASSERT_NE(second, 0);
  // With two holders of "DUP", the check reports the active one.
  EXPECT_EQ(codes("sku=DUP")["sku_conflict"], (json{{"name", "Segundo"}, {"is_active", true}}));

  // Restoring the first would give the shop two active products with one code.
  const auto restore = patch(first, json{{"is_active", true}});
  // Refused, and the next line checks that the product stays archived.
  ASSERT_EQ(restore.status, 409) << restore.body.dump();
  EXPECT_FALSE(get(first)["is_active"].get<bool>());
  // With a code of its own it comes back.
  const auto restored = patch(first, json{{"is_active", true}, {"sku", "DUP-2"}});
  ASSERT_EQ(restored.status, 200) << restored.body.dump();
  EXPECT_TRUE(restored.body["is_active"].get<bool>());
}

TEST_F(ProductForm, ArchiveAndRestoreMoveTheProductBetweenTabs) {
  const auto id = create({{"sku", "AR-1"}, {"name", "Aros"}});
  auto counts = [&] { return svc_.get("/api/products/counts", owner_).body; };
  EXPECT_EQ(counts(), (json{{"active", 1}, {"archived", 0}}));
  // A plain DELETE archives rather than removes: the product comes back with is_active false and
  // still appears under the archived scope.
  const auto archived = del("/api/products/" + std::to_string(id), owner_);
  ASSERT_EQ(archived.status, 200);
  EXPECT_FALSE(archived.body["is_active"].get<bool>());
  EXPECT_EQ(counts(), (json{{"active", 0}, {"archived", 1}}));
  EXPECT_EQ(ids_of(svc_.get("/api/products?scope=archived", owner_).body), std::set<std::int64_t>{id});
  // Setting is_active back to true through an ordinary edit restores the product to the active
  // tab.
  ASSERT_EQ(patch(id, json{{"is_active", true}}).status, 200);
  EXPECT_EQ(counts(), (json{{"active", 1}, {"archived", 0}}));
}

TEST_F(ProductForm, BarcodeModesAndPartialEdits) {
  const auto id = create({{"sku", "B-1"}, {"name", "Caja"}, {"barcode", "7801234567897"}, {"size", "M"},
                          {"max_per_order", 3}, {"measurement_unit", "g"}});
  // An explicit barcode is kept as given and is not replaced by the internal code.
  EXPECT_EQ(get(id)["barcode"], "7801234567897");
  // Back to the automatic code.
  EXPECT_EQ(patch(id, json{{"barcode", nullptr}}).body["barcode"], *internal_barcode(company_, id));
  // Cleared values as the edit body sends them.
  const auto cleared = patch(id, json{{"measurement_unit", ""}, {"size", ""}, {"max_per_order", 0}, {"attributes", json::object()}});
  ASSERT_EQ(cleared.status, 200) << cleared.body.dump();
  // Empty strings, a zero limit and an empty object all come back as null. Blank values in the
  // edit body therefore clear those fields.
  EXPECT_TRUE(cleared.body["measurement_unit"].is_null());
  EXPECT_TRUE(cleared.body["size"].is_null());
  EXPECT_TRUE(cleared.body["max_per_order"].is_null());
  EXPECT_TRUE(cleared.body["attributes"].is_null());
  // One field from the list leaves the rest as it was.
  const auto priced = patch(id, json{{"price", 4990}});
  EXPECT_EQ(priced.body["price"], 4990);
  // Fields absent from the patch body keep their values; a patch does not replace the whole
  // product.
  EXPECT_EQ(priced.body["name"], "Caja");
  EXPECT_EQ(priced.body["sku"], "B-1");
}

TEST_F(ProductForm, AProductWithoutStockTrackingKeepsItsQuantities) {
  const auto id = create({{"sku", "S-1"}, {"name", "Con stock"}, {"stocks", json::array({stock(first_, 7)})}});
  // The stock entry asks for 0 where there were 7, sent together with turning tracking off.
  const auto a = patch(id, json{{"tracks_stock", false}, {"made_to_order", true},
                                {"stocks", json::array({{{"branch_id", first_}, {"quantity", 0}, {"previous_quantity", 7}}})}});
  ASSERT_EQ(a.status, 200) << a.body.dump();
  EXPECT_FALSE(a.body["tracks_stock"].get<bool>());
  EXPECT_FALSE(a.body["made_to_order"].get<bool>());  // only with counted units
  // The 0 sent for the branch is not applied once tracking is off, so the stored 7 remains.
  EXPECT_EQ(a.body["total_stock"], 7);
}

TEST_F(ProductForm, OnlyOwnersWrite) {
  const auto id = create({{"sku", "O-1"}, {"name", "Del dueño"}});
  // A cashier of the same shop.
  db_->run(
      "INSERT INTO users (company_id, email, full_name, role, default_branch_id, is_platform_admin, password_hash, "
      "created_at) SELECT company_id, 'vende@joyas.cl', 'Vendedor', 'cashier', default_branch_id, 0, password_hash, "
      "created_at FROM users WHERE email = 'olga@joyas.cl'");
  // The cashier row copies the company, default branch and password hash of an existing user of
  // the shop. Logging in therefore works with that user's password.
  const std::string cashier = svc_.login("vende@joyas.cl", "Otra2026!");
  // Create, edit, archive, bulk supplier assignment, category reassignment and the supplier list
  // all answer 403 for the cashier.
  EXPECT_EQ(svc_.post("/api/products", json{{"sku", "C-1"}, {"name", "x"}, {"price", 1}}, cashier).status, 403);
  EXPECT_EQ(patch(id, json{{"price", 1}}, cashier).status, 403);
  EXPECT_EQ(del("/api/products/" + std::to_string(id), cashier).status, 403);
  EXPECT_EQ(svc_.post("/api/products/bulk-set-supplier", json{{"product_ids", {id}}, {"supplier_id", 0}}, cashier).status,
            403);
  EXPECT_EQ(svc_.post("/api/products/categories/reassign", json{{"from", "x"}, {"to", nullptr}}, cashier).status, 403);
  EXPECT_EQ(svc_.get("/api/suppliers", cashier).status, 403);
  // Reading a single product stays open to the cashier.
  EXPECT_EQ(svc_.get("/api/products/" + std::to_string(id), cashier).status, 200);

  // The quick photo: only where the shop lets cashiers add photos, and then marked as theirs.
  const json photo{{"image_url", "https://fotos.example/p.jpg"}};
  const std::string path = "/api/products/" + std::to_string(id) + "/quick-image";
  // The quick photo is refused while the shop's settings do not allow cashier photos.
  EXPECT_EQ(svc_.post(path, photo, cashier).status, 403);
  // Turns the setting on by writing into the company row's settings JSON directly.
  db_->run("UPDATE companies SET settings = json_set(settings, '$.cashier_can_add_photos', json('true')) WHERE id = ?",
           company_);
  const auto quick = svc_.post(path, photo, cashier);
  ASSERT_EQ(quick.status, 200) << quick.body.dump();
  EXPECT_EQ(quick.body["image_url"], "https://fotos.example/p.jpg");
  // The photo is flagged as added by a cashier.
  EXPECT_TRUE(quick.body["image_added_by_cashier"].get<bool>());
  // The photo permission does not extend to any other edit.
  EXPECT_EQ(patch(id, json{{"name", "x"}}, cashier).status, 403);
}

TEST_F(ProductForm, AnotherShopsProductIsRefusedEverywhere) {
  // These rows belong to company 1, not the test's shop, so every call below must refuse them.
  const auto demo = *db_->scalar("SELECT id FROM products WHERE company_id = 1 AND is_active = 1 LIMIT 1");
  const auto demo_archived = *db_->scalar("SELECT id FROM products WHERE company_id = 1 AND is_active = 0 LIMIT 1");
  const auto demo_price = *db_->scalar("SELECT price FROM products WHERE id = ?", demo);
  const std::string p = "/api/products/" + std::to_string(demo);
  // Each route answers 404 rather than 403, so another shop's ids look like ids that do not exist.
  EXPECT_EQ(svc_.get(p, owner_).status, 404);
  EXPECT_EQ(svc_.patch(p, json{{"price", 1}}, owner_).status, 404);
  EXPECT_EQ(del(p, owner_).status, 404);
  EXPECT_EQ(svc_.get(p + "/delete-impact", owner_).status, 404);
  EXPECT_EQ(del("/api/products/" + std::to_string(demo_archived) + "/permanent", owner_).status, 404);
  EXPECT_EQ(svc_.post(p + "/quick-image", json{{"image_url", nullptr}}, owner_).status, 404);
  const auto own = create({{"sku", "M-1"}, {"name", "Mío"}});
  // A bulk request mixing an own id with a foreign one answers 404 as a whole.
  EXPECT_EQ(svc_.post("/api/products/bulk-set-supplier", json{{"product_ids", {own, demo}}, {"supplier_id", 0}}, owner_).status,
            404);
  // Nor does another shop's branch or supplier end up in a product.
  const auto demo_branch = *db_->scalar("SELECT id FROM branches WHERE company_id = 1 LIMIT 1");
  // A stock entry for another shop's branch is refused as well.
  EXPECT_EQ(patch(own, json{{"stocks", json::array({{{"branch_id", demo_branch}, {"quantity", 1}, {"previous_quantity", 0}}})}})
                .status,
            404);
  // A supplier of company 1 is created directly in the database, and its id is then offered to the
  // own product.
  db_->run("INSERT INTO suppliers (company_id, name, created_at) VALUES (1, 'Ajeno', '2026-01-01T00:00:00Z')");
  EXPECT_EQ(patch(own, json{{"supplier_id", db_->last_insert_id()}}).status, 404);
  // After all the refused calls, the foreign product keeps its price and stays active.
  EXPECT_EQ(*db_->scalar("SELECT price FROM products WHERE id = ?", demo), demo_price);
  EXPECT_EQ(*db_->scalar("SELECT is_active FROM products WHERE id = ?", demo), 1);
  EXPECT_TRUE(get(own)["supplier_id"].is_null());
}

TEST_F(ProductForm, CategoriesRenameMergeAndRemoveAcrossProducts) {
  const auto a = create({{"sku", "A"}, {"name", "A"}, {"categories", json::array({{{"name", "Anillos"}, {"is_primary", true}},
                                                                                  {{"name", "Plata"}, {"is_primary", false}}})}});
  // Given only the single category field, b gets it as its primary category.
  const auto b = create({{"sku", "B"}, {"name", "B"}, {"category", "Plata"}});
  // Moves every product from "Plata" to the given target and returns how many products changed.
  auto reassign = [&](json to) {
    const auto r = svc_.post("/api/products/categories/reassign", json{{"from", "Plata"}, {"to", to}}, owner_);
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body["products_affected"];
  };
  // Both products count: a holds the category as a secondary and b as its primary.
  EXPECT_EQ(reassign("Plata 925"), 2);  // a rename
  EXPECT_EQ(get(b)["category"], "Plata 925");
  // Each name now carries its product and active counts, and a is counted under both of its
  // categories.
  EXPECT_EQ(svc_.get("/api/products/categories/overview", owner_).body,
            json::array({{{"name", "Anillos"}, {"product_count", 1}, {"active_count", 1}},
                         {{"name", "Plata 925"}, {"product_count", 2}, {"active_count", 2}}}));
  // Merge into Anillos: a keeps Anillos once, b's primary becomes Anillos.
  const auto merged = svc_.post("/api/products/categories/reassign", json{{"from", "Plata 925"}, {"to", "Anillos"}}, owner_);
  EXPECT_EQ(merged.body["products_affected"], 2);
  EXPECT_EQ(get(a)["categories"], json::array({{{"name", "Anillos"}, {"is_primary", true}}}));
  // b's only category becomes the target, and its single category field follows.
  EXPECT_EQ(get(b)["categories"], json::array({{{"name", "Anillos"}, {"is_primary", true}}}));
  EXPECT_EQ(get(b)["category"], "Anillos");
  // Removed: no category left.
  const auto removed = svc_.post("/api/products/categories/reassign", json{{"from", "Anillos"}, {"to", nullptr}}, owner_);
  EXPECT_EQ(removed.body["products_affected"], 2);
  EXPECT_TRUE(get(a)["category"].is_null());
  EXPECT_EQ(get(a)["categories"], json::array());
  // With no product holding a category, the category list is empty.
  EXPECT_EQ(svc_.get("/api/products/categories", owner_).body, json::array());
  // An unknown source name answers 404 rather than zero products affected.
  EXPECT_EQ(svc_.post("/api/products/categories/reassign", json{{"from", "Nada"}, {"to", nullptr}}, owner_).status, 404);
}

TEST_F(ProductForm, SuppliersAndBulkAssignment) {
  // Supplier names are stored trimmed, and a blank name is refused with 422.
  const auto s = svc_.post("/api/suppliers", json{{"name", "  Platería Andina "}}, owner_);
  ASSERT_EQ(s.status, 201);
  EXPECT_EQ(s.body["name"], "Platería Andina");
  EXPECT_EQ(svc_.post("/api/suppliers", json{{"name", " "}}, owner_).status, 422);
  const auto a = create({{"sku", "A"}, {"name", "A"}});
  const auto b = create({{"sku", "B"}, {"name", "B"}});
  // The answer gives how many products were updated and the supplier's name, so the page can show
  // it without another request.
  const auto set = svc_.post("/api/products/bulk-set-supplier", json{{"product_ids", {a, b}}, {"supplier_id", s.body["id"]}}, owner_);
  ASSERT_EQ(set.status, 200) << set.body.dump();
  EXPECT_EQ(set.body, (json{{"updated", 2}, {"supplier_name", "Platería Andina"}}));
  EXPECT_EQ(get(a)["supplier_name"], "Platería Andina");
  // supplier_id 0 clears the assignment, and the answer then carries a null name.
  const auto none = svc_.post("/api/products/bulk-set-supplier", json{{"product_ids", {a}}, {"supplier_id", 0}}, owner_);
  EXPECT_EQ(none.body, (json{{"updated", 1}, {"supplier_name", nullptr}}));
  EXPECT_TRUE(get(a)["supplier_id"].is_null());
  // Clearing assignments does not delete the supplier itself.
  EXPECT_EQ(svc_.get("/api/suppliers", owner_).body.size(), 1u);
}

TEST_F(ProductForm, CategoryMarginsComeFromTheCompanySettings) {
  // With no margins configured, the answer is an empty object rather than an error.
  EXPECT_EQ(svc_.get("/api/companies/me/category-margins", owner_).body, (json{{"margins", json::object()}}));
  // Writes margins straight into the settings JSON. Keys are category names plus "_default", and
  // values may be fractional.
  db_->run("UPDATE companies SET settings = json_set(settings, '$.category_margins', json(?)) WHERE id = ?",
           R"({"Anillos": 80, "_default": 35.5})", company_);
  EXPECT_EQ(svc_.get("/api/companies/me/category-margins", owner_).body,
            (json{{"margins", {{"Anillos", 80}, {"_default", 35.5}}}}));
}

// The stock of the form against real sales of the demo shop's counter.
class StockEdit : public Checkout {
 protected:
  // Edits as the owner; unlike the other fixture, this one has no token override.
  RunningService::Answer patch(std::int64_t id, const json& body) {
    return svc_.patch("/api/products/" + std::to_string(id), body, owner_);
  }
};

TEST_F(StockEdit, ASaleWhileTheFormWasOpenIsNeverOverwritten) {
  // The later check of 4 after selling one unit shows the product starts with 5 in this branch.
  const auto id = product(1000, false, 5);
  // The form opened with 5 in Casa Matriz; meanwhile the counter sells one.
  open_register(matriz_);
  const json sale = created(sale_body(json::array({line(id, 1)}), 1000));
  ASSERT_EQ(confirm(sale["id"]).status, 200);
  ASSERT_EQ(stock(id, matriz_), 4);

  // previous_quantity 5 is what the form showed, but the branch now holds 4, so the save is stale.
  const auto stale = patch(id, json{{"name", "Renombrado"},
                                    {"stocks", json::array({{{"branch_id", matriz_}, {"quantity", 8}, {"previous_quantity", 5},
                                                             {"reorder_point", 2}}})}});
  ASSERT_EQ(stale.status, 409) << stale.body.dump();
  EXPECT_EQ(stale.body["detail"]["error_code"], "stock_changed");
  // The message names the branch and the quantity it holds now, so the user can redo the edit from
  // fresh figures.
  EXPECT_EQ(stale.body["detail"]["message"],
            "El stock de Casa Matriz cambió mientras editabas (ahora hay 4). Revisa y guarda de nuevo.");
  // Nothing of that save was stored.
  EXPECT_EQ(stock(id, matriz_), 4);
  // The whole save is refused, including the rename and reorder point that had no conflict of
  // their own.
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE name = 'Renombrado'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_stock WHERE reorder_point IS NOT NULL AND product_id = " + std::to_string(id)), 0);

  // Saved again from what is there now: applied, and recorded as a movement.
  const auto fresh = patch(id, json{{"stocks", json::array({{{"branch_id", matriz_}, {"quantity", 8}, {"previous_quantity", 4},
                                                              {"reorder_point", 2}}})}});
  ASSERT_EQ(fresh.status, 200) << fresh.body.dump();
  EXPECT_EQ(stock(id, matriz_), 8);
  EXPECT_EQ(count("SELECT quantity_change FROM stock_movements WHERE reason = 'product_form' AND product_id = " +
                  std::to_string(id)),
            4);
  EXPECT_EQ(fresh.body["stocks"][0]["reorder_point"], 2);

  // Only the alert level changed: the quantity is not touched even if it moved again.
  ASSERT_EQ(confirm(created(sale_body(json::array({line(id, 1)}), 1000))["id"]).status, 200);
  // quantity equals previous_quantity, so the entry asks for no change in quantity and is not
  // checked against the current 7. Only the reorder point is applied.
  const auto alert = patch(id, json{{"stocks", json::array({{{"branch_id", matriz_}, {"quantity", 8}, {"previous_quantity", 8},
                                                              {"reorder_point", 3}}})}});
  ASSERT_EQ(alert.status, 200) << alert.body.dump();
  EXPECT_EQ(stock(id, matriz_), 7);
  EXPECT_EQ(alert.body["stocks"][0]["reorder_point"], 3);
}

TEST_F(StockEdit, BranchesNotSentKeepTheirStock) {
  const auto id = product(1000, false, 5);
  // A second branch row is added directly, so the edit body has a branch it leaves out.
  db_->run("INSERT INTO product_stock (product_id, branch_id, quantity) VALUES (?, ?, 9)", id, centro_);
  // Only one branch is sent, changing 5 to 6.
  const auto a = patch(id, json{{"stocks", json::array({{{"branch_id", matriz_}, {"quantity", 6}, {"previous_quantity", 5}}})}});
  ASSERT_EQ(a.status, 200) << a.body.dump();
  EXPECT_EQ(stock(id, matriz_), 6);
  EXPECT_EQ(stock(id, centro_), 9);
  // An edit entry without the quantity it was changed from cannot be checked.
  EXPECT_EQ(patch(id, json{{"stocks", json::array({{{"branch_id", matriz_}, {"quantity", 1}}})}}).status, 422);
}

TEST_F(StockEdit, TheCountersCatalogueShowsAChangeAtOnce) {
  const auto id = product(1000, false, 5);
  // Looks up the product in the counter's catalogue as the cashier. It returns -1 when the product
  // is absent, so a missing product fails the comparison.
  auto pos_price = [&] {
    const auto c = svc_.get("/api/products/pos-catalog", cashier_);
    EXPECT_EQ(c.status, 200) << c.body.dump().substr(0, 300);
    for (const auto& p : c.body["products"]) {
      if (p["id"] == id) return p["price"].get<std::int64_t>();
    }
    return std::int64_t{-1};
  };
  EXPECT_EQ(pos_price(), 1000);
  // The new price must show on the next catalogue read, with no wait in between.
  ASSERT_EQ(patch(id, json{{"price", 1490}}).status, 200);
  EXPECT_EQ(pos_price(), 1490);
}

TEST_F(StockEdit, PermanentDeletionKeepsTheSalesAsSold) {
  const auto id = product(1000, false, 5);
  open_register(matriz_);
  const json sale = created(sale_body(json::array({line(id, 1)}), 1000));
  ASSERT_EQ(confirm(sale["id"]).status, 200);
  const std::string p = "/api/products/" + std::to_string(id);
  // The impact check counts the sales and transfers that refer to the product, so the user sees
  // them before deleting.
  EXPECT_EQ(svc_.get(p + "/delete-impact", owner_).body, (json{{"sales_count", 1}, {"transfers_count", 0}}));
  // Uses the raw client and returns 0 when the request itself fails, so a connection error fails
  // the comparison instead of dereferencing nothing.
  auto remove = [&] {
    const auto r = svc_.client().Delete((p + "/permanent").c_str(), bearer(owner_));
    return r ? r->status : 0;
  };
  EXPECT_EQ(remove(), 409);  // archive first
  // Archives with a plain DELETE. After that, permanent removal answers 204 with no body.
  ASSERT_EQ(svc_.client().Delete(p.c_str(), bearer(owner_))->status, 200);
  EXPECT_EQ(remove(), 204);
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE id = " + std::to_string(id)), 0);
  // The sale still reads with its single line after the product row is gone, so removal does not
  // take the sale's items with it.
  const auto again = svc_.get("/api/sales/" + sale["id"].dump(), owner_);
  ASSERT_EQ(again.status, 200) << again.body.dump();
  EXPECT_EQ(again.body["items"].size(), 1u);
}

}  // namespace
}  // namespace quelmora::service::testing

namespace quelmora::service::testing {
namespace {

// One member of a zip file (an .xlsx is one), inflated.
std::string zip_member(const std::string& zip, const std::string& name) {
  // Reads little-endian values from the archive bytes. For example, the bytes 0x34 0x12 give
  // 0x1234, and u32 joins two such halves.
  auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(static_cast<unsigned char>(zip[at]) | static_cast<unsigned char>(zip[at + 1]) << 8); };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  // Walks the local file headers from the start of the archive. It stops at the first position
  // without the local-header signature, or where fewer than 30 bytes remain.
  for (std::size_t at = 0; at + 30 < zip.size() && zip.compare(at, 4, "PK\x03\x04") == 0;) {
    // These are the zip local header fields: compression method at offset 8, compressed size at
    // 18, uncompressed size at 22, and name and extra-field lengths at 26 and 28.
    const std::size_t method = u16(at + 8), packed = u32(at + 18), size = u32(at + 22);
    const std::size_t name_len = u16(at + 26), extra = u16(at + 28);
    const std::string member = zip.substr(at + 30, name_len);
    // The member's data begins after the fixed 30 bytes, the name and the extra field.
    const std::size_t data = at + 30 + name_len + extra;
    if (member == name) {
      // Method 0 means the member is stored as it is, so its bytes are copied directly.
      if (method == 0) return zip.substr(data, size);
      std::string out(size, '\0');
      z_stream z{};
      // Negative window bits ask zlib for raw deflate data with no header, which is how zip stores
      // members.
      inflateInit2(&z, -MAX_WBITS);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));
      z.avail_in = static_cast<uInt>(packed);
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(size);
      // The output buffer is sized to the uncompressed size from the header, so one Z_FINISH call
      // inflates the whole member.
      inflate(&z, Z_FINISH);
      inflateEnd(&z);
      return out;
    }
    // Skips the compressed data to reach the next header.
    at = data + packed;
  }
  // An empty string means no member of that name was found.
  return {};
}

TEST_F(ProductForm, TheInventorySpreadsheetListsTheScopesProducts) {
  const auto kept = create({{"sku", "XL-1"}, {"name", "Anillo exportado"}, {"stocks", json::array({stock(first_, 3)})}});
  const auto gone = create({{"sku", "XL-2"}, {"name", "Aro archivado"}});
  ASSERT_EQ(del("/api/products/" + std::to_string(gone), owner_).status, 200);
  (void)kept;
  // Downloads with the raw client because the body is a binary workbook, not JSON.
  auto download = [&](const std::string& scope, const std::string& token) {
    return svc_.client().Get(("/api/products/export.xlsx?scope=" + scope).c_str(), bearer(token));
  };
  const auto active = download("active", owner_);
  ASSERT_EQ(active->status, 200);
  EXPECT_EQ(active->get_header_value("Content-Type"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_NE(active->get_header_value("Content-Disposition").find("quelmora_inventario_"), std::string::npos);
  // An xlsx keeps its cell texts in the shared strings part, so searching that part finds both
  // product names and column headers.
  const std::string strings = zip_member(active->body, "xl/sharedStrings.xml");
  EXPECT_NE(strings.find("Anillo exportado"), std::string::npos);
  // The archived product is left out of the active scope.
  EXPECT_EQ(strings.find("Aro archivado"), std::string::npos);
  // The sheet has a stock column headed by each branch's name.
  EXPECT_NE(strings.find("Stock Bodega Sur"), std::string::npos);
  // The "all" scope includes archived products as well.
  EXPECT_NE(zip_member(download("all", owner_)->body, "xl/sharedStrings.xml").find("Aro archivado"), std::string::npos);
  // A scope name outside the accepted ones answers 422.
  EXPECT_EQ(download("todo", owner_)->status, 422);
  // The download as the other account logged in here is refused with 403.
  EXPECT_EQ(download("all", svc_.login("caja@tienda-demo.cl"))->status, 403);
}

}  // namespace
}  // namespace quelmora::service::testing
