/*
 * Keeps a company's cloud-provider accounts in terminal_accounts and each branch's terminal in
 * terminal_assignments. Rows are keyed by company and the provider's id text. connect_account
 * seals the credentials; account_secret opens them again only while the account is connected. Any
 * read of assignments returns rows only for a connected account, so disconnecting hides them
 * before disconnect_account deletes them. Writes run as single statements: callers that need
 * several to hold together wrap them in a Transaction.
 */
#include "terminals/terminal_accounts.hpp"

#include <sodium.h>

namespace quelmora::service {

namespace {
// Maps an absent text to JSON null rather than omitting the key.
json opt(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }
}  // namespace

bool account_connected(Db& db, std::int64_t company_id, CloudProvider provider) {
  // A company with no row for the provider counts as not connected, through value_or(0).
  return db
      .scalar("SELECT connected FROM terminal_accounts WHERE company_id = ? AND provider = ?", company_id,
              std::string(facts_of(provider).id))
      .value_or(0) != 0;
}

std::vector<TerminalAssignment> assignments_of(Db& db, std::int64_t company_id, CloudProvider provider) {
  // The branch join drops assignments whose branch belongs to another company. The account join
  // with connected = 1 makes a disconnected account yield an empty list.
  Stmt s = db.prepare(R"sql(
SELECT a.branch_id, a.terminal_id, a.terminal_label
FROM terminal_assignments a
JOIN branches b ON b.id = a.branch_id AND b.company_id = a.company_id
JOIN terminal_accounts t ON t.company_id = a.company_id AND t.provider = a.provider AND t.connected = 1
WHERE a.company_id = ? AND a.provider = ?
ORDER BY a.branch_id)sql");
  s.bind_all(company_id, std::string(facts_of(provider).id));
  std::vector<TerminalAssignment> list;
  while (s.step()) list.push_back({s.int_at(0), s.text_at(1), s.opt_text_at(2)});
  return list;
}

std::optional<TerminalAssignment> assignment_for(Db& db, std::int64_t company_id, CloudProvider provider,
                                                 std::int64_t branch_id) {
  // A linear scan over assignments_of, so it shares its filters: no match for a disconnected
  // account or a foreign branch.
  for (auto& a : assignments_of(db, company_id, provider)) {
    if (a.branch_id == branch_id) return std::move(a);
  }
  return std::nullopt;
}

json account_status(Db& db, std::int64_t company_id, CloudProvider provider, bool oauth_configured) {
  const ProviderFacts& facts = facts_of(provider);
  bool connected = false;
  std::optional<std::string> commerce_code;
  std::optional<std::string> base_url;
  {
    Stmt s = db.prepare(
        "SELECT connected, commerce_code, base_url FROM terminal_accounts WHERE company_id = ? AND provider = ?");
    s.bind_all(company_id, std::string(facts.id));
    // No account row leaves connected false and both texts absent.
    if (s.step()) {
      connected = s.int_at(0) != 0;
      commerce_code = s.opt_text_at(1);
      base_url = s.opt_text_at(2);
    }
  }
  json assigned = json::array();
  for (const auto& a : assignments_of(db, company_id, provider)) {
    // facts.devices picks the device_* field names over the terminal_* ones, matching the list key
    // chosen below.
    if (facts.devices) {
      assigned.push_back(json{{"branch_id", a.branch_id}, {"device_serial", a.terminal_id}, {"device_label", opt(a.label)}});
    } else {
      assigned.push_back(
          json{{"branch_id", a.branch_id}, {"terminal_id", a.terminal_id}, {"terminal_label", opt(a.label)}});
    }
  }
  // active always equals connected.
  json status{{"connected", connected}, {"active", connected}};
  status[facts.devices ? "branch_devices" : "branch_terminals"] = std::move(assigned);
  if (provider == CloudProvider::MercadoPagoPoint) status["oauth_configured"] = oauth_configured;
  if (provider == CloudProvider::TransbankC2c) {
    // Transbank's commerce code and base URL show only while connected; stale values of a
    // disconnected account answer null.
    status["commerce_code"] = connected ? opt(commerce_code) : json(nullptr);
    status["base_url"] = connected ? opt(base_url) : json(nullptr);
  }
  return status;
}

void connect_account(Db& db, const SecretBox& box, std::int64_t company_id, CloudProvider provider,
                     const AccountCredentials& credentials, const std::string& now) {
  // The whole secret object is serialised to text and sealed, so account_secret must parse it back
  // as JSON.
  const std::string sealed = box.seal(credentials.secret.dump());
  Stmt s = db.prepare(R"sql(
INSERT INTO terminal_accounts (company_id, provider, credentials_sealed, commerce_code, base_url, connected,
                               connected_at, updated_at)
VALUES (?1, ?2, ?3, ?4, ?5, 1, ?6, ?6)
ON CONFLICT (company_id, provider) DO UPDATE SET
  credentials_sealed = excluded.credentials_sealed, commerce_code = excluded.commerce_code,
  base_url = excluded.base_url, connected = 1, connected_at = excluded.connected_at, updated_at = excluded.updated_at)sql");
  s.bind(1, company_id).bind(2, std::string(facts_of(provider).id)).bind_blob(3, sealed);
  s.bind(4, credentials.commerce_code).bind(5, credentials.base_url).bind(6, now);
  s.run();
}

void disconnect_account(Db& db, std::int64_t company_id, CloudProvider provider, const std::string& now) {
  const std::string id(facts_of(provider).id);
  // The row stays with connected = 0 and every credential column nulled, so account_status still
  // finds it.
  db.run(
      "UPDATE terminal_accounts SET credentials_sealed = NULL, commerce_code = NULL, base_url = NULL, connected = 0, "
      "connected_at = NULL, updated_at = ? WHERE company_id = ? AND provider = ?",
      now, company_id, id);
  // Assignments are deleted too, so a later reconnect starts with no branch terminals.
  db.run("DELETE FROM terminal_assignments WHERE company_id = ? AND provider = ?", company_id, id);
}

std::optional<json> account_secret(Db& db, const SecretBox& box, std::int64_t company_id, CloudProvider provider) {
  std::optional<std::string> sealed;
  {
    Stmt s = db.prepare(
        "SELECT credentials_sealed FROM terminal_accounts WHERE company_id = ? AND provider = ? AND connected = 1 "
        "AND credentials_sealed IS NOT NULL");
    s.bind_all(company_id, std::string(facts_of(provider).id));
    if (s.step()) sealed = s.blob_at(0);
  }
  if (!sealed) return std::nullopt;
  auto plain = box.open(*sealed);
  // A blob that no longer opens with the box answers nothing instead of throwing.
  if (!plain) return std::nullopt;
  // Parsing with exceptions off turns malformed text into a discarded value. That value is not an
  // object, so the check below rejects it.
  json secret = json::parse(*plain, nullptr, false);
  // Wipes the opened plaintext once it is parsed, so the buffer holds no key after return.
  sodium_memzero(plain->data(), plain->size());
  if (!secret.is_object()) return std::nullopt;
  return secret;
}

void assign_terminal(Db& db, std::int64_t company_id, CloudProvider provider, const TerminalAssignment& assignment,
                     const std::string& now) {
  // Upsert on (company_id, provider, branch_id): a branch has at most one terminal per provider,
  // and assigning again replaces it. The connection is not checked here.
  db.run(R"sql(
INSERT INTO terminal_assignments (company_id, provider, branch_id, terminal_id, terminal_label, assigned_at)
VALUES (?, ?, ?, ?, ?, ?)
ON CONFLICT (company_id, provider, branch_id) DO UPDATE SET
  terminal_id = excluded.terminal_id, terminal_label = excluded.terminal_label, assigned_at = excluded.assigned_at)sql",
         company_id, std::string(facts_of(provider).id), assignment.branch_id, assignment.terminal_id, assignment.label,
         now);
}

void unassign_terminal(Db& db, std::int64_t company_id, CloudProvider provider, std::int64_t branch_id) {
  // Deleting a branch that has no assignment is a no-op.
  db.run("DELETE FROM terminal_assignments WHERE company_id = ? AND provider = ? AND branch_id = ?", company_id,
         std::string(facts_of(provider).id), branch_id);
}

}  // namespace quelmora::service
