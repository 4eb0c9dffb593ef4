// The SQLite file: its settings, migrations that can run any number of times, and
// transactions that leave nothing half-done.

#include <gtest/gtest.h>

#include "http/service.hpp"
#include "store/migrations.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

// Checks the SQLite layer directly, without HTTP: connection settings, how prepared statements and
// bindings behave, migrations and seeding across repeated starts, and rollback of transactions,
// savepoints and pooled connections. Most tests open a file in a fresh TempDir with Db::open. The
// startup tests instead go through prepare_database with a Config from this helper, which places
// the file in nested folders beneath the temporary directory.
Config config_in(const TempDir& dir, SeedMode seed) {
  Config c;
  c.db_path = (dir.path() / "nested" / "folder" / "quelmora.db").string();
  c.seed = seed;
  return c;
}

TEST(Database, OpensInWalModeWithForeignKeysAndBusyTimeout) {
  TempDir dir;
  auto db = Db::open((dir.path() / "q.db").string());
  Stmt mode = db->prepare("PRAGMA journal_mode");
  ASSERT_TRUE(mode.step());
  EXPECT_EQ(mode.text_at(0), "wal");
  EXPECT_EQ(db->scalar("PRAGMA foreign_keys"), 1);
  // value_or(0) turns a missing value into a failed check rather than an exception.
  EXPECT_GE(db->scalar("PRAGMA busy_timeout").value_or(0), 1000);
}

TEST(Database, EmptyTextIsBoundAsEmptyAndBytesAsBytes) {
  TempDir dir;
  auto db = Db::open((dir.path() / "q.db").string());
  db->exec("CREATE TABLE t (v)");
  // A default string_view has no data pointer at all. It must still be stored as '', not as NULL,
  // which the = '' filter would not match.
  db->run("INSERT INTO t VALUES (?)", std::string_view());  // a view with no data at all
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM t WHERE v = ''"), 1);
  // The length is given explicitly, so all four bytes are kept even where the literal holds zero
  // bytes.
  const std::string bytes("\x89\0\xFF\0", 4);
  Stmt insert = db->prepare("INSERT INTO t VALUES (?)");
  insert.bind_blob(1, bytes).run();
  Stmt read = db->prepare("SELECT v, typeof(v) FROM t WHERE typeof(v) = 'blob'");
  ASSERT_TRUE(read.step());
  EXPECT_EQ(read.blob_at(0), bytes);
}

// Statements are kept by their connection and handed out again: a reused one starts unbound and
// from its first row, holds no read open from its last use, and is usable after a failed step.
TEST(Database, KeptStatementsComeBackFreshEvenAfterAHalfReadOrAFailure) {
  TempDir dir;
  const auto path = (dir.path() / "q.db").string();
  auto db = Db::open(path);
  db->exec("CREATE TABLE t (v INTEGER UNIQUE)");
  db->run("INSERT INTO t VALUES (1), (2), (3)");
  const char* const kRows = "SELECT v FROM t WHERE v >= ? ORDER BY v";
  {
    // Stops after one row, leaving the statement mid-read and bound to 2 when it goes back to the
    // connection.
    Stmt half = db->prepare(kRows);
    half.bind(1, 2);
    ASSERT_TRUE(half.step());
    EXPECT_EQ(half.int_at(0), 2);
  }
  // A second connection writes a row that a read snapshot left open by the half read would not
  // see.
  auto other = Db::open(path);
  other->run("INSERT INTO t VALUES (4)");

  Stmt unbound = db->prepare(kRows);
  // If the binding of 2 had been kept, rows would come back. Unbound, the parameter is NULL, and v
  // >= NULL matches nothing.
  EXPECT_FALSE(unbound.step()) << "the old binding came back with the statement";
  Stmt all = db->prepare(kRows);  // the same text while the first is still out
  all.bind(1, 1);
  std::vector<std::int64_t> seen;
  while (all.step()) seen.push_back(all.int_at(0));
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3, 4})) << "a snapshot from the half read was still open";

  const char* const kInsert = "INSERT INTO t VALUES (?)";
  // 1 is already present, so the UNIQUE column rejects it. The next run of the same text must
  // still work and add 5.
  EXPECT_THROW(db->run(kInsert, 1), DbError);
  db->run(kInsert, 5);
  // Rows 1 to 5.
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM t"), 5);
}

TEST(Database, MigrationsAreNumberedFromOneWithoutGaps) {
  int expected = 1;
  // The expected version goes up by one for each migration, so a missing or repeated number fails
  // at that entry.
  for (const auto& m : all_migrations()) {
    EXPECT_EQ(m.version, expected++) << m.name;
    EXPECT_FALSE(m.name.empty());
  }
}

