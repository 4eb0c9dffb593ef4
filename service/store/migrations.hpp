#pragma once

#include <span>
#include <string>

#include "store/db.hpp"

namespace quelmora::service {

// Each family keeps its schema steps beside its code, as family/schema/NNN_name.sql, beginning
// "-- step: {name}". A step is every family's file of one number, applied in one transaction.
// New changes take the next number; a shipped step is never edited, since databases out there
// have already applied it.
//
// Money columns are whole pesos (INTEGER). Quantities of products sold in bulk are whole
// thousandths of their sale unit; quantities of products sold by unit are whole units.
// Timestamps are UTC text (see common/clock.hpp). Booleans are 0/1.
struct Migration {
  int version;
  std::string name;
  std::string sql;
};

// Every schema step, in order.
std::span<const Migration> all_migrations();

// Applies the migrations the database lacks, each in its own transaction together with its
// row in schema_migrations, so running this again (or after a crash) is harmless. Answers
// how many were applied. Refuses a database written by a newer service.
int apply_migrations(Db& db);

// Highest applied migration, 0 for a new database.
int schema_version(Db& db);

}  // namespace quelmora::service
