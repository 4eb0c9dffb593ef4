// A database written before the schema steps moved into the families' folders opens unchanged:
// the same tables, indexes and rows, and nothing applied twice.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "http/service.hpp"
#include "store/migrations.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

using SchemaEntry = std::tuple<std::string, std::string, std::string>;  // type, name, sql

std::vector<SchemaEntry> schema_of(Db& db) {
  Stmt s = db.prepare(
      "SELECT type, name, COALESCE(sql, '') FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name");
  std::vector<SchemaEntry> entries;
  while (s.step()) entries.emplace_back(s.text_at(0), s.text_at(1), s.text_at(2));
  return entries;
}

std::map<std::string, std::int64_t> rows_per_table(Db& db) {
  std::vector<std::string> tables;
  Stmt s = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
  while (s.step()) tables.push_back(s.text_at(0));
  std::map<std::string, std::int64_t> counts;
  for (const std::string& table : tables) {
    counts[table] = db.scalar("SELECT COUNT(*) FROM \"" + table + "\"").value_or(-1);
  }
  return counts;
}

std::string read_text(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PreviousLayout, DatabaseOpensWithEveryTableAndRow) {
  TempDir dir;
  const std::string path = (dir.path() / "previous.db").string();
  {
    auto db = Db::open(path);
    const std::string dump = read_text(QUELMORA_PREVIOUS_LAYOUT_DB);
    ASSERT_FALSE(dump.empty()) << QUELMORA_PREVIOUS_LAYOUT_DB;
    db->exec(dump);
  }
  std::vector<SchemaEntry> before_schema;
  std::map<std::string, std::int64_t> before_rows;
  {
    auto db = Db::open(path);
    before_schema = schema_of(*db);
    before_rows = rows_per_table(*db);
  }
  ASSERT_EQ(before_rows.at("sales"), 1);
  ASSERT_EQ(before_rows.at("schema_migrations"), 7);

  Config config;
  config.db_path = path;
  config.seed = SeedMode::Demo;  // a database with a shop in it is never seeded again
  const Startup startup = prepare_database(config);
  EXPECT_FALSE(startup.demo.has_value());

  auto db = Db::open(path);
  const int applied_here = static_cast<int>(all_migrations().size()) - 7;
  EXPECT_EQ(startup.migrations_applied, applied_here);
  if (applied_here == 0) {
    EXPECT_EQ(schema_of(*db), before_schema);
  }
  const auto after_rows = rows_per_table(*db);
  for (const auto& [table, count] : before_rows) {
    if (table == "schema_migrations" || table == "stock_movements") continue;
    EXPECT_EQ(after_rows.at(table), count) << table;
  }
  // Stock kept before every change had its movement gets one opening movement each, and nothing
  // else is added: from then on every branch's stock is the sum of its movements.
  const auto openings = db->scalar("SELECT COUNT(*) FROM stock_movements WHERE reason = 'opening'").value_or(0);
  EXPECT_EQ(after_rows.at("stock_movements"), before_rows.at("stock_movements") + openings);
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM product_stock ps WHERE ps.quantity != COALESCE((SELECT "
                       "SUM(m.quantity_change) FROM stock_movements m WHERE m.product_id = ps.product_id AND "
                       "m.branch_id = ps.branch_id), 0)"),
            0);
  EXPECT_EQ(db->scalar("SELECT total FROM sales WHERE id = 1"), 16980);
  EXPECT_EQ(db->scalar("SELECT quantity FROM product_stock WHERE product_id = 1 AND branch_id = 2"), 30);
}

// The same schema whether a database grew step by step under the old layout or is new today.
TEST(PreviousLayout, FreshDatabaseHasTheSameSchemaAsAnUpgradedOne) {
  TempDir dir;
  const std::string old_path = (dir.path() / "previous.db").string();
  {
    auto db = Db::open(old_path);
    db->exec(read_text(QUELMORA_PREVIOUS_LAYOUT_DB));
  }
  Config upgraded;
  upgraded.db_path = old_path;
  upgraded.seed = SeedMode::None;
  prepare_database(upgraded);

  Config fresh;
  fresh.db_path = (dir.path() / "fresh.db").string();
  fresh.seed = SeedMode::None;
  prepare_database(fresh);

  auto a = Db::open(old_path);
  auto b = Db::open(fresh.db_path);
  EXPECT_EQ(schema_of(*a), schema_of(*b));
  Stmt check = a->prepare("PRAGMA integrity_check");
  ASSERT_TRUE(check.step());
  EXPECT_EQ(check.text_at(0), "ok");
}

}  // namespace
}  // namespace quelmora::service::testing