TEST(Database, RunningMigrationsTwiceIsHarmless) {
  TempDir dir;
  const Config config = config_in(dir, SeedMode::Demo);
  const Startup first = prepare_database(config);
  EXPECT_EQ(first.migrations_applied, static_cast<int>(all_migrations().size()));
  ASSERT_TRUE(first.demo.has_value());

  auto db = Db::open(config.db_path);
  const int version = schema_version(*db);
  const auto products = db->scalar("SELECT COUNT(*) FROM products");
  const auto sales = db->scalar("SELECT SUM(total) FROM sales");
  // A change made after the first start, used to show that the second start neither reseeds nor
  // resets the data.
  db->run("UPDATE products SET price = 4990 WHERE sku = 'ABA-001'");

  // A second start, as after a restart: nothing applied again, nothing seeded again.
  const Startup second = prepare_database(config);
  EXPECT_EQ(second.migrations_applied, 0);
  EXPECT_FALSE(second.demo.has_value());
  // Running the migrations directly on the already current file also applies none.
  EXPECT_EQ(apply_migrations(*db), 0);
  EXPECT_EQ(schema_version(*db), version);
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM schema_migrations"), static_cast<std::int64_t>(all_migrations().size()));
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM products"), products);
  EXPECT_EQ(db->scalar("SELECT SUM(total) FROM sales"), sales);
  EXPECT_EQ(db->scalar("SELECT price FROM products WHERE sku = 'ABA-001'"), 4990);
  // The count of companies seeded at the first start is still two.
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM companies"), 2);
}

TEST(Database, SeedNoneLeavesTheDatabaseEmpty) {
  TempDir dir;
  const Startup startup = prepare_database(config_in(dir, SeedMode::None));
  EXPECT_FALSE(startup.demo.has_value());
  auto db = Db::open(config_in(dir, SeedMode::None).db_path);
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM companies"), 0);
  // The schema still reaches the last migration even though no data is seeded.
  EXPECT_EQ(schema_version(*db), all_migrations().back().version);
}

TEST(Database, DatabaseFromANewerServiceIsRefused) {
  TempDir dir;
  auto db = Db::open((dir.path() / "q.db").string());
  apply_migrations(*db);
  // Records an applied version that the service's own migration list does not contain.
  db->run("INSERT INTO schema_migrations (version, name, applied_at) VALUES (9999, 'future', '2030-01-01T00:00:00Z')");
  // Migrating a file that has that unknown version recorded throws DbError.
  EXPECT_THROW(apply_migrations(*db), DbError);
}

TEST(Database, ForeignKeysAreEnforced) {
  TempDir dir;
  auto db = Db::open((dir.path() / "q.db").string());
  apply_migrations(*db);
  // No company with this id exists, and because foreign_keys is on, the insert throws.
  EXPECT_THROW(db->run("INSERT INTO branches (company_id, name, created_at) VALUES (12345, 'x', 'now')"), DbError);
}

TEST(Database, TransactionRollsBackUnlessCommittedAndSavepointsNest) {
  TempDir dir;
  auto db = Db::open((dir.path() / "q.db").string());
  db->exec("CREATE TABLE t (n INTEGER)");
  {
    // Leaving the scope without commit rolls the insert back.
    Transaction tx(*db);
    db->run("INSERT INTO t VALUES (1)");
  }
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM t"), 0);
  {
    Transaction outer(*db);
    db->run("INSERT INTO t VALUES (1)");
    {
      // Opened while outer is active, the inner Transaction acts as a savepoint: its rollback
      // removes only row 2.
      Transaction inner(*db);
      db->run("INSERT INTO t VALUES (2)");
    }  // inner undone, outer goes on
    outer.commit();
  }
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM t"), 1);
  // After the outer commit, no transaction is left open on the connection.
  EXPECT_FALSE(db->in_transaction());
}

TEST(Database, ConnectionReturnedMidTransactionIsRolledBack) {
  TempDir dir;
  const std::string path = (dir.path() / "q.db").string();
  DbPool pool(path);
  auto other = Db::open(path);
  // The table is created on a separate connection before the pool hands out any lease.
  other->exec("CREATE TABLE t (n INTEGER)");
  {
    auto lease = pool.acquire();
    // Takes the write lock and leaves it open as the lease goes back to the pool.
    lease->exec("BEGIN IMMEDIATE");
    lease->run("INSERT INTO t VALUES (1)");
  }  // a handler that died half-way
  auto again = pool.acquire();
  EXPECT_FALSE(again->in_transaction());
  // This write would fail if the pooled connection still held the lock.
  other->run("INSERT INTO t VALUES (2)");  // the write lock was released
  // Only row 2 is present: the leased insert was rolled back, not committed.
  EXPECT_EQ(other->scalar("SELECT COUNT(*) FROM t"), 1);
}

}  // namespace
}  // namespace quelmora::service::testing
