#pragma once

// Credit notes (SII type 61) through the simulated SII, from their own folio range. A sale has at
// most one note for its void and one for a partial return or correction; a failed note is
// retried on its own row, so a retry never issues a second document for the same sale.

#include <cstdint>
#include <optional>
#include <string>

#include "auth/auth.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

inline constexpr int kCreditNoteType = 61;

struct CreditNoteResult {
  std::int64_t id = 0;
  std::string status;  // "emitted" or "failed"
  std::optional<std::int64_t> folio;
};

// Issues the void's credit note for `amount`, in the caller's transaction. Nothing when the sale
// already has one (its existing note comes back).
CreditNoteResult issue_void_credit_note(Db& db, const AuthContext& caller, std::int64_t sale_id,
                                        std::int64_t branch_id, std::int64_t amount);

// emitCreditNote: a partial return (`items` with `sale_item_id`, `return_quantity`) or an amount
// correction (`corrected_total`) of a paid sale with an emitted document. Answers {folio, ...}.
json emit_partial_credit_note(Db& db, const AuthContext& caller, std::int64_t sale_id, const json& body);

// retryCancelledSaleCreditNote: the void's note of a cancelled, documented sale issued again when
// it failed or is missing. An emitted note answers its folio and nothing new is issued.
json retry_void_credit_note(Db& db, const AuthContext& caller, std::int64_t sale_id);

// The credit of returning `returned` of `sold` (both whole units or both thousandths) of a line
// whose share of the sale was `effective`: all of it for the whole line, else its proportion,
// rounded once by the shared helper.
std::int64_t line_credit(std::int64_t effective, std::int64_t returned, std::int64_t sold);

// What the sale's notes already credited (emitted or waiting for a retry).
std::int64_t credited_so_far(Db& db, std::int64_t sale_id);

}  // namespace quelmora::service
