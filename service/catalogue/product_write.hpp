#pragma once

// Creating and editing a product: the form's body read field by field, the internal code, the
// categories kept in step with the primary one, and the stock of the branches the user changed,
// applied only where nobody moved it meanwhile.

#include <cstdint>

#include "common/company_scope.hpp"
#include "http/contract.hpp"

namespace quelmora::service {

// Both answer the stored record. Only an owner calls them (the route checks).
json create_product(const CompanyScope& scope, const json& body);
json update_product(const CompanyScope& scope, std::int64_t product_id, const json& body);

// Archives (is_active false) or restores a product; a restore whose code another active product
// took meanwhile answers 409.
void set_product_active(const CompanyScope& scope, std::int64_t product_id, bool active);

// The quick photo of a cashier (or an owner): the photo alone, marked as a cashier's.
void set_quick_image(const CompanyScope& scope, std::int64_t product_id, const json& image_url);

// {sku_conflict, barcode_conflict}: null or {name, is_active} of another product of the company.
json check_product_codes(Db& db, std::int64_t company_id, const std::string& sku, const std::string& barcode,
                         std::optional<std::int64_t> exclude_id);

// "2", the company as 3 digits, the product as 8 digits and the EAN-13 check digit; nothing when
// either number does not fit.
std::optional<std::string> internal_barcode(std::int64_t company_id, std::int64_t product_id);

}  // namespace quelmora::service
