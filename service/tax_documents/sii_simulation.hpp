#pragma once

// The SII as this stand-in simulates it: deterministic, never reached over the network. A document
// takes the next folio of its branch's sandbox range; a test can make the next emissions fail.

#include <cstdint>
#include <optional>
#include <string>

#include "store/db.hpp"

namespace quelmora::service {

struct Emission {
  std::string status;  // "emitted" or "failed"
  std::optional<std::int64_t> folio;
  std::string environment = "sandbox";
  std::optional<std::string> error_message;
};

// Issues the document of type `dte_type` (39, 33) for a sale of `branch_id`. Must run inside the
// caller's write transaction, so that a folio is never handed out twice.
Emission emit_document(Db& db, std::int64_t company_id, std::int64_t branch_id, int dte_type);

// Makes the next `count` emissions fail with `message` (a default text when empty).
void fail_next_emissions(Db& db, std::int64_t count, const std::string& message);

// Gives a branch a sandbox folio range for a document type, starting at `from`.
void add_folio_range(Db& db, std::int64_t company_id, std::int64_t branch_id, int dte_type, std::int64_t from,
                     std::int64_t to);

}  // namespace quelmora::service
