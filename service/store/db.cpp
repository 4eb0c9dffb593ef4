/*
 * Wraps SQLite for the service: Stmt binds parameters and reads columns, Db opens a connection
 * with its settings and keeps compiled statements by their text, Transaction brackets writes, and
 * DbPool lends connections to request threads. A Stmt handed out by Db::prepare gives its compiled
 * statement back to that connection's list when destroyed, so it must be gone before its Db. Each
 * failure SQLite reports becomes a DbError carrying its code and message.
 */
#include "store/db.hpp"

#include <atomic>

#include <fmt/format.h>

#include "common/sql_text.hpp"

namespace quelmora::service {

namespace {
// Uses the connection's latest error message when there is a connection, else the generic text for
// the code; it always throws.
[[noreturn]] void fail(sqlite3* db, int rc, std::string_view context) {
  throw DbError(rc, fmt::format("{}: {}", context, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}
}  // namespace

// Uncached: home_ stays null, so the destructor finalizes the statement.
Stmt::Stmt(sqlite3* db, std::string_view sql) : db_(db) {
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) fail(db, rc, fmt::format("prepare \"{}\"", sql));
}

// The source is left with a null statement, so its destructor does nothing and only this Stmt
// returns or frees it.
Stmt::Stmt(Stmt&& other) noexcept : db_(other.db_), stmt_(other.stmt_), home_(other.home_) { other.stmt_ = nullptr; }

Stmt::~Stmt() {
  if (!stmt_) return;
  if (home_) {
    // Resetting also ends the read a half-stepped statement holds open.
    sqlite3_reset(stmt_);
    // Cleared so the next user of the same text starts with no parameters left over.
    sqlite3_clear_bindings(stmt_);
    home_->push_back(stmt_);
  } else {
    sqlite3_finalize(stmt_);
  }
}

// Indexes start at 1, as in SQLite; bind_all numbers its arguments from 1 in order.
Stmt& Stmt::bind(int index, std::int64_t value) {
  if (int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK) fail(db_, rc, "bind");
  return *this;
}

Stmt& Stmt::bind(int index, double value) {
  if (int rc = sqlite3_bind_double(stmt_, index, value); rc != SQLITE_OK) fail(db_, rc, "bind");
  return *this;
}

Stmt& Stmt::bind(int index, std::string_view value) {
  // SQLite reads a null pointer as NULL; an empty view (which may have one) is an empty text.
  const char* data = value.data() != nullptr ? value.data() : "";
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end right after binding.
  const int rc = sqlite3_bind_text64(stmt_, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) fail(db_, rc, "bind");
  return *this;
}

Stmt& Stmt::bind_blob(int index, std::string_view bytes) {
  const int rc = sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) fail(db_, rc, "bind");
  return *this;
}

Stmt& Stmt::bind(int index, std::nullptr_t) {
  if (int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK) fail(db_, rc, "bind");
  return *this;
}

// Any other result, such as busy past the timeout or a broken constraint, throws through fail.
bool Stmt::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, rc, "step");
}

void Stmt::run() {
  while (step()) {
  }
}

// Lets the same Stmt run again with fresh bindings.
void Stmt::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::int64_t Stmt::int_at(int column) const { return sqlite3_column_int64(stmt_, column); }
double Stmt::real_at(int column) const { return sqlite3_column_double(stmt_, column); }

