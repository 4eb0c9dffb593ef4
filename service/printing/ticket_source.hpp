#pragma once

// The ticket's inputs taken from the records the API answers: a sale as the sale loader reads it
// and the company with its settings merged.

#include "http/contract.hpp"
#include "printing/sale_ticket.hpp"

namespace quelmora::service::printing {

TicketSale ticket_sale_of(const json& sale);
TicketShop ticket_shop_of(const json& company);

}  // namespace quelmora::service::printing
