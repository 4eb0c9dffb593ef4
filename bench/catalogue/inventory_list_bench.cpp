// The inventory list on a catalogue of 100,000 products: the service's time per request (the real
// service in this process, over loopback HTTP with keep-alive, signed in as the demo owner) beside
// a plain SELECT of the same page's rows on the same database file (the floor).

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "http/service.hpp"
#include "store/db.hpp"

using namespace quelmora::service;
using Clock = std::chrono::steady_clock;

namespace {

// The number of products fill_catalogue writes for company 1. The count printed after the fill
// checks it against the database.
constexpr int kProducts = 100'000;
// These untimed calls run before the kRuns timed ones, and their times are thrown away.
constexpr int kWarmUp = 5;
constexpr int kRuns = 100;

// The median and 99th-percentile milliseconds of the timed runs from one measure call.
struct Figures {
  double median_ms, p99_ms;
};

// Times each call with the steady clock, sorts the times, and picks by index. With 100 runs the
// median is index 50 and the p99 is index 99, which is the slowest run.
Figures measure(const std::function<void()>& once) {
  for (int i = 0; i < kWarmUp; ++i) once();
  std::vector<double> ms;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = Clock::now();
    once();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[static_cast<std::size_t>(ms.size() * 0.99)]};
}

// Names made of a few words, so that the name order and the search have real text to work on.
void fill_catalogue(Db& db) {
  // Each name is "word trait number". The moduli used below (24 and 16) must match the lengths of
  // these two arrays.
  static const char* kWords[] = {"Anillo", "Cadena", "Pulsera", "Aros", "Polera", "Pantalón", "Zapatilla", "Cuaderno",
                                 "Lápiz", "Arroz", "Café", "Té", "Tornillo", "Cable", "Cargador", "Perfume",
                                 "Jabón", "Alimento", "Cuenco", "Vela", "Ñandú", "Azúcar", "Leche", "Queso"};
  static const char* kTraits[] = {"plata", "oro", "acero", "algodón", "negro", "azul", "rojo", "grande", "chico",
                                  "premium", "clásico", "eco", "1 kg", "500 g", "USB-C", "floral"};
  Transaction tx(db);
  std::vector<std::int64_t> categories;
  // Makes forty categories named "Banco 00" to "Banco 39". The second case filters on "Banco 07".
  for (int c = 0; c < 40; ++c) {
    db.run("INSERT INTO categories (company_id, name, created_at) VALUES (1, ?, '2025-01-01T00:00:00Z')",
           fmt::format("Banco {:02}", c));
    categories.push_back(db.last_insert_id());
  }
  std::vector<std::int64_t> branches;
  {
    // Reads the branches that the demo seed gave company 1. Each product gets one stock row per
    // branch, so the stock table holds 100,000 times the branch count.
    Stmt s = db.prepare("SELECT id FROM branches WHERE company_id = 1 ORDER BY id");
    while (s.step()) branches.push_back(s.int_at(0));
  }
  // A linear congruential step with a fixed seed, so every run writes the same catalogue. The
  // shift keeps the top 31 bits.
  std::uint64_t state = 42;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
  };
  // Prepared once, outside the loop. Each row resets and rebinds the statement, and every insert
  // runs inside the single transaction opened above.
  Stmt product = db.prepare(
      "INSERT INTO products (company_id, name, sku, barcode, brand, category_id, price, cost, sale_mode, track_stock, "
      "created_at, updated_at) VALUES (1, ?, ?, ?, ?, ?, ?, ?, 'unit', 1, ?, ?)");
  Stmt link = db.prepare("INSERT INTO product_categories (product_id, category_id, is_primary) VALUES (?, ?, 1)");
  Stmt stock = db.prepare("INSERT INTO product_stock (product_id, branch_id, quantity) VALUES (?, ?, ?)");
  for (int i = 0; i < kProducts; ++i) {
    const std::string name = fmt::format("{} {} {}", kWords[next() % 24], kTraits[next() % 16], next() % 500);
    const std::int64_t category = categories[next() % categories.size()];
    // created_at depends only on i: the month cycles every 12 rows, the day every 28, the hour
    // every 24 and the minute every 60. That gives only 840 distinct stamps, about 119 products
    // each, which is why the recent-first order breaks ties on id.
    const std::string created = fmt::format("2025-{:02}-{:02}T{:02}:{:02}:00Z", 1 + i % 12, 1 + i % 28, i % 24, i % 60);
    product.reset();
    // Price is 990 plus a multiple of 1000, up to 199,990, and cost runs from 500 to 50,499. For i
    // = 7, the SKU is BN-000007 and the barcode is 7800000000007, which is 13 characters.
    product
        .bind_all(name, fmt::format("BN-{:06}", i), fmt::format("78{:011}", i), fmt::format("Marca {}", next() % 300),
                  category, static_cast<std::int64_t>(990 + (next() % 200) * 1000),
                  static_cast<std::int64_t>(500 + next() % 50000), created, created)
        .run();
    // Read right after the product insert, before the link and stock inserts replace the last
    // insert id.
    const std::int64_t id = db.last_insert_id();
    link.reset();
    link.bind_all(id, category).run();
    for (const auto branch : branches) {
      stock.reset();
      // About a quarter of the rows (next() % 4 == 0) get 0. The rest get 0 to 39.
      stock.bind_all(id, branch, static_cast<std::int64_t>(next() % 4 == 0 ? 0 : next() % 40)).run();
    }
  }
  tx.commit();
}

}  // namespace