// NULL reads as an empty string; opt_text_at or null_at tell the two apart. The length comes from
// sqlite3_column_bytes, so text with zero bytes inside is kept whole.
std::string Stmt::text_at(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  if (!text) return {};
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string Stmt::blob_at(int column) const {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
  if (!bytes) return {};
  return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

bool Stmt::null_at(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::optional<std::int64_t> Stmt::opt_int_at(int column) const {
  if (null_at(column)) return std::nullopt;
  return int_at(column);
}

std::optional<std::string> Stmt::opt_text_at(int column) const {
  if (null_at(column)) return std::nullopt;
  return text_at(column);
}

std::unique_ptr<Db> Db::open(const std::string& path) {
  sqlite3* raw = nullptr;
  // NOMUTEX leaves the connection unguarded by SQLite, so only one thread may use it at a time.
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  // A handle can come back even when opening fails; it is closed here after its message is read.
  if (rc != SQLITE_OK) {
    std::string message = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    sqlite3_close(raw);
    throw DbError(rc, fmt::format("open {}: {}", path, message));
  }
  std::unique_ptr<Db> db(new Db(raw, write_queue_for(path)));
  // Extended codes make DbError::code finer than the primary result.
  sqlite3_extended_result_codes(raw, 1);
  // Waits up to 5000 ms on a lock held by another connection before reporting busy.
  sqlite3_busy_timeout(raw, 5000);
  {
    Stmt mode = db->prepare("PRAGMA journal_mode=WAL");
    if (!mode.step() || mode.text_at(0) != "wal") {
      throw DbError(SQLITE_ERROR, fmt::format("open {}: the database cannot use WAL journaling", path));
    }
  }
  db->exec("PRAGMA foreign_keys=ON");
  // A large catalogue runs to tens of megabytes. Mapped, its pages are read from the system's
  // cache, shared by every connection, rather than through a small private cache that a single
  // list page would overflow, paying a read call per page.
  db->exec("PRAGMA mmap_size=268435456");
  // A negative size is in KiB: -16384 asks for 16 MiB of page cache, beside the 256 MiB map above.
  db->exec("PRAGMA cache_size=-16384");
  register_sql_text_rules(raw);
  return db;
}

Db::~Db() {
  for (auto& [text, kept] : statements_) {
    for (sqlite3_stmt* stmt : kept) sqlite3_finalize(stmt);
  }
  // Kept statements are finalized first; close_v2 waits for any uncached ones still alive before
  // it really closes.
  sqlite3_close_v2(db_);
}

Stmt Db::prepare(std::string_view sql) {
  // Texts put together at run time (a list of n placeholders) could fill the cache without end.
  constexpr std::size_t kMostTexts = 1024;
  auto found = statements_.find(sql);
  if (found == statements_.end()) {
    // Past the limit a new text gets a one-off statement, finalized when done; texts already kept
    // go on being reused.
    if (statements_.size() >= kMostTexts) return Stmt(db_, sql);
    found = statements_.emplace(std::string(sql), std::vector<sqlite3_stmt*>{}).first;
  }
  auto& kept = found->second;
  // Two Stmts of the same text alive at once each get their own statement, and both come back
  // here, so a list holds as many as were ever in use together.
  if (!kept.empty()) {
    sqlite3_stmt* stmt = kept.back();
    kept.pop_back();
    return Stmt(db_, stmt, &kept);
  }
  sqlite3_stmt* stmt = nullptr;
  const int rc =
      sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) fail(db_, rc, fmt::format("prepare \"{}\"", sql));
  return Stmt(db_, stmt, &kept);
}

void Db::exec(std::string_view sql) {
  const std::string text(sql);
  char* error = nullptr;
  // sqlite3_exec runs every statement in the text in turn, which migrations rely on; it needs the
  // copy's terminating zero.
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    throw DbError(rc, message);
  }
}

std::int64_t Db::last_insert_id() const { return sqlite3_last_insert_rowid(db_); }
int Db::changes() const { return sqlite3_changes(db_); }
bool Db::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

Transaction::Transaction(Db& db) : db_(db) {
  // A nested transaction takes a savepoint instead; the outer one already holds the queue, and the
  // process-wide counter keeps each savepoint name unique.
  if (db_.in_transaction()) {
    static std::atomic<unsigned> counter{0};
    savepoint_ = fmt::format("sp_{}", counter.fetch_add(1));
    db_.exec("SAVEPOINT " + savepoint_);
  } else {
    db_.write_queue().enter();
    queued_ = true;
    try {
      db_.exec("BEGIN IMMEDIATE");
    } catch (...) {
      leave_queue();
      throw;
    }
  }
}

void Transaction::leave_queue() {
  if (!queued_) return;
  queued_ = false;
  db_.write_queue().leave();
}

Transaction::~Transaction() {
  if (done_) return;
  try {
    if (savepoint_.empty()) {
      db_.exec("ROLLBACK");
    } else {
      // ROLLBACK TO undoes the savepoint's work, and RELEASE then removes it, leaving the outer
      // transaction open.
      db_.exec("ROLLBACK TO " + savepoint_);
      db_.exec("RELEASE " + savepoint_);
    }
  } catch (...) {
    // A failed rollback leaves SQLite to undo the transaction when the connection closes;
    // a destructor must not throw.
  }
  leave_queue();
}

void Transaction::commit() {
  // If this throws, done_ stays false and the destructor rolls back and leaves the queue.
  db_.exec(savepoint_.empty() ? std::string("COMMIT") : "RELEASE " + savepoint_);
  done_ = true;
  leave_queue();
}

DbPool::Lease::~Lease() {
  // A moved-from Lease has no connection and gives nothing back.
  if (pool_ && db_) pool_->give_back(std::move(db_));
}

DbPool::Lease DbPool::acquire() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto db = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(db));
    }
  }
  // Opened outside the lock, so a slow open does not hold up other threads; the number of
  // connections has no cap.
  return Lease(*this, Db::open(path_));
}

void DbPool::give_back(std::unique_ptr<Db> db) {
  // A connection left inside a transaction (a handler that threw mid-way) must not leak it
  // into the next request.
  if (db->in_transaction()) {
    try {
      db->exec("ROLLBACK");
    } catch (...) {
      // A connection that cannot roll back is dropped, closing it, rather than returned to the
      // pool.
      return;
    }
  }
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(db));
}

}  // namespace quelmora::service
