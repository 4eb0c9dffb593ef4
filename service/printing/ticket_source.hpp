#pragma once

// The papers' inputs taken from the records the API answers: a sale as the sale loader reads it,
// a cash session and its movements as the cash family answers them, and the company with its
// settings merged.

#include "http/contract.hpp"
#include "printing/cash_tickets.hpp"
#include "printing/sale_ticket.hpp"

namespace quelmora::service::printing {

TicketSale ticket_sale_of(const json& sale);
TicketShop ticket_shop_of(const json& company);
// A closed session with its stats and movements (as answered to someone who sees the expected amount).
CashClosePaper cash_close_paper_of(const json& session);
CashMovementPaper cash_movement_paper_of(const json& movement);

}  // namespace quelmora::service::printing