int main() {
  // Line-buffered, so each result line is written out as soon as it is printed, even when the
  // output is piped.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // With BENCH_DB_DIR the catalogue stays there for the screen's part of the benchmark.
  const char* kept_dir = std::getenv("BENCH_DB_DIR");
  // Without BENCH_DB_DIR, a temporary folder named by process id is used and removed at the end.
  // With it, the folder and bench.db are kept.
  const auto dir = kept_dir != nullptr
                       ? std::filesystem::path(kept_dir)
                       : std::filesystem::temp_directory_path() / fmt::format("quelmora-inventory-bench-{}", ::getpid());
  std::filesystem::create_directories(dir);
  Config config;
  config.host = "127.0.0.1";
  // Port 0 leaves the choice of port to the service. The client reads the port actually in use
  // from service.port().
  config.port = 0;
  config.db_path = (dir / "bench.db").string();
  config.ui_dir = (dir / "ui").string();
  // The demo seed supplies company 1, its branches and the owner account that the login below
  // uses.
  config.seed = SeedMode::Demo;
  int status = 0;
  {
    // This block makes sure the service and the database handle are destroyed before the folder is
    // removed.
    Service service(config);
    // A second connection to the same file. It writes the catalogue and runs the floor queries.
    auto db = Db::open(config.db_path);
    const auto fill_start = Clock::now();
    fill_catalogue(*db);
    const auto products = db->scalar("SELECT COUNT(*) FROM products WHERE company_id = 1").value_or(0);
    std::printf("catalogue: %lld products of the demo shop (%.1f s to write)\n", static_cast<long long>(products),
                std::chrono::duration<double>(Clock::now() - fill_start).count());
    // The service starts only after the fill, so every request sees the full catalogue.
    service.start_in_background();

    httplib::Client client("127.0.0.1", service.port());
    // All requests reuse one connection, so connection setup is not part of each timed request.
    client.set_keep_alive(true);
    client.set_read_timeout(120, 0);
    const auto login = client.Post("/api/auth/login", R"({"email":"duena@tienda-demo.cl","password":"Demo2026!"})",
                                   "application/json");
    // If sign-in fails, the benchmark stops with exit code 1.
    if (!login || login->status != 200) {
      std::fprintf(stderr, "could not sign in to the demo shop\n");
      return 1;
    }
    // The bearer token from the login answer's access_token is sent with every list request.
    const httplib::Headers auth{
        {"Authorization", "Bearer " + nlohmann::json::parse(login->body)["access_token"].get<std::string>()}};

    struct Case {
      std::string label, path, page_sql;
    };
    // The floor reads plainly what the page shows of each row: the product's fields, its category
    // and supplier names, and its stock at each branch, for the page's products in the page's order.
    const auto floor_sql = [](const std::string& page_sql) {
      // Wraps the case's id-only page query. The left join on product_stock yields one row per
      // product and branch, in the style of what the page shows.
      return "SELECT p.id, p.sku, p.barcode, p.name, p.description, c.name, p.brand, p.cost, p.price, p.image_url, "
             "p.attributes, p.supplier_id, sup.name, p.measurement_value, p.measurement_unit, p.size, p.is_featured, "
             "p.sale_mode, p.sale_unit, p.track_stock, p.made_to_order, p.max_per_order, p.is_addon, "
             "p.storefront_visible, p.public_name, p.public_description, p.public_image_url, p.public_show_price, "
             "p.public_gallery_urls, p.is_active, p.created_at, p.external_product_id, p.external_url, "
             "p.external_hidden, p.image_added_by_cashier, p.variant_group_id, p.variant_label, ps.branch_id, "
             "ps.quantity FROM (" +
             page_sql +
             ") page CROSS JOIN products p ON p.id = page.id LEFT JOIN categories c ON c.id = p.category_id "
             "LEFT JOIN suppliers sup ON sup.id = p.supplier_id LEFT JOIN product_stock ps ON ps.product_id = p.id";
    };
    // Each case pairs a service path with SQL that picks the same ids in the same order. Page 2 is
    // OFFSET 100 because pages hold 100 items.
    const std::vector<Case> cases{
        {"first page (recent)", "/api/products",
         "SELECT p.id FROM products p WHERE p.company_id = 1 AND p.is_active = 1 "
         "ORDER BY p.created_at DESC, p.id DESC LIMIT 100"},
        {"category + with stock, price desc, page 2",
         "/api/products?category=Banco%2007&show=with_stock&sort=priceDesc&page=2",
         "SELECT p.id FROM products p WHERE p.company_id = 1 AND p.is_active = 1 AND p.id IN (SELECT pc.product_id "
         "FROM categories c2 JOIN product_categories pc ON pc.category_id = c2.id WHERE c2.company_id = 1 AND "
         "c2.name = 'Banco 07') AND (p.track_stock = 0 OR p.stock_total > 0) "
         "ORDER BY p.price DESC, p.id DESC LIMIT 100 OFFSET 100"},
        {"search \"plata\", name order", "/api/products?q=plata&sort=name",
         "SELECT p.id FROM products p WHERE p.company_id = 1 AND p.is_active = 1 AND instr(p.search_text, 'plata') > 0 "
         "ORDER BY p.name COLLATE es_natural, p.id LIMIT 100"},
    };

    std::printf("\n%d requests each after %d warm-up, one keep-alive connection; times in ms\n", kRuns, kWarmUp);
    std::printf("%-44s %18s %18s %8s\n", "", "service med / p99", "floor med / p99", "ratio");
    for (const auto& c : cases) {
      std::size_t items = 0;
      // Any non-200 answer ends the whole program with 1. items keeps the length of the answer's
      // items array from the last run.
      const Figures service_figures = measure([&] {
        const auto r = client.Get(c.path.c_str(), auth);
        if (!r || r->status != 200) {
          std::fprintf(stderr, "%s answered %d\n", c.path.c_str(), r ? r->status : 0);
          std::exit(1);
        }
        items = nlohmann::json::parse(r->body)["items"].size();
      });
      std::size_t products = 0;
      const std::string sql = floor_sql(c.page_sql);
      const Figures floor_figures = measure([&] {
        // Prepared inside the timed function, so preparing the statement counts in the floor time.
        Stmt s = db->prepare(sql);
        std::int64_t last = -1;
        products = 0;
        while (s.step()) {
          // All 39 columns are fetched as text, so the floor pays for reading every value.
          for (int col = 0; col < 39; ++col) (void)s.text_at(col);
          // Counts a product each time the id differs from the previous row's. For example, 100
          // products at 3 branches give 300 rows and a count of 100.
          if (s.int_at(0) != last) ++products;
          last = s.int_at(0);
        }
      });
      // Printed only when the two counts differ.
      if (products != items) std::printf("  (the floor read %zu products, the service answered %zu)\n", products, items);
      // The ratio is the service median over the floor median. For example, 6.0 ms against 2.0 ms
      // prints 3.0x.
      std::printf("%-44s %8.2f / %7.2f %8.2f / %7.2f %7.1fx\n", c.label.c_str(), service_figures.median_ms,
                  service_figures.p99_ms, floor_figures.median_ms, floor_figures.p99_ms,
                  service_figures.median_ms / floor_figures.median_ms);
    }
    std::printf("goal: the first two within 3x their floor (median)\n");
    // Stopped explicitly, before the block ends and the service is destroyed.
    service.stop();
  }
  // Only the temporary folder is removed. A folder set by BENCH_DB_DIR stays.
  if (kept_dir == nullptr) std::filesystem::remove_all(dir);
  return status;
}
