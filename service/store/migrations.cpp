#include "store/migrations.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "common/clock.hpp"

namespace quelmora::service {

namespace {

// One schema file of a family, as embedded at build time: "family/schema/NNN_name.sql".
struct SchemaFile {
  std::string_view path;
  std::string_view sql;
};

constexpr SchemaFile kSchemaFiles[] = {
#include "schema_files.inc"
};

int step_number(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view file = path.substr(slash + 1);
  int number = 0;
  std::size_t i = 0;
  for (; i < file.size() && file[i] >= '0' && file[i] <= '9'; ++i) number = number * 10 + (file[i] - '0');
  if (i == 0 || i >= file.size() || file[i] != '_') {
    throw std::logic_error(fmt::format("schema file {} does not begin with its step number", path));
  }
  return number;
}

// The first line of every schema file names its step: "-- step: accounts".
std::string_view step_name(const SchemaFile& file) {
  constexpr std::string_view kPrefix = "-- step: ";
  const std::string_view first_line = file.sql.substr(0, file.sql.find('\n'));
  if (first_line.substr(0, kPrefix.size()) != kPrefix) {
    throw std::logic_error(fmt::format("schema file {} does not begin with \"-- step: \"", file.path));
  }
  return first_line.substr(kPrefix.size());
}

// The families' files of one number form one step, in the order of their families' names, so a
// fresh database is built the same way every time. The numbers run 1, 2, 3… without a gap, and
// every file of one step names it alike: a mistake here would change databases for good.
std::vector<Migration> gather_migrations() {
  std::map<int, std::vector<const SchemaFile*>> by_step;
  for (const SchemaFile& file : kSchemaFiles) by_step[step_number(file.path)].push_back(&file);
  std::vector<Migration> steps;
  for (auto& [number, files] : by_step) {
    if (number != static_cast<int>(steps.size()) + 1) {
      throw std::logic_error(fmt::format("schema step {} is missing", steps.size() + 1));
    }
    std::sort(files.begin(), files.end(), [](const SchemaFile* a, const SchemaFile* b) { return a->path < b->path; });
    Migration step{number, std::string(step_name(*files.front())), {}};
    for (const SchemaFile* file : files) {
      if (step_name(*file) != step.name) {
        throw std::logic_error(fmt::format("{} names step {} differently from {}", file->path, number,
                                           files.front()->path));
      }
      step.sql.append(file->sql).append("\n");
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

const std::vector<Migration>& migrations() {
  static const std::vector<Migration> steps = gather_migrations();
  return steps;
}

void ensure_ledger(Db& db) {
  db.exec(R"sql(
CREATE TABLE IF NOT EXISTS schema_migrations (
  version INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  applied_at TEXT NOT NULL
))sql");
}

}  // namespace

std::span<const Migration> all_migrations() { return migrations(); }

int schema_version(Db& db) {
  ensure_ledger(db);
  return static_cast<int>(db.scalar("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").value_or(0));
}

int apply_migrations(Db& db) {
  const int known = migrations().back().version;
  const int current = schema_version(db);
  if (current > known) {
    throw DbError(SQLITE_ERROR, fmt::format("the database has schema version {}, newer than this service's {}; "
                                            "use a newer service or another database file",
                                            current, known));
  }
  int applied = 0;
  for (const Migration& m : migrations()) {
    Transaction tx(db);
    // Checked inside the write transaction: two services opening the same file at once
    // cannot both apply the same step.
    if (db.scalar("SELECT 1 FROM schema_migrations WHERE version = ?", m.version)) continue;
    db.exec(m.sql);
    db.run("INSERT INTO schema_migrations (version, name, applied_at) VALUES (?, ?, ?)", m.version, m.name,
           now_iso());
    tx.commit();
    ++applied;
  }
  return applied;
}

}  // namespace quelmora::service
