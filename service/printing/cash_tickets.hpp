#pragma once

// The cash papers of the receipt printer: the close ticket of a session and the voucher of a
// movement of cash in or out of the drawer. Pure functions of the records, the shop and its
// ticket settings (nothing reads the clock), laid out like the sale ticket.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "printing/ticket_layout.hpp"

namespace quelmora::service::printing {

struct CashMovementPaper {
  std::int64_t id = 0;
  std::string kind;  // "deposit" or "withdrawal"
  std::int64_t amount = 0;
  std::string created_at;  // UTC
  std::string place_name;   // "Caja fuerte"; empty when none
  std::string place_label;  // "a la caja fuerte" / "desde la caja fuerte"; empty when none
  std::string person_role;  // "guardado por"
  std::string handed_to;
  std::string reason;
  std::string recorded_by;  // who registered it (the person, else the account)
  std::optional<std::int64_t> folio;  // envelope number, printed while the cash is in custody
};

struct CashClosePaper {
  std::int64_t session_id = 0;
  std::string branch_name;
  std::string opened_at, opened_by, closed_at, closed_by;
  std::int64_t opening_amount = 0;
  std::optional<std::int64_t> opening_expected;
  std::int64_t cash_sales_total = 0, cash_sales_count = 0;
  std::int64_t card_sales_total = 0, card_sales_count = 0;
  std::int64_t transfer_sales_total = 0, transfer_sales_count = 0;
  std::int64_t deposits_total = 0, withdrawals_total = 0;
  std::int64_t expected = 0, declared = 0, difference = 0, tolerance = 0;
  std::string notes;
  std::vector<std::pair<std::int64_t, std::int64_t>> denominations;  // value, count; largest first
  std::string pos_check;  // empty when none
  std::optional<std::int64_t> pos_terminal_total, pos_paper_total;
  bool review_flag = false;
  std::vector<CashMovementPaper> movements;
};

std::string cash_close_ticket_bytes(const CashClosePaper& close, const TicketShop& shop,
                                    const TicketSettings& settings);

// `session_id` and `branch_name` name the drawer the movement belongs to.
std::string cash_movement_voucher_bytes(const CashMovementPaper& movement, std::int64_t session_id,
                                        const std::string& branch_name, const TicketShop& shop,
                                        const TicketSettings& settings);

}  // namespace quelmora::service::printing
