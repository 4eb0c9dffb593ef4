/*
 * Builds a complete demo shop in one transaction. It creates the company, three branches with
 * receipt ranges, users, and a separate maker company with a platform admin. Then come the
 * catalogue with stock, archived products, opening balances, 30 customers and 40 paid sales with
 * receipts. Every random value comes from one seeded Prng read in a fixed order. The same seed
 * gives the same shop, but any added or moved draw shifts every value after it.
 */
#include "demo/seed.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "common/ean13.hpp"
#include "common/money.hpp"
#include "common/rut.hpp"
#include "demo/seed_catalogue.hpp"
#include "stock/stock_ledger.hpp"
#include "store/secrets.hpp"
#include "tax_documents/sii_simulation.hpp"

namespace quelmora::service {

namespace {

// splitmix64: tiny, and unlike the standard distributions its output is the same with every
// compiler and library, which keeps the demo shop identical everywhere.
class Prng {
 public:
  // Each next() advances the state by a fixed step and mixes it, so the sequence depends only on
  // the seed.
  explicit Prng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Inclusive range; the tiny modulo bias does not matter for demo data.
  std::int64_t between(std::int64_t lo, std::int64_t hi) {
    return lo + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  // True in percent out of 100 draws. For example, chance(8) holds when between(1, 100) gives 1–8.
  bool chance(int percent) { return between(1, 100) <= percent; }

 private:
  std::uint64_t state_;
};

// A fixed seed. Changing it changes every generated price, stock count, customer and sale.
constexpr std::uint64_t kSeed = 0x5155454C4D4F5241ULL;
// GS1 Chile prefix, then a company number of our own; the product number fills the rest.
constexpr std::string_view kBarcodeStem = "7805512";

// Kept for the sale history below. price is per unit, or per kilo for bulk products.
struct SeededProduct {
  std::int64_t id;
  std::string name;
  std::int64_t price;
  bool bulk;
};

// Shelf prices end in 90, the way Chilean shops price things.
std::int64_t shelf_price(std::int64_t reference, std::size_t brand_index, Prng& rng) {
  static constexpr std::array<std::int64_t, 3> kBrandFactor{100, 92, 110};
  const std::int64_t jitter = rng.between(95, 105);
  // The factor and jitter are both percentages, hence the division by 100·100.
  const std::int64_t raw = round_half_away(reference * kBrandFactor[brand_index % 3] * jitter, 100 * 100);
  const std::int64_t hundreds = std::max<std::int64_t>(round_half_away(raw, 100), 2);
  return hundreds * 100 - 10;
}

// Builds an e-mail local part. Accented vowels and ñ in either case fold to plain lowercase
// letters, A–Z are lowercased, blanks are dropped, and other bytes are kept. For example, "Ñuñoa"
// becomes "nunoa".
std::string ascii_lower(std::string_view text) {
  static const std::array<std::pair<std::string_view, char>, 12> kFolds{{
      {"á", 'a'}, {"é", 'e'}, {"í", 'i'}, {"ó", 'o'}, {"ú", 'u'}, {"ñ", 'n'},
      {"Á", 'a'}, {"É", 'e'}, {"Í", 'i'}, {"Ó", 'o'}, {"Ú", 'u'}, {"Ñ", 'n'},
  }};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool folded = false;
    for (const auto& [from, to] : kFolds) {
      if (text.substr(i, from.size()) == from) {
        out += to;
        i += from.size();
        folded = true;
        break;
      }
    }
    if (folded) continue;
    const char c = text[i++];
    if (c == ' ') continue;
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return out;
}

// Counts up from `from` to the first body whose RUT check digit is `wanted`.
std::uint32_t body_with_check_digit(std::uint32_t from, char wanted) {
  while (rut_check_digit(from) != wanted) ++from;
  return from;
}

std::int64_t insert_branch(Db& db, std::int64_t company_id, std::string_view name, bool sells_at_counter,
                           const std::string& created) {
  db.run("INSERT INTO branches (company_id, name, sells_at_counter, created_at) VALUES (?, ?, ?, ?)", company_id,
         name, sells_at_counter, created);
  return db.last_insert_id();
}

std::int64_t insert_user(Db& db, std::int64_t company_id, std::string_view email, std::string_view full_name,
                         std::string_view role, std::int64_t default_branch_id, bool platform_admin,
                         const std::string& created) {
  db.run(
      "INSERT INTO users (company_id, email, full_name, role, default_branch_id, is_platform_admin, password_hash, "
      "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      company_id, email, full_name, role, default_branch_id, platform_admin, hash_secret(kDemoPassword), created);
  return db.last_insert_id();
}

}  // namespace

// A database without any company counts as empty.
bool database_is_empty(Db& db) { return db.scalar("SELECT COUNT(*) FROM companies").value_or(0) == 0; }

DemoShop seed_demo(Db& db, TimePoint now) {
  Transaction tx(db);
  Prng rng(kSeed);
  // One timestamp is shared by every seeded row's created_at.
  const std::string created = iso_utc(now);
  DemoShop shop;
  shop.password = kDemoPassword;

  db.run(
      "INSERT INTO companies (name, display_name, rut, onboarding_completed_at, workshop_enabled, "
      "reservations_enabled, gamification_enabled, created_at) VALUES (?, ?, ?, ?, 1, 1, 1, ?)",
      "Tienda Demo", "Tienda Demo", format_rut(body_with_check_digit(76543210, 'K')), created, created);
  shop.company_id = db.last_insert_id();
  const std::int64_t company = shop.company_id;
  // The demo issues receipts and invoices (to the simulated SII) and runs a points programme.
  db.run("UPDATE companies SET settings = ? WHERE id = ?",
         R"({"dte_enabled": true, "factura_enabled": true, "points_enabled": true, "giro": "Comercio al por menor", )"
         R"("address": "Av. Providencia 1234", "comuna": "Providencia", "ciudad": "Santiago"})",
         company);

  const std::int64_t main_branch = insert_branch(db, company, "Casa Matriz", true, created);
  const std::int64_t centre_branch = insert_branch(db, company, "Sucursal Centro", true, created);
  const std::int64_t warehouse = insert_branch(db, company, "Bodega", false, created);
  const std::array branches{main_branch, centre_branch, warehouse};
  // Customers collect their pending orders at the centre, the demo's one pickup point.
  db.run("UPDATE branches SET is_pickup_location = 1 WHERE id = ?", centre_branch);
  // Sandbox folios for each counter. No drawer is open: the first sale of the day opens it.
  add_folio_range(db, company, main_branch, 39, 1001, 5000);
  add_folio_range(db, company, centre_branch, 39, 5001, 9000);
  add_folio_range(db, company, main_branch, 33, 101, 600);
  add_folio_range(db, company, centre_branch, 33, 601, 1100);
  // Credit notes draw from their own range.
  add_folio_range(db, company, main_branch, 61, 1, 400);
  add_folio_range(db, company, centre_branch, 61, 401, 800);

  shop.owner_email = "duena@tienda-demo.cl";
  shop.cashier_email = "caja@tienda-demo.cl";
  shop.admin_email = "soporte@quelmora.cl";
  const std::int64_t owner =
      insert_user(db, company, shop.owner_email, "Daniela Ortiz", "owner", main_branch, false, created);
  const std::int64_t cashier =
      insert_user(db, company, shop.cashier_email, "Matías Fuentes", "cashier", main_branch, false, created);
  shop.approval_email = "socia@tienda-demo.cl";
  shop.approval_recovery_email = "rocio.vera@correo.cl";
  const std::int64_t partner =
      insert_user(db, company, shop.approval_email, "Rocío Vera", "owner", main_branch, false, created);
  // This user must approve sign-ins from mobile and has a verified recovery e-mail.
  db.run(
      "UPDATE users SET require_mobile_login_approval = 1, recovery_email = ?, recovery_email_verified_at = ? "
      "WHERE id = ?",
      shop.approval_recovery_email, created, partner);

  // The maker's support staff belong to the maker, not to a shop; they enter shops through
  // support sessions.
  db.run("INSERT INTO companies (name, display_name, rut, onboarding_completed_at, created_at) VALUES (?, ?, ?, ?, ?)",
         "Quelmora SpA", "Quelmora", format_rut(77123450), created, created);
  const std::int64_t maker = db.last_insert_id();
  const std::int64_t maker_office = insert_branch(db, maker, "Oficina", true, created);
  insert_user(db, maker, shop.admin_email, "Soporte Quelmora", "owner", maker_office, true, created);

  // Catalogue.
  std::vector<SeededProduct> products;
  int archived = 0;
  int barcode_number = 0;
  // Both statements are prepared once and reset before each rebind.
  Stmt insert_product = db.prepare(
      "INSERT INTO products (company_id, name, sku, barcode, brand, category_id, price, cost, sale_mode, sale_unit, "
      "track_stock, variant_group_id, variant_label, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  Stmt insert_stock = db.prepare(
      "INSERT INTO product_stock (product_id, branch_id, quantity, reserved_quantity) VALUES (?, ?, ?, ?)");

  for (const auto& category : demo::categories()) {
    db.run("INSERT INTO categories (company_id, name, created_at) VALUES (?, ?, ?)", company, category.name, created);
    const std::int64_t category_id = db.last_insert_id();
    int sku_number = 0;

    auto add = [&](const std::string& name, std::int64_t price, bool bulk, std::optional<std::int64_t> group,
                   std::optional<std::string> label, std::optional<std::string> brand) {
      // The barcode number runs across all categories and the archived items, so every barcode is
      // distinct. The SKU number restarts in each category, so the third product gets prefix-003.
      ++barcode_number;
      ++sku_number;
      const std::string sku = fmt::format("{}-{:03}", category.sku_prefix, sku_number);
      const std::string barcode = make_ean13(fmt::format("{}{:05}", kBarcodeStem, barcode_number));
      // Cost is 55–75% of the price. For example, 1390 at 60 gives 834.
      const std::int64_t cost = round_half_away(price * rng.between(55, 75), 100);
      insert_product.reset();
      insert_product
          .bind_all(company, name, sku, barcode, brand, category_id, price, cost, bulk ? "bulk" : "unit",
                    bulk ? std::optional<std::string>("kg") : std::nullopt, category.tracks_stock, group, label,
                    created, created)
          .run();
      const std::int64_t id = db.last_insert_id();
      products.push_back({id, name, price, bulk});
      // Categories that do not track stock get no stock rows at all.
      if (!category.tracks_stock) return;
      for (std::size_t b = 0; b < branches.size(); ++b) {
        std::int64_t quantity;
        if (bulk) {
          // Thousandths of a kilo, in 50 g steps.
          quantity = 50 * (b == 2 ? rng.between(0, 1000) : rng.between(0, 400));
        } else if (b == 2) {
          quantity = rng.between(20, 200);
        } else {
          // Each counter item has an 8% chance of being out of stock. Otherwise the main counter
          // holds 1–60 and the centre 1–40.
          quantity = rng.chance(8) ? 0 : rng.between(1, b == 0 ? 60 : 40);
        }
        // Reservations happen only at the main counter and only above 3 units, so at most 3 are
        // reserved and fewer than held.
        const std::int64_t reserved = (!bulk && b == 0 && quantity > 3 && rng.chance(5)) ? rng.between(1, 3) : 0;
        insert_stock.reset();
        insert_stock.bind_all(id, branches[b], quantity, reserved).run();
      }
    };

    for (const auto& item : demo::items()) {
      if (item.category != category.name) continue;
      // A bulk item is added once, at the plain reference brand factor. Other items get one
      // product per brand, and an empty brand gives the plain name with no brand.
      if (item.bulk) {
        add(std::string(item.name), shelf_price(item.reference_price, 0, rng), true, std::nullopt, std::nullopt,
            std::nullopt);
        continue;
      }
      for (std::size_t b = 0; b < category.brands.size(); ++b) {
        const std::string name = category.brands[b].empty()
                                     ? std::string(item.name)
                                     : fmt::format("{} {}", item.name, category.brands[b]);
        const std::optional<std::string> brand =
            category.brands[b].empty() ? std::nullopt : std::optional<std::string>(category.brands[b]);
        add(name, shelf_price(item.reference_price, b, rng), false, std::nullopt, std::nullopt, brand);
      }
    }
    for (const auto& group : demo::variant_groups()) {
      if (group.category != category.name) continue;
      db.run("INSERT INTO variant_groups (company_id, name, attribute_name, created_at) VALUES (?, ?, ?, ?)", company,
             group.name, group.attribute, created);
      const std::int64_t group_id = db.last_insert_id();
      // Every value in a variant group shares the group's single price.
      const std::int64_t price = shelf_price(group.reference_price, 0, rng);
      for (const auto& value : group.values) {
        add(fmt::format("{} ({})", group.name, value), price, false, group_id, std::string(value), std::nullopt);
      }
    }
  }
  // A few products taken off the shelves: deactivated, without stock, their labels still around.
  for (const auto& item : demo::archived_items()) {
    // The category is found by name among the ones inserted above.
    const auto category_id =
        db.scalar("SELECT id FROM categories WHERE company_id = ? AND name = ?", company, item.category);
    ++barcode_number;
    db.run(
        "INSERT INTO products (company_id, name, sku, barcode, category_id, price, cost, is_active, created_at, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
        company, item.name, fmt::format("ARC-{:03}", barcode_number),
        make_ean13(fmt::format("{}{:05}", kBarcodeStem, barcode_number)), category_id, item.reference_price,
        item.reference_price * 6 / 10, created, created);
    const std::int64_t id = db.last_insert_id();
    for (const auto branch : branches) {
      insert_stock.reset();
      insert_stock.bind_all(id, branch, 0, 0).run();
    }
    // Archived products stay out of `products`, so the sale history never uses them.
    ++archived;
  }
  shop.products = static_cast<int>(products.size()) + archived;
  // The shelves' first count, so that every branch's stock is the sum of its movements from day one.
  record_opening_balances(db, company);

  // Customers.
  const auto firsts = demo::first_names();
  const auto lasts = demo::last_names();
  std::vector<std::int64_t> customers;
  std::set<std::uint32_t> used_bodies;
  std::set<std::string> used_emails;
  for (int i = 0; i < 30; ++i) {
    // Indexes are drawn over the whole list, both ends included.
    const auto first = firsts[static_cast<std::size_t>(rng.between(0, static_cast<std::int64_t>(firsts.size()) - 1))];
    const auto last = lasts[static_cast<std::size_t>(rng.between(0, static_cast<std::int64_t>(lasts.size()) - 1))];
    std::uint32_t body;
    do {
      body = static_cast<std::uint32_t>(rng.between(6'000'000, 24'999'999));
    } while (!used_bodies.insert(body).second);
    std::string email = fmt::format("{}.{}@correo.cl", ascii_lower(first), ascii_lower(last));
    // A repeated name pair gets a number. The second match gets suffix 2, the third 3.
    for (int n = 2; !used_emails.insert(email).second; ++n) {
      email = fmt::format("{}.{}{}@correo.cl", ascii_lower(first), ascii_lower(last), n);
    }
    // Separate statements: the order in which function arguments are evaluated is unspecified.
    const std::int64_t phone_head = rng.between(2000, 9999);
    const std::int64_t phone_tail = rng.between(0, 9999);
    const std::string phone = fmt::format("+56 9 {:04} {:04}", phone_head, phone_tail);
    db.run("INSERT INTO customers (company_id, rut, name, email, phone, created_at) VALUES (?, ?, ?, ?, ?, ?)", company,
           format_rut(body), fmt::format("{} {}", first, last), email, phone, created);
    customers.push_back(db.last_insert_id());
  }
  // Regulars with points from earlier visits, enough for one or two rewards.
  db.run("UPDATE customers SET points_balance = 1200 WHERE id = ?", customers[0]);
  db.run("UPDATE customers SET points_balance = 650 WHERE id = ?", customers[1]);
  shop.customers = static_cast<int>(customers.size());

  // A little history: paid sales at the two counters over the past two weeks, during opening
  // hours (10:30 to 20:30 in Santiago is about 13:30 to 23:30 UTC), numbered in time order.
  constexpr int kSales = 40;
  const auto today = std::chrono::floor<std::chrono::days>(now);
  std::vector<TimePoint> times;
  for (int i = 0; i < kSales; ++i) {
    // With 40 sales, i = 0 gives 13 days ago and i = 39 gives 13 − 507/40 = 1, so the history ends
    // yesterday.
    const int days_ago = 13 - (i * 13) / kSales;  // 13 days ago up to yesterday
    const std::int64_t into_day = rng.between(0, 10 * 3600);
    times.push_back(today - std::chrono::days(days_ago) + std::chrono::minutes(13 * 60 + 30) +
                    std::chrono::seconds(into_day));
  }
  // Sorting orders the times within a day too, so sale_number i+1 follows time order.
  std::sort(times.begin(), times.end());
  Stmt insert_sale = db.prepare(
      "INSERT INTO sales (company_id, branch_id, sale_number, status, channel, customer_id, seller_user_id, total, "
      "created_at, paid_at) VALUES (?, ?, ?, 'paid', 'pos', ?, ?, ?, ?, ?)");
  Stmt insert_item = db.prepare(
      "INSERT INTO sale_items (sale_id, product_id, description, quantity, unit_price, line_total, stock_branch_id) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)");
  Stmt insert_payment =
      db.prepare("INSERT INTO sale_payments (sale_id, method, amount, created_at) VALUES (?, ?, ?, ?)");
  for (int i = 0; i < kSales; ++i) {
    const std::string at = iso_utc(times[static_cast<std::size_t>(i)]);
    const std::int64_t branch = rng.chance(65) ? main_branch : centre_branch;
    // At the main counter the cashier sells 70% of the time. Every other sale is the owner's.
    const std::int64_t seller = branch == main_branch && rng.chance(70) ? cashier : owner;
    const std::optional<std::int64_t> customer =
        rng.chance(30)
            ? std::optional(customers[static_cast<std::size_t>(rng.between(0, static_cast<std::int64_t>(customers.size()) - 1))])
            : std::nullopt;

    struct Line {
      const SeededProduct* product;
      std::int64_t quantity;
      std::int64_t total;
    };
    std::vector<Line> lines;
    const int line_count = static_cast<int>(rng.between(1, 4));
    while (static_cast<int>(lines.size()) < line_count) {
      const auto& p = products[static_cast<std::size_t>(rng.between(0, static_cast<std::int64_t>(products.size()) - 1))];
      // A product already on the sale is redrawn, so the lines name distinct products.
      if (std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return l.product->id == p.id; })) continue;
      // Bulk quantities are 250–1500 thousandths of a kilo. Their line total is price per kilo
      // times thousandths over 1000.
      const std::int64_t quantity = p.bulk ? 50 * rng.between(5, 30) : rng.between(1, 3);
      const std::int64_t total = p.bulk ? round_half_away(p.price * quantity, 1000) : p.price * quantity;
      lines.push_back({&p, quantity, total});
    }
    std::int64_t total = 0;
    for (const auto& l : lines) total += l.total;

