#pragma once

// Which card machine each counter branch has, whoever operates it at the counter: the list the
// payment settings open with. No terminal reports its shift's totals to the service yet, so no
// machine can be queried at the cash close (`can_query` false).

#include <cstdint>

#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// {branches: [{branch_id, branch_name, provider, provider_label, identifier, can_query}]}: every
// counter branch of the company; a branch with machines of several providers shows the company's
// chosen provider's, else TUU's, Mercado Pago's, then Transbank's.
json list_pos_machines(Db& db, std::int64_t company_id, const json& pos_provider);

}  // namespace quelmora::service
