/*
 * Reads ids and integers from the path and query string and turns malformed ones into 404 or 422
 * answers. Capping inputs at 18 digits keeps std::stoll from overflowing, since every 18-digit
 * number is below INT64_MAX.
 */
#include "http/request_params.hpp"

#include <string>

namespace quelmora::service {

std::int64_t path_id(const RequestContext& ctx, std::size_t index, const char* missing) {
  const std::string& text = ctx.params().at(index);
  // A 19-digit or longer id is answered as not found. "0" passes and returns 0.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
    throw text_error(404, missing);
  }
  return std::stoll(text);
}

std::optional<std::int64_t> query_int(const RequestContext& ctx, std::string_view name) {
  const std::string key(name);
  const std::string text = ctx.req.get_param_value(key.c_str());
  if (text.empty()) return std::nullopt;
  // One leading '-' is allowed, but "-" alone leaves no digits and is refused, as is "+5".
  const bool negative = text.front() == '-';
  const std::string digits = negative ? text.substr(1) : text;
  if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) {
    throw field_errors({{json{"query", key}, "Debe ser un número entero."}});
  }
  return std::stoll(text);
}

std::int64_t query_branch_id(const RequestContext& ctx) {
  const auto id = query_int(ctx, "branch_id");
  if (!id) throw field_errors({{json{"query", "branch_id"}, "Indica la sucursal."}});
  // Zero or negative ids cannot name a branch, so they get 404 rather than 422.
  if (*id <= 0) throw text_error(404, "La sucursal no existe.");
  return *id;
}

}  // namespace quelmora::service
