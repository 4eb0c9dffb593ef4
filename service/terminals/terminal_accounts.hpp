#pragma once

// A company's accounts with the cloud providers and the terminal each branch charges with.
// Credentials go in only sealed (store/secrets.hpp) and come out only for the simulated cloud:
// no answer, log line or error text carries them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "http/contract.hpp"
#include "store/db.hpp"
#include "store/secrets.hpp"
#include "terminals/cloud_providers.hpp"

namespace quelmora::service {

struct TerminalAssignment {
  std::int64_t branch_id = 0;
  std::string terminal_id;
  std::optional<std::string> label;
};

struct AccountCredentials {
  json secret;  // {"api_key": …} or {"access_token": …}: sealed, never answered
  std::optional<std::string> commerce_code;
  std::optional<std::string> base_url;
};

bool account_connected(Db& db, std::int64_t company_id, CloudProvider provider);

// The status answer: connected, active, the branches' terminals (branch_terminals) or devices
// (branch_devices); Mercado Pago adds oauth_configured, Transbank commerce_code and base_url.
json account_status(Db& db, std::int64_t company_id, CloudProvider provider, bool oauth_configured);

// Connects (or reconnects, replacing the credentials) the company's account.
void connect_account(Db& db, const SecretBox& box, std::int64_t company_id, CloudProvider provider,
                     const AccountCredentials& credentials, const std::string& now);

// Forgets the credentials and the branches' terminals: a charge needs the account again.
void disconnect_account(Db& db, std::int64_t company_id, CloudProvider provider, const std::string& now);

// The sealed secret of a connected account, opened; nothing when none is stored or it no longer
// opens (the service key changed).
std::optional<json> account_secret(Db& db, const SecretBox& box, std::int64_t company_id, CloudProvider provider);

void assign_terminal(Db& db, std::int64_t company_id, CloudProvider provider, const TerminalAssignment& assignment,
                     const std::string& now);
void unassign_terminal(Db& db, std::int64_t company_id, CloudProvider provider, std::int64_t branch_id);

std::optional<TerminalAssignment> assignment_for(Db& db, std::int64_t company_id, CloudProvider provider,
                                                 std::int64_t branch_id);
// The company's assignments of a connected account, by branch id.
std::vector<TerminalAssignment> assignments_of(Db& db, std::int64_t company_id, CloudProvider provider);

}  // namespace quelmora::service
