#pragma once

// The receipt (or invoice) of a sale as a PDF, laid out with libharu.

#include <string>

#include "http/contract.hpp"

namespace quelmora::service {

// The PDF bytes for `sale` (as load_sale answers it, with an emitted dte_emision) of `company`
// (as CompanyScope::company answers it): shop data, document and folio, customer, items, totals
// with the IVA share, payments.
std::string render_dte_pdf(const json& company, const json& sale);

}  // namespace quelmora::service
