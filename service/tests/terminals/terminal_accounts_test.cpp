// The shop's accounts with the cloud terminal providers and the terminal of each branch: what a
// connection needs, who may change them, and that the credentials never come back out.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "terminals/terminals_fixture.hpp"

namespace quelmora::service::testing {
namespace {

// Each case starts from a disconnected account, posts the case's body, and checks three things:
// the status code, a fragment of the refusal text (only when `says` is set), and that the
// provider's status reports `connected` and `active` exactly when the connect answered 200. A
// refused connect therefore has to leave the account disconnected, not merely unchanged.
TEST_F(Terminals, EachProvidersConnectionRule) {
  struct Case {
    const char* path;
    json body;
    int status;
    // Null for cases that must succeed; then no text is searched for.
    const char* says;  // part of the answer's text, when it refuses
  };
  // A body the transbank-c2c connect accepts (see the `tbk_ok` case below), including a null
  // `base_url`. The other transbank cases are derived from it.
  const json tbk_ok{{"api_key", kTransbankKey}, {"commerce_code", kCommerceCode}, {"base_url", nullptr}};
  // Copies `tbk_ok` and overwrites only the keys in `change`, so each case differs from a valid
  // body in one field. For example, `tbk({{"commerce_code", ""}})` keeps the key and base_url and
  // blanks only the commerce code, so the 422 can only come from that field.
  auto tbk = [&](json change) {
    json body = tbk_ok;
    for (const auto& [k, v] : change.items()) body[k] = v;
    return body;
  };
  // Order matters: the checks after the loop read the state left by the last case, a base_url with
  // a closing slash. A malformed value gives 422, such as an empty, blank or non-string key, a
  // commerce code that is not 12 digits starting with 597, or a base_url that is not https with a
  // host and no user part. A well-formed key the provider refuses gives 400. A blank base_url is
  // accepted.
  const Case cases[] = {
      {"/api/tuu/connect", json::object(), 422, "Ingresa la API Key de TUU"},
      {"/api/tuu/connect", json{{"api_key", "   "}}, 422, "Ingresa la API Key de TUU"},
      {"/api/tuu/connect", json{{"api_key", 1234567890123456789}}, 422, "Debe ser un texto"},
      {"/api/tuu/connect", json{{"api_key", "tuu-corta"}}, 400, "TUU no aceptó la API Key"},
      {"/api/tuu/connect", json{{"api_key", "tuu live 4f9a8b7c6d5e4f3a"}}, 400, "TUU no aceptó la API Key"},
      {"/api/tuu/connect", json{{"api_key", kTuuKey}}, 200, nullptr},
      {"/api/transbank-c2c/connect", tbk({{"api_key", nullptr}}), 422, "API Key (X-Client-Id)"},
      {"/api/transbank-c2c/connect", tbk({{"commerce_code", ""}}), 422, "código de comercio"},
      {"/api/transbank-c2c/connect", tbk({{"commerce_code", "59701234567"}}), 422, "12 dígitos"},
      {"/api/transbank-c2c/connect", tbk({{"commerce_code", "497012345678"}}), 422, "empieza con 597"},
      {"/api/transbank-c2c/connect", tbk({{"commerce_code", "5970123456ab"}}), 422, "12 dígitos"},
      {"/api/transbank-c2c/connect", tbk({{"base_url", "http://api.transbank.example"}}), 422, "https://"},
      {"/api/transbank-c2c/connect", tbk({{"base_url", "https://user@api.example.cl"}}), 422, "https://"},
      {"/api/transbank-c2c/connect", tbk({{"base_url", "https://"}}), 422, "https://"},
      {"/api/transbank-c2c/connect", tbk({{"api_key", "tbk-123"}}), 400, "Transbank no aceptó la API Key"},
      {"/api/transbank-c2c/connect", tbk_ok, 200, nullptr},
      {"/api/transbank-c2c/connect", tbk({{"base_url", "  "}}), 200, nullptr},
      {"/api/transbank-c2c/connect", tbk({{"base_url", "https://api-pruebas.example.cl/"}}), 200, nullptr},
  };
  for (const auto& c : cases) {
    // Strips the 5-character "/api/" prefix and everything from "/connect" on. For
    // "/api/tuu/connect", find gives 8 and substr(5, 3) is "tuu". For "/api/transbank-c2c/connect"
    // the result is "transbank-c2c".
    const std::string provider = std::string(c.path).substr(5, std::string(c.path).find("/connect") - 5);
    // Disconnecting first makes every case independent of the one before. It also requires
    // disconnecting an already disconnected account to answer 200. ASSERT stops the test because
    // every later check would be judged against a stale account.
    ASSERT_EQ(svc_.post("/api/" + provider + "/disconnect", json::object(), owner_).status, 200);
    const auto a = svc_.post(c.path, c.body, owner_);
    EXPECT_EQ(a.status, c.status) << c.path << " " << c.body.dump() << " → " << a.body.dump();
    // The fragment may sit in any field, so the whole dumped body is searched.
    if (c.says) {
      EXPECT_NE(a.body.dump().find(c.says), std::string::npos) << a.body.dump();
    }
    // The owner's view of the status after each case. A refused connect must show both flags
    // false, and a successful one both true.
    const auto status = svc_.get("/api/" + provider + "/status", owner_);
    EXPECT_EQ(status.body["connected"], c.status == 200) << c.body.dump();
    EXPECT_EQ(status.body["active"], c.status == 200);
  }
  // The last one is connected to the test environment, without the closing slash.
  const auto status = svc_.get("/api/transbank-c2c/status", cashier_);
  // A cashier may read the status. The commerce code is answered, and the base_url comes back
  // without its closing slash. No branch has a terminal yet, so the list is empty rather than
  // missing.
  EXPECT_EQ(status.body["commerce_code"], kCommerceCode);
  EXPECT_EQ(status.body["base_url"], "https://api-pruebas.example.cl");
  EXPECT_EQ(status.body["branch_terminals"], json::array());
}

// Every call in the table changes accounts or terminals. Each is sent once as a cashier, expecting
// 403, and once with no token, expecting 401. The owner's status bodies must then be byte-for-byte
// what they were before.
TEST_F(Terminals, OnlyOwnersChangeAccountsAndTerminals) {
  connect_all_in_matriz();
  // Snapshots taken after connecting and assigning everything in Casa Matriz, so any change made
  // by a refused call would show as a difference.
  const json before_tuu = svc_.get("/api/tuu/status", owner_).body;
  const json before_tbk = svc_.get("/api/transbank-c2c/status", owner_).body;
  const json before_mp = svc_.get("/api/mercado-pago-point/status", owner_).body;
  // Most of these bodies are ones an owner could get accepted, such as new well-formed keys, a
  // listed terminal or a listed device. That way only the role check stands between them and a
  // change.
  const std::pair<const char*, json> calls[] = {
      {"/api/tuu/connect", json{{"api_key", "tuu-otra-clave-0123456789"}}},
      {"/api/transbank-c2c/connect", json{{"api_key", "tbk-otra-clave-0123456789"}, {"commerce_code", "597000000001"}}},
      {"/api/tuu/disconnect", json::object()},
      {"/api/transbank-c2c/disconnect", json::object()},
      {"/api/mercado-pago-point/disconnect", json::object()},
      {"/api/mercado-pago-point/oauth/start", json::object()},
      {"/api/mercado-pago-point/terminals/select", json{{"terminal_id", "POINT-SMART-0002"}, {"branch_id", matriz_}}},
      {"/api/tuu/devices/select", json{{"serial_number", "TUU-SIM-000102"}, {"branch_id", matriz_}}},
      {"/api/transbank-c2c/terminals/assign", json{{"terminal_id", "PAX-99999"}, {"branch_id", matriz_}}},
      {"/api/mercado-pago-point/terminals/unassign", json{{"branch_id", matriz_}}},
      {"/api/tuu/devices/unassign", json{{"branch_id", matriz_}}},
      {"/api/transbank-c2c/terminals/unassign", json{{"branch_id", matriz_}}},
  };
  for (const auto& [path, body] : calls) {
    const auto a = svc_.post(path, body, cashier_);
    EXPECT_EQ(a.status, 403) << path << " " << a.body.dump();
    // Sent after the cashier's call. Neither may have changed anything, so the order of the two
    // does not matter to the snapshots.
    EXPECT_EQ(svc_.post(path, body).status, 401) << path;
  }
  // Whole-body JSON equality: even a changed label or a reordered terminal list would fail.
  EXPECT_EQ(svc_.get("/api/tuu/status", owner_).body, before_tuu);
  EXPECT_EQ(svc_.get("/api/transbank-c2c/status", owner_).body, before_tbk);
  EXPECT_EQ(svc_.get("/api/mercado-pago-point/status", owner_).body, before_mp);
  // One OAuth state row is expected in total, so the cashier's and the anonymous calls to
  // oauth/start stored none.
  EXPECT_EQ(count("SELECT COUNT(*) FROM terminal_oauth_states"), 1);
  // Reading is for everybody signed in.
  for (const char* path : {"/api/tuu/status", "/api/tuu/devices", "/api/mercado-pago-point/terminals",
                           "/api/transbank-c2c/status", "/api/pos-machines"}) {
    // Reading needs only a signed-in user of any role. The anonymous read right after must be
    // refused.
    EXPECT_EQ(svc_.get(path, cashier_).status, 200) << path;
    EXPECT_EQ(svc_.get(path).status, 401) << path;
  }
}

// Connects the three providers, then checks the listings, each provider's assign call and the
// shape of its answer, input checks, isolation from another company, and how unassigning and
// disconnecting clear assignments.
TEST_F(Terminals, AssignmentsShowInTheStatusOfEachProvider) {
  connect_tuu();
  connect_transbank();
  connect_mercado_pago();

  // Listings of the account's terminals and devices are readable by cashiers. Entries come in a
  // fixed order, so the test can address them by index.
  const auto points = svc_.get("/api/mercado-pago-point/terminals", cashier_);
  ASSERT_EQ(points.status, 200);
  ASSERT_EQ(points.body["terminals"].size(), 2u);
  EXPECT_EQ(points.body["terminals"][0], (json{{"id", "POINT-SMART-0001"}, {"label", "Point Smart Caja 1"}}));
  const auto devices = svc_.get("/api/tuu/devices", cashier_);
  ASSERT_EQ(devices.body["devices"].size(), 2u);
  EXPECT_EQ(devices.body["devices"][1], (json{{"serial_number", "TUU-SIM-000102"}, {"label", "TUU Caja secundaria"}}));

  // A select answers the provider's whole status. `branch_terminals` pairs the branch with the
  // terminal id and the label taken from the account's listing.
  auto mp = svc_.post("/api/mercado-pago-point/terminals/select",
                      json{{"terminal_id", "POINT-SMART-0002"}, {"branch_id", centro_}}, owner_);
  ASSERT_EQ(mp.status, 200) << mp.body.dump();
  EXPECT_EQ(mp.body["branch_terminals"],
            json::array({json{{"branch_id", centro_}, {"terminal_id", "POINT-SMART-0002"},
                              {"terminal_label", "Point Smart Caja 2"}}}));
  EXPECT_EQ(mp.body["oauth_configured"], true);
  EXPECT_EQ(mp.body["connected"], true);

  // The tuu select takes `serial_number`, but its answer names the fields `device_serial` and
  // `device_label`.
  auto tuu = svc_.post("/api/tuu/devices/select", json{{"serial_number", "TUU-SIM-000101"}, {"branch_id", matriz_}},
                       owner_);
  ASSERT_EQ(tuu.status, 200) << tuu.body.dump();
  EXPECT_EQ(tuu.body["branch_devices"],
            json::array({json{{"branch_id", matriz_}, {"device_serial", "TUU-SIM-000101"},
                              {"device_label", "TUU Caja principal"}}}));

  // Transbank's terminals are typed by serial: three characters at least.
  for (const char* serial : {"AB", "PAX 123", ""}) {
    // Transbank terminals are typed rather than picked from a listing. A serial that is too short,
    // contains a space or is empty is a 422.
    EXPECT_EQ(svc_.post("/api/transbank-c2c/terminals/assign", json{{"terminal_id", serial}, {"branch_id", matriz_}},
                        owner_)
                  .status,
              422)
        << serial;
  }
  // Exactly three characters is the shortest serial accepted. The answer also carries the commerce
  // code, so the assignment comes back with the account it belongs to.
  auto tbk = svc_.post("/api/transbank-c2c/terminals/assign", json{{"terminal_id", "PAX"}, {"branch_id", matriz_}},
                       owner_);
  ASSERT_EQ(tbk.status, 200) << tbk.body.dump();
  EXPECT_EQ(tbk.body["branch_terminals"][0]["terminal_id"], "PAX");
  EXPECT_EQ(tbk.body["commerce_code"], kCommerceCode);

  // A terminal the account does not have, and a branch that is not the shop's, change nothing.
  EXPECT_EQ(svc_.post("/api/mercado-pago-point/terminals/select",
                      json{{"terminal_id", "POINT-OTRA"}, {"branch_id", matriz_}}, owner_)
                .status,
            404);
  // A well-formed serial that is not in the account's device list is 404, like the unknown Mercado
  // Pago terminal above.
  EXPECT_EQ(svc_.post("/api/tuu/devices/select", json{{"serial_number", "TUU-SIM-999"}, {"branch_id", matriz_}},
                      owner_)
                .status,
            404);
  // A null branch is a malformed body (422), not an unknown branch (404).
  EXPECT_EQ(svc_.post("/api/tuu/devices/select", json{{"serial_number", "TUU-SIM-000101"}, {"branch_id", nullptr}},
                      owner_)
                .status,
            422);
  // A token for an owner of another company, obtained through the fixture.
  const std::string other = other_company_owner();
  // The lowest branch id outside company 1, which the shop under test uses here. The optional is
  // dereferenced, so the seeded data must hold such a branch.
  const auto other_branch = *db_->scalar("SELECT id FROM branches WHERE company_id <> 1 ORDER BY id LIMIT 1");
  for (const auto& [path, body] :
       std::vector<std::pair<std::string, json>>{
           {"/api/mercado-pago-point/terminals/select", {{"terminal_id", "POINT-SMART-0001"}, {"branch_id", other_branch}}},
           {"/api/tuu/devices/select", {{"serial_number", "TUU-SIM-000101"}, {"branch_id", other_branch}}},
           {"/api/transbank-c2c/terminals/assign", {{"terminal_id", "PAX-1"}, {"branch_id", other_branch}}},
           {"/api/tuu/devices/unassign", {{"branch_id", other_branch}}}}) {
    // Select, assign and unassign on another company's branch all answer 404, the same as a branch
    // that does not exist.
    EXPECT_EQ(svc_.post(path, body, owner_).status, 404) << path;
  }
  // Besides the 404s, no assignment row was written for that branch.
  EXPECT_EQ(count("SELECT COUNT(*) FROM terminal_assignments WHERE branch_id = " + std::to_string(other_branch)), 0);
  // The other shop sees none of this one's accounts.
  EXPECT_EQ(svc_.get("/api/tuu/status", other).body["connected"], false);
  // The other company has no tuu account. Its status says not connected, and listing devices is a
  // 409 rather than an empty list.
  EXPECT_EQ(svc_.get("/api/tuu/devices", other).status, 409);

  // Unassigning empties the branch; disconnecting forgets every terminal of the account.
  auto removed = svc_.post("/api/mercado-pago-point/terminals/unassign", json{{"branch_id", centro_}}, owner_);
  // Unassigning answers the status with the branch's entry gone, leaving an empty array.
  EXPECT_EQ(removed.body["branch_terminals"], json::array());
  // Reconnecting after a disconnect shows no devices: the disconnect removed the account's
  // assignments instead of keeping them for later.
  ASSERT_EQ(svc_.post("/api/tuu/disconnect", json::object(), owner_).status, 200);
  connect_tuu();
  EXPECT_EQ(svc_.get("/api/tuu/status", owner_).body["branch_devices"], json::array());
}

// /api/pos-machines lists one entry per branch that sells at the counter. The entry shows the
// provider whose terminal serves the branch and the terminal's identifier.
TEST_F(Terminals, MachinesOfEveryCounterBranch) {
  connect_tuu();
  connect_mercado_pago();
  assign("tuu", matriz_);
  assign("mercado-pago-point", matriz_);
  auto machines = svc_.get("/api/pos-machines", cashier_);
  ASSERT_EQ(machines.status, 200) << machines.body.dump();
  const json& branches = machines.body["branches"];
  // The seed has three branches, and only two sell at the counter.
  ASSERT_EQ(branches.size(), 2u) << "the warehouse does not sell at the counter";
  // Both tuu and mercado-pago-point are assigned in Casa Matriz. While the company has chosen no
  // provider, the entry shows tuu and its device serial, and `can_query` is false.
  EXPECT_EQ(branches[0], (json{{"branch_id", matriz_},
                               {"branch_name", "Casa Matriz"},
                               {"provider", "tuu"},
                               {"provider_label", "TUU"},
                               {"identifier", "TUU-SIM-000101"},
                               {"can_query", false}}));
  EXPECT_EQ(branches[1]["branch_id"], centro_);
  // A branch with no assignment keeps its entry, with null provider and identifier.
  EXPECT_EQ(branches[1]["provider"], nullptr);
  EXPECT_EQ(branches[1]["identifier"], nullptr);
  // The company's chosen provider wins over the rest.
  ASSERT_EQ(svc_.patch("/api/companies/me", json{{"pos_provider", "mercado_pago_point"}}, owner_).status, 200);
  // After the company picks mercado_pago_point, Casa Matriz reports that provider and its assigned
  // terminal. Provider ids use underscores, unlike the hyphens of the URL paths.
  machines = svc_.get("/api/pos-machines", owner_);
  EXPECT_EQ(machines.body["branches"][0]["provider"], "mercado_pago_point");
  EXPECT_EQ(machines.body["branches"][0]["provider_label"], "Mercado Pago Point");
  EXPECT_EQ(machines.body["branches"][0]["identifier"], "POINT-SMART-0001");
}

// The patches run in order on one company, and each is read back as a cashier. A refused patch
// must leave the last accepted values. That is why the four 422 rows expect "mercado_pago_point",
// which the seventh row set.
TEST_F(Terminals, CompanyChoosesHowCardsAreCharged) {
  struct Case {
    json body;
    int status;
    json pos_provider;
    bool transbank_pos_enabled;
  };
  // `transbank_pos_enabled` is only expected true alongside "transbank". A null provider is
  // accepted and stored as null. An unknown name, a non-string provider, a string "true" and a
  // true flag with an unknown provider are each 422.
  const Case cases[] = {
      {{{"pos_provider", "transbank"}, {"transbank_pos_enabled", true}}, 200, "transbank", true},
      {{{"pos_provider", "tuu"}, {"transbank_pos_enabled", false}}, 200, "tuu", false},
      {{{"pos_provider", "transbank_c2c"}}, 200, "transbank_c2c", false},
      {{{"pos_provider", "getnet"}}, 200, "getnet", false},
      {{{"pos_provider", "none"}}, 200, "none", false},
      {{{"pos_provider", nullptr}}, 200, nullptr, false},
      {{{"pos_provider", "mercado_pago_point"}}, 200, "mercado_pago_point", false},
      {{{"pos_provider", "square"}}, 422, "mercado_pago_point", false},
      {{{"pos_provider", 3}}, 422, "mercado_pago_point", false},
      {{{"transbank_pos_enabled", "true"}}, 422, "mercado_pago_point", false},
      {{{"transbank_pos_enabled", true}, {"pos_provider", "mock"}}, 422, "mercado_pago_point", false},
  };
  for (const auto& c : cases) {
    const auto a = svc_.patch("/api/companies/me", c.body, owner_);
    EXPECT_EQ(a.status, c.status) << c.body.dump() << " → " << a.body.dump();
    // Reading the company is open to cashiers, so both fields are checked from a cashier's view.
    const json company = svc_.get("/api/companies/me", cashier_).body;
    EXPECT_EQ(company["pos_provider"], c.pos_provider) << c.body.dump();
    EXPECT_EQ(company["transbank_pos_enabled"], c.transbank_pos_enabled) << c.body.dump();
  }
  // Changing the provider is owner-only, and the refused patch leaves the last accepted value.
  EXPECT_EQ(svc_.patch("/api/companies/me", json{{"pos_provider", "tuu"}}, cashier_).status, 403);
  EXPECT_EQ(svc_.get("/api/companies/me", owner_).body["pos_provider"], "mercado_pago_point");
}

// Starting an authorisation answers a link carrying a `state` parameter. Opening that link
// connects the company that started it, once, within a time limit. Links that are made up, missing
// the state, used twice or expired are refused with 400.
TEST_F(Terminals, MercadoPagoAuthorisationIsSingleUseExpiringAndBoundToTheCompanyThatAsked) {
  EXPECT_EQ(svc_.get("/api/mercado-pago-point/status", owner_).body["connected"], false);
  const auto start = svc_.post("/api/mercado-pago-point/oauth/start", json::object(), owner_);
  ASSERT_EQ(start.status, 200) << start.body.dump();
  const std::string url = start.body["authorization_url"];
  // An rfind at position 0 is a prefix test: the link must begin with the service's public origin
  // followed by the simulated page and `?state=`.
  EXPECT_EQ(url.rfind(svc_.config().public_origin + "/api/mercado-pago-point/oauth/simulated?state=", 0), 0u) << url;
  EXPECT_EQ(url.find(owner_), std::string::npos) << "the session's token never goes in an address";
  // Keeps only the part from "/api/" on, so the test's client, already pointed at the service, can
  // open it. For example, "<origin>/api/…?state=x" becomes "/api/…?state=x".
  const std::string path = url.substr(url.find("/api/"));

  // Another shop's owner starts her own; opening hers connects hers only.
  const std::string other = other_company_owner();
  const auto other_start = svc_.post("/api/mercado-pago-point/oauth/start", json::object(), other);
  const std::string other_url = other_start.body["authorization_url"];
  // Opened with no bearer token: the state alone tells the service which company to connect.
  auto page = svc_.client().Get(other_url.substr(other_url.find("/api/")));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("Cuenta conectada, vuelve a Quelmora"), std::string::npos);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // Only the company whose state was opened is connected. The first owner's account stays
  // disconnected until her own link is used.
  EXPECT_EQ(svc_.get("/api/mercado-pago-point/status", other).body["connected"], true);
  EXPECT_EQ(svc_.get("/api/mercado-pago-point/status", owner_).body["connected"], false);

