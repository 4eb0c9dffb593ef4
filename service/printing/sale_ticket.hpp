#pragma once

// The sale ticket as printer-ready ESC/POS bytes: a pure function of the sale, the shop and its
// ticket settings, so the same sale always prints the same bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "printing/escpos.hpp"
#include "printing/ticket_layout.hpp"
#include "printing/ticket_settings.hpp"

namespace quelmora::service::printing {

struct TicketLine {
  std::string description;
  std::int64_t quantity = 1;  // whole units, or thousandths for a bulk product
  bool bulk = false;
  std::string unit;  // sale unit of a bulk product ("kg")
  std::int64_t unit_price = 0;
  std::int64_t discount = 0;
  std::int64_t line_total = 0;
};

struct TicketPayment {
  std::string method;  // cash, card, transfer, exchange_credit
  std::int64_t amount = 0;
};

struct TicketSale {
  std::int64_t sale_number = 0;
  std::string status = "paid";
  std::string created_at;  // UTC, "2026-03-01T14:05:09Z"
  std::string branch_name;
  std::string seller_name;
  std::string customer_name;
  std::string customer_rut;
  std::int64_t total = 0;
  std::int64_t discount_total = 0;  // discounts of the whole sale beyond the lines' own
  // As the sale recorded them; computed from the total when absent.
  std::optional<std::int64_t> net;
  std::optional<std::int64_t> tax;
  std::vector<TicketLine> items;
  std::vector<TicketPayment> payments;
  std::optional<int> document_type;  // SII code, once the document is issued
  std::optional<std::int64_t> document_folio;
};

std::string sale_ticket_bytes(const TicketSale& sale, const TicketShop& shop, const TicketSettings& settings);

// "Efectivo", "Tarjeta", …; an unknown method as it is.
std::string payment_label(const std::string& method);

}  // namespace quelmora::service::printing
