#pragma once

// The text rules of common/ made callable from SQL, so that lists are searched and ordered by the
// database itself instead of loading every row: `fold_text(x)` and the collation `es_natural`.
// Every connection the service opens has them; the sqlite3 shell does not, so a query that uses
// them runs only inside the service.

#include <sqlite3.h>

#include <string_view>

namespace quelmora::service {

void register_sql_text_rules(sqlite3* db);

// The order people expect in a Spanish list: accents and case ignored, ñ after n, and runs of
// digits compared by their value ("Anillo 2" before "Anillo 10"). Negative, zero or positive.
int compare_natural_es(std::string_view a, std::string_view b);

}  // namespace quelmora::service
