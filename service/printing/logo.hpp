#pragma once

// The company's logo as the ticket prints it: one-bit dots from a PNG the service stores.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "printing/escpos.hpp"
#include "store/db.hpp"

namespace quelmora::service::printing {

// Dark, opaque pixels become black dots; transparency counts as paper. Nothing for bytes that are
// not a PNG, or for a picture too large to be a logo.
std::optional<MonoImage> png_to_mono(std::string_view png);

// The logo behind the company's logo address when it is a picture stored for that company
// ("/media/…/{name}"). A picture of another kind (JPEG, WebP) is not printed.
std::optional<MonoImage> company_ticket_logo(Db& db, std::int64_t company_id, std::string_view logo_url);

}  // namespace quelmora::service::printing
