#pragma once

// The inventory list: filters, search, sort and paging done by the database, so a shop with a
// hundred thousand products is never read whole for one screen. The summary uses the same filters.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "http/router.hpp"

namespace quelmora::service {

struct ProductFilters {
  std::string scope = "active";  // active | archived | all
  std::string search;            // as typed
  std::string category;          // chip name; empty = every category
  std::string show = "none";
  // Ids of the branches the user sees, only when some are hidden.
  std::optional<std::vector<std::int64_t>> visible_branches;
  bool storefront_mode = false;  // "connected" means shown in the shop's own storefront
};

struct ProductPageRequest {
  ProductFilters filters;
  std::string sort = "recent";
  std::int64_t page = 1;
  std::int64_t page_size = 100;
};

// Reads the list's query (422 for a bad value, 403 for the supplier filters of a non-owner, 404
// for a branch of another company).
ProductFilters read_product_filters(RequestContext& ctx);
ProductPageRequest read_product_page_request(RequestContext& ctx);

json list_products(Db& db, std::int64_t company_id, const ProductPageRequest& request);
json product_summary(Db& db, std::int64_t company_id, const ProductFilters& filters);

}  // namespace quelmora::service
