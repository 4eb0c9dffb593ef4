/*
 * Lists every company branch that sells at the counter, with the card machine it would charge on.
 * First it builds a provider order: the company's chosen provider, then the rest of
 * kCloudProviders. It then keeps, for each branch, the terminal of the first provider in that
 * order that has one. Only assignments of connected accounts count, because assignments_of filters
 * on them. The answer's can_query is false for every row.
 */
#include "terminals/pos_machines.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "terminals/cloud_providers.hpp"
#include "terminals/terminal_accounts.hpp"

namespace quelmora::service {

json list_pos_machines(Db& db, std::int64_t company_id, const json& pos_provider) {
  std::vector<CloudProvider> order;
  if (pos_provider.is_string()) {
    // A pos_provider that is null, not a string or not a known provider id leaves the order empty,
    // so kCloudProviders' own order decides alone.
    if (const auto chosen = cloud_provider_from_id(pos_provider.get<std::string>())) order.push_back(*chosen);
  }
  for (const auto p : kCloudProviders) {
    // Skips the chosen provider when it comes round again, so no provider appears twice. If the
    // order starts empty, the first listed provider goes in and takes the front.
    if (order.empty() || order.front() != p) order.push_back(p);
  }
  // The first provider in that order that has a machine in the branch.
  std::map<std::int64_t, std::pair<CloudProvider, std::string>> machine_of;
  for (const auto p : order) {
    // try_emplace never overwrites an entry, so the earliest provider in the order wins for a
    // branch that has terminals with several providers.
    for (const auto& a : assignments_of(db, company_id, p)) machine_of.try_emplace(a.branch_id, p, a.terminal_id);
  }

  json branches = json::array();
  Stmt s = db.prepare("SELECT id, name FROM branches WHERE company_id = ? AND sells_at_counter = 1 ORDER BY id");
  s.bind_all(company_id);
  while (s.step()) {
    const std::int64_t id = s.int_at(0);
    // A branch with no machine is still listed, with null provider fields.
    json row{{"branch_id", id}, {"branch_name", s.text_at(1)}, {"provider", nullptr}, {"provider_label", nullptr},
             {"identifier", nullptr}, {"can_query", false}};
    if (const auto it = machine_of.find(id); it != machine_of.end()) {
      const ProviderFacts& facts = facts_of(it->second.first);
      row["provider"] = std::string(facts.id);
      row["provider_label"] = std::string(facts.label);
      row["identifier"] = it->second.second;
    }
    branches.push_back(std::move(row));
  }
  return json{{"branches", std::move(branches)}};
}

}  // namespace quelmora::service