    insert_sale.reset();
    insert_sale.bind_all(company, branch, i + 1, customer, seller, total, at, at).run();
    const std::int64_t sale = db.last_insert_id();
    for (const auto& l : lines) {
      insert_item.reset();
      insert_item.bind_all(sale, l.product->id, l.product->name, l.quantity, l.product->price, l.total, branch).run();
    }

    auto pay = [&](std::string_view method, std::int64_t amount) {
      insert_payment.reset();
      insert_payment.bind_all(sale, method, amount, at).run();
    };
    const std::int64_t roll = rng.between(1, 100);
    // Half the total rounded down to hundreds. For example, 3570 gives 1700 cash and 1870 card. A
    // total under 200 gives 0, so that sale is paid in full cash by the next branch instead.
    const std::int64_t cash_half = total / 200 * 100;
    if (roll <= 10 && cash_half > 0) {
      pay("cash", cash_half);
      pay("card", total - cash_half);
    } else if (roll <= 55) {
      pay("cash", total);
    } else if (roll <= 85) {
      pay("card", total);
    } else {
      pay("transfer", total);
    }
  }
  shop.sales = kSales;
  // The history's receipts, issued in order from each counter's folios.
  db.run(
      "UPDATE sales SET subtotal = total, payment_method = (SELECT method FROM sale_payments p WHERE p.sale_id = "
      "sales.id ORDER BY p.id LIMIT 1), dte_type = 39, dte_status = 'emitted', "
      "dte_environment = 'sandbox', dte_emitted_at = paid_at WHERE company_id = ?",
      company);
  // Folios are handed out in sale_number order within each counter. The next_folio of its type 39
  // range is read, then advanced, for each sale. The dereference relies on the ranges added above.
  for (const auto branch : {main_branch, centre_branch}) {
    Stmt history = db.prepare("SELECT id FROM sales WHERE branch_id = ? ORDER BY sale_number");
    history.bind_all(branch);
    std::vector<std::int64_t> ids;
    while (history.step()) ids.push_back(history.int_at(0));
    history.reset();
    for (const auto id : ids) {
      const auto folio = *db.scalar("SELECT next_folio FROM dte_folio_ranges WHERE branch_id = ? AND dte_type = 39", branch);
      db.run("UPDATE dte_folio_ranges SET next_folio = next_folio + 1 WHERE branch_id = ? AND dte_type = 39", branch);
      db.run("UPDATE sales SET dte_folio = ? WHERE id = ?", folio, id);
    }
  }

  tx.commit();
  return shop;
}

}  // namespace quelmora::service
