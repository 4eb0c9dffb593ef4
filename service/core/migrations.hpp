#pragma once

#include <span>
#include <string_view>

#include "core/db.hpp"

namespace quelmora::service {

struct Migration {
  int version;
  std::string_view name;
  std::string_view sql;
};

// Every schema change, in order. New changes are appended with the next number; a shipped
// migration is never edited, since databases out there have already applied it.
std::span<const Migration> all_migrations();

// Applies the migrations the database lacks, each in its own transaction together with its
// row in schema_migrations, so running this again (or after a crash) is harmless. Answers
// how many were applied. Refuses a database written by a newer service.
int apply_migrations(Db& db);

// Highest applied migration, 0 for a new database.
int schema_version(Db& db);

}  // namespace quelmora::service
