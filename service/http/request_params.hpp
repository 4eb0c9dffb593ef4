#pragma once

// Ids and numbers read from a request's path and query, checked once here so that every route
// answers a malformed one alike.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "http/router.hpp"

namespace quelmora::service {

// The row id captured at `index` of the route's pattern (digits by the pattern); one too long to
// be a row id is a row that does not exist: 404 with `missing`.
std::int64_t path_id(const RequestContext& ctx, std::size_t index, const char* missing);

// A whole number of the query: nothing when absent or empty, 422 (loc ["query", name]) with
// "Debe ser un número entero." when it is not one.
std::optional<std::int64_t> query_int(const RequestContext& ctx, std::string_view name);

// `branch_id` of the query, required: 422 "Indica la sucursal." when absent.
std::int64_t query_branch_id(const RequestContext& ctx);

}  // namespace quelmora::service
