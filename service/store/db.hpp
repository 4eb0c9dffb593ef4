#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "store/write_queue.hpp"

namespace quelmora::service {

class DbError : public std::runtime_error {
 public:
  DbError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// One prepared statement. Values are always bound as parameters: SQL text is never built
// from request data.
class Stmt {
 public:
  Stmt(sqlite3* db, std::string_view sql);
  // A statement kept by its connection: it goes back to `home` when done instead of being freed.
  Stmt(sqlite3* db, sqlite3_stmt* stmt, std::vector<sqlite3_stmt*>* home) : db_(db), stmt_(stmt), home_(home) {}
  Stmt(Stmt&& other) noexcept;
  Stmt& operator=(Stmt&&) = delete;
  Stmt(const Stmt&) = delete;
  ~Stmt();

  Stmt& bind(int index, std::int64_t value);
  Stmt& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Stmt& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
  Stmt& bind(int index, double value);
  Stmt& bind(int index, std::string_view value);
  Stmt& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Stmt& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Stmt& bind(int index, std::nullptr_t);
  // Bytes as they are (text binds would be read as UTF-8).
  Stmt& bind_blob(int index, std::string_view bytes);
  template <class T>
  Stmt& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, nullptr);
  }

  template <class... Args>
  Stmt& bind_all(const Args&... args) {
    int index = 0;
    (bind(++index, args), ...);
    return *this;
  }

  // True while a row is available.
  bool step();
  // Steps to the end, for statements that return no rows.
  void run();
  void reset();

  std::int64_t int_at(int column) const;
  double real_at(int column) const;
  std::string text_at(int column) const;
  std::string blob_at(int column) const;
  bool null_at(int column) const;
  std::optional<std::int64_t> opt_int_at(int column) const;
  std::optional<std::string> opt_text_at(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  std::vector<sqlite3_stmt*>* home_ = nullptr;
};

class Db {
 public:
  // Opens (creating if needed) with WAL journaling, a busy timeout and foreign keys on.
  static std::unique_ptr<Db> open(const std::string& path);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void exec(std::string_view sql);
  // Compiling a statement costs more than running most of ours, so each connection keeps the ones
  // it has compiled, by their text, and hands them out again reset and unbound.
  Stmt prepare(std::string_view sql);

  template <class... Args>
  void run(std::string_view sql, const Args&... args) {
    Stmt s = prepare(sql);
    s.bind_all(args...);
    s.run();
  }

  // First column of the first row, if any row.
  template <class... Args>
  std::optional<std::int64_t> scalar(std::string_view sql, const Args&... args) {
    Stmt s = prepare(sql);
    s.bind_all(args...);
    if (!s.step()) return std::nullopt;
    return s.opt_int_at(0);
  }

  std::int64_t last_insert_id() const;
  int changes() const;
  bool in_transaction() const;
  sqlite3* handle() const { return db_; }
  WriteQueue& write_queue() const { return *write_queue_; }

 private:
  Db(sqlite3* db, std::shared_ptr<WriteQueue> queue) : db_(db), write_queue_(std::move(queue)) {}
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  sqlite3* db_;
  std::shared_ptr<WriteQueue> write_queue_;
  // Map nodes never move, so a statement in use can point at its text's list.
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>, TextHash, std::equal_to<>> statements_;
};

// A write transaction or, inside one already running, a savepoint. Rolls back unless committed.
// A transaction first waits its turn in the file's write queue, then begins IMMEDIATE (so a
// writer of another process still waits on the busy timeout instead of failing half-way).
class Transaction {
 public:
  explicit Transaction(Db& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  void leave_queue();

  Db& db_;
  std::string savepoint_;
  bool done_ = false;
  bool queued_ = false;
};

// Connections shared by the request threads: each request leases one for its whole life.
class DbPool {
 public:
  explicit DbPool(std::string path) : path_(std::move(path)) {}

  class Lease {
   public:
    Lease(DbPool& pool, std::unique_ptr<Db> db) : pool_(&pool), db_(std::move(db)) {}
    Lease(Lease&&) noexcept = default;
    Lease& operator=(Lease&&) noexcept = default;
    ~Lease();
    Db& operator*() const { return *db_; }
    Db* operator->() const { return db_.get(); }

   private:
    DbPool* pool_;
    std::unique_ptr<Db> db_;
  };

  Lease acquire();
  const std::string& path() const { return path_; }

 private:
  void give_back(std::unique_ptr<Db> db);
  std::string path_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Db>> idle_;
};

}  // namespace quelmora::service
