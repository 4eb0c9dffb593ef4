#pragma once

// A createSale body read into what the sale is made of: who it is for, how it is delivered and
// paid, and what each line asks besides its price (where its stock leaves from, the seller's
// over-sell confirmation, the price the cart showed). Only the request's own shape is checked
// here; what the shop allows is checked against its data afterwards.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "http/contract.hpp"

namespace quelmora::service {

// What a cart line asks beyond its price (which cart_pricing reads), in the cart's order.
struct SaleLineRequest {
  bool open = false;
  std::optional<std::int64_t> stock_branch_id;  // null: the sale's branch
  bool sell_without_stock = false;
  bool pending_delivery = false;
  std::optional<std::string> delivery_notes;
  // The unit price the cart used, when it says so.
  std::optional<std::int64_t> cart_unit_price;
};

struct PaymentRequest {
  std::string method;  // cash, card or transfer
  std::int64_t amount = 0;
  std::optional<std::string> note;
};

struct SaleRequest {
  std::int64_t branch_id = 0;
  std::optional<std::int64_t> seller_id;
  std::optional<std::int64_t> customer_id;
  std::string document_type = "boleta";
  std::optional<std::string> customer_rut;  // normalised
  std::optional<std::string> customer_name;
  std::optional<std::string> customer_giro;
  std::optional<std::string> customer_address;
  std::optional<std::string> customer_comuna;
  bool skip_dte = false;
  std::optional<std::string> skip_dte_reason;
  std::optional<std::string> delivery_method;
  std::optional<std::int64_t> pickup_branch_id;
  std::optional<std::string> shipping_address;
  std::optional<std::int64_t> shipping_cost;
  std::vector<SaleLineRequest> lines;
  // Lines left at zero are not payments and are dropped; none at all is possible for a free sale.
  std::vector<PaymentRequest> payments;
  bool payments_given = false;
  std::string idempotency_key;
};

// Throws one 422 naming every field whose shape or range is wrong.
SaleRequest read_sale_request(const json& body);

// The `loc` of a field of the sale body, e.g. sale_field({"items", 2, "quantity"}).
json sale_field(std::initializer_list<json> path);

}  // namespace quelmora::service
