#pragma once

// A sale as the API answers it, read from storage: the one loader that every answer about a sale
// (creation, confirmation, the ticket, the receipt PDF) is built from.

#include <cstdint>
#include <map>
#include <optional>

#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// The sale `sale_id` of `company_id` with its items, payments, seller, customer and document
// fields, or nothing when it does not exist in that company:
//   id, sale_number, status, channel, branch_id, branch_name, created_at, paid_at, rejected_at,
//   subtotal, global_discount, points_redeemed, points_discount, points_earned, total,
//   discount_total (the lines' discounts, the global discount and the points reward),
//   subtotal_net, tax_amount, payment_method, payments [{method, amount, note, card_type}],
//   items [{id, item_type, product_id, product_name, sku, quantity, sale_mode, sale_unit,
//           unit_price, gross, discount, line_total, stock_branch_id, sell_without_stock,
//           delivery_status, delivery_notes}],
//   document_type, skip_dte, skip_dte_reason, customer_id, customer_rut, customer_name,
//   customer_giro, customer_address, customer_comuna, seller_id, seller_name, seller_message,
//   unlocked_achievements, delivery_method, pickup_branch_id, shipping_address, shipping_cost,
//   cash_session_id, dte_emision ({status, folio, document_type, environment, error_message,
//   emitted_at}, or null when no document is due), pos_transactions [{id, provider, card_type,
//   operation_number, card_brand, card_last4, amount}] (the terminal's voucher kept at
//   confirmation; empty without one), cancelled_at, cancelled_by, refund_amount,
//   refund_movement_id, refund_session_id, credit_note_folio, dte_nota_credito ({status, folio,
//   environment, error_message, amount} of the void's note, else of a partial one; null without),
//   created_by_user_name, pickup_branch_name, customer_email, customer_phone, dte_folio, dte_status,
//   dte_total. Items also carry product_sku, effective_line_total, stock_branch_name,
//   fulfillment_step, delivered_at.
// Quantities are numbers of the sale unit (1.25 for 1250 thousandths of a kilo); money is whole pesos.
std::optional<json> find_sale(Db& db, std::int64_t company_id, std::int64_t sale_id);

// The same, throwing the 404 answer when the sale is not the company's.
json load_sale(Db& db, std::int64_t company_id, std::int64_t sale_id);

// Each line's share of what the customer paid, by line id: its total less its part of the sale's
// own discount and points reward, split in proportion and rounded once per line by the shared
// helper, the last line taking what rounding left so the shares add up to the sale's total.
std::map<std::int64_t, std::int64_t> effective_line_totals(Db& db, std::int64_t sale_id);

// The SII code of a document type: 39 for "boleta", 33 for "factura".
int dte_code_of(const std::string& document_type);

}  // namespace quelmora::service