  page = svc_.client().Get(path);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(svc_.get("/api/mercado-pago-point/status", owner_).body["connected"], true);
  // Used once.
  page = svc_.client().Get(path);
  // A second use of the same state is a 400 whose page says it was already used.
  EXPECT_EQ(page->status, 400);
  EXPECT_NE(page->body.find("ya se usó"), std::string::npos);
  // Made up or expired.
  EXPECT_EQ(svc_.client().Get("/api/mercado-pago-point/oauth/simulated?state=inventado-0123456789abc")->status, 400);
  // A link without any state is refused the same way as a made-up one.
  EXPECT_EQ(svc_.client().Get("/api/mercado-pago-point/oauth/simulated")->status, 400);
  // Disconnecting first makes the expiry check below start from a disconnected account.
  ASSERT_EQ(svc_.post("/api/mercado-pago-point/disconnect", json::object(), owner_).status, 200);
  const std::string late = svc_.post("/api/mercado-pago-point/oauth/start", json::object(), owner_)
                               .body["authorization_url"];
  // 11 * 60 * 1000 = 660000 ms moves the service's clock eleven minutes past the start, and the
  // link opened afterwards is refused.
  advance(11 * 60 * 1000);
  EXPECT_EQ(svc_.client().Get(late.substr(late.find("/api/")))->status, 400);
  // The refused late link did not connect the account.
  EXPECT_EQ(svc_.get("/api/mercado-pago-point/status", owner_).body["connected"], false);
  // Only the hash of a state is kept.
  EXPECT_EQ(count("SELECT COUNT(*) FROM terminal_oauth_states WHERE state_hash = '" +
                  late.substr(late.find("state=") + 6) + "'"),
            0);
}

// A plain TEST with its own service, so the changed setting does not touch the shared fixture.
// `adjusted` builds options whose config has the Mercado Pago application credentials marked
// missing.
TEST(TerminalSettings, MercadoPagoWithoutItsApplicationCredentials) {
  RunningService svc(adjusted([](Config& c) { c.mercado_pago_oauth_configured = false; }));
  const std::string owner = svc.login("duena@tienda-demo.cl");
  // The status exposes the missing configuration. Starting an authorisation is then a 409 whose
  // detail names the two settings to fill in.
  EXPECT_EQ(svc.get("/api/mercado-pago-point/status", owner).body["oauth_configured"], false);
  const auto start = svc.post("/api/mercado-pago-point/oauth/start", json::object(), owner);
  EXPECT_EQ(start.status, 409);
  EXPECT_EQ(start.body["detail"], "Falta configurar MERCADO_PAGO_CLIENT_ID y MERCADO_PAGO_CLIENT_SECRET en el backend.");
}

// Reads a whole file as raw bytes; binary mode keeps the bytes as stored for the substring
// searches. A file that cannot be opened yields an empty string, so a missing -wal file passes the
// checks below.
std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Collects every answer body that could carry a credential and checks that no accepted or refused
// key appears in any of them. It then checks that the database holds the credentials only in
// sealed form.
TEST_F(Terminals, CredentialsAreNeverAnsweredAndNeverStoredInClear) {
  std::vector<json> answers;
  // Keeps only the bodies; status codes do not matter here, since refused answers must not echo
  // keys either.
  auto keep = [&](const RunningService::Answer& a) { answers.push_back(a.body); };
  keep(svc_.post("/api/tuu/connect", json{{"api_key", kTuuKey}}, owner_));
  keep(svc_.post("/api/transbank-c2c/connect",
                 json{{"api_key", kTransbankKey}, {"commerce_code", kCommerceCode}, {"base_url", nullptr}}, owner_));
  // A refused key is not repeated either.
  const std::string refused = "tuu corta";
  keep(svc_.post("/api/tuu/connect", json{{"api_key", refused}}, owner_));
  // Refused because of the one-digit commerce code, yet its key must still not appear in the
  // answer.
  keep(svc_.post("/api/transbank-c2c/connect", json{{"api_key", "tbk corta"}, {"commerce_code", "1"}}, owner_));
  connect_mercado_pago();
  assign("tuu", matriz_);
  assign("transbank-c2c", matriz_);
  assign("mercado-pago-point", matriz_);
  // For each provider: its status as owner and as cashier, a 2000 charge, and after 5 s a query of
  // that charge. Together these cover the answers that could carry a credential.
  for (const char* p : {"tuu", "transbank-c2c", "mercado-pago-point"}) {
    keep(svc_.get(std::string("/api/") + p + "/status", owner_));
    keep(svc_.get(std::string("/api/") + p + "/status", cashier_));
    const auto charge = start(p, 2000, std::string("k-") + p);
    keep(charge);
    advance(5000);
    // `value` gives an empty id when the charge answer lacks the id field, so the query still runs
    // and its body is still searched.
    keep(query(p, charge.body.value(id_field(p), std::string())));
  }
  keep(svc_.get("/api/tuu/devices", owner_));
  keep(svc_.get("/api/mercado-pago-point/terminals", owner_));
  keep(svc_.get("/api/pos-machines", owner_));
  keep(svc_.get("/api/companies/me", owner_));
  keep(svc_.get("/api/auth/me", owner_));
  for (const json& a : answers) {
    const std::string text = a.dump();
    for (const std::string& secret : {std::string(kTuuKey), std::string(kTransbankKey), refused,
                                     std::string("tbk corta"), std::string("mp-sim-access-")}) {
      // Each secret is searched for in each kept body; the message names the secret and the body
      // it was found in.
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
    }
  }

  // Sealed in the rows, and nowhere in the database's files in clear.
  EXPECT_EQ(count("SELECT COUNT(*) FROM terminal_accounts WHERE connected = 1 AND typeof(credentials_sealed) = 'blob'"),
            3);
  // Three accounts are connected with blob credentials. The tuu row's blob is then opened with the
  // service's own secrets object. It must give exactly the JSON dump of {"api_key": key}, which
  // shows the blob holds that text sealed and can be reversed with the service's key.
  Stmt sealed = db_->prepare("SELECT credentials_sealed FROM terminal_accounts WHERE provider = 'tuu'");
  ASSERT_TRUE(sealed.step());
  const std::string clear = json{{"api_key", kTuuKey}}.dump();
  EXPECT_EQ(svc_.service().state().secrets->open(sealed.blob_at(0)), clear);
  // Resetting ends the statement's read before the checkpoint runs, so the open read does not hold
  // it back.
  sealed.reset();
  // A FULL checkpoint copies the write-ahead log into the main file, so both files are searched
  // with what the database has actually written.
  db_->exec("PRAGMA wal_checkpoint(FULL)");
  const std::filesystem::path db_file(svc_.config().db_path);
  // The main database file and its "-wal" companion are each searched for the raw keys and the
  // access-token fragment.
  for (const auto& file : {db_file, std::filesystem::path(db_file.string() + "-wal")}) {
    const std::string bytes = file_bytes(file);
    EXPECT_EQ(bytes.find(kTuuKey), std::string::npos) << file;
    EXPECT_EQ(bytes.find(kTransbankKey), std::string::npos) << file;
    EXPECT_EQ(bytes.find("mp-sim-access-"), std::string::npos) << file;
  }
}

// A restarted service (here a second one on the same file) opens what the first sealed; one with
// another key cannot, and says to connect again instead of charging.
TEST_F(Terminals, SealedCredentialsOpenAfterARestartOnlyWithTheSameKey) {
  connect_tuu();
  assign("tuu", matriz_);
  // The path the fixture's service uses; both later services open this same file.
  const std::string db_path = svc_.config().db_path;
  {
    // Scoped so this second service is destroyed at the closing brace, before the one with another
    // key opens the file. It runs with the default key setting but a fresh login.
    RunningService again(adjusted([&](Config& c) { c.db_path = db_path; }));
    // A tuu charge in Casa Matriz. It can only be sent if this service opens the credentials the
    // first one sealed, so a 200 proves the restart case.
    const auto a = again.post("/api/tuu/payments",
                              json{{"amount_clp", 1500}, {"ticket_number", "77"}, {"branch_id", matriz_},
                                   {"client_key", "after-restart"}},
                              again.login("duena@tienda-demo.cl"));
    EXPECT_EQ(a.status, 200) << a.body.dump();
  }
  // Replaces the secret key, so the tuu credentials sealed under the earlier key are expected not
  // to open.
  RunningService other_key(adjusted([&](Config& c) {
    c.db_path = db_path;
    c.secret_key = "000819304d06603ce44daf5fc05ed62e689b1ee62bc7f7831c7e8cec6557a7c0";
  }));
  const auto refused = other_key.post("/api/tuu/payments",
                                      json{{"amount_clp", 1500}, {"ticket_number", "78"}, {"branch_id", matriz_},
                                           {"client_key", "other-key"}},
                                      other_key.login("duena@tienda-demo.cl"));
  // Unopenable credentials give a 409 asking to connect again, not a charge sent with broken
  // credentials.
  EXPECT_EQ(refused.status, 409) << refused.body.dump();
  EXPECT_NE(refused.body.dump().find("Vuelve a conectar la cuenta"), std::string::npos);
  // Only the first restart's charge was stored; the refused one left no row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM terminal_payments"), 1);
}

}  // namespace
}  // namespace quelmora::service::testing
