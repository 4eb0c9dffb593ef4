// The company and its branches as the screens read them: the same records the session carries,
// for every role, with the branches that take pickups marked.

#include <gtest/gtest.h>

#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

class CompanyAndBranches : public ::testing::Test {
 protected:
  RunningService svc_;
  std::string cashier_ = svc_.login("caja@tienda-demo.cl");
  std::string owner_ = svc_.login("duena@tienda-demo.cl");
  std::unique_ptr<Db> db_ = svc_.open_db();

  json me(const std::string& token) {
    const auto answer = svc_.get("/api/auth/me", token);
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    return answer.body;
  }
  static std::vector<std::string> names(const json& branches) {
    std::vector<std::string> out;
    for (const auto& b : branches) out.push_back(b["name"].get<std::string>());
    return out;
  }
};

TEST_F(CompanyAndBranches, MyCompanyIsTheSessionsCompanyForEveryRole) {
  for (const auto& token : {owner_, cashier_}) {
    const auto company = svc_.get("/api/companies/me", token);
    ASSERT_EQ(company.status, 200) << company.body.dump();
    EXPECT_EQ(company.body, me(token)["company"]);
    EXPECT_EQ(company.body["name"], "Tienda Demo");
    // The settings the screens read are there with their defaults.
    EXPECT_EQ(company.body["seller_selection_mode"], "required");
  }
  // A setting changed by the owner is what both read next.
  ASSERT_EQ(svc_.patch("/api/companies/me", json{{"ticket_copies", 1}}, owner_).status, 200);
  EXPECT_EQ(svc_.get("/api/companies/me", cashier_).body["ticket_copies"], 1);
  EXPECT_EQ(svc_.get("/api/companies/me").status, 401);
}

TEST_F(CompanyAndBranches, BranchesAreTheCompanysInItsOrderForEveryRole) {
  for (const auto& token : {owner_, cashier_}) {
    const auto all = svc_.get("/api/branches", token);
    ASSERT_EQ(all.status, 200) << all.body.dump();
    // A cashier's screens show the other branches too, never another company's.
    EXPECT_EQ(names(all.body), (std::vector<std::string>{"Casa Matriz", "Sucursal Centro", "Bodega"}));
    EXPECT_EQ(all.body, me(token)["branches"]);
    for (const auto& b : all.body) {
      for (const char* field : {"id", "name", "sells_at_counter", "is_pickup_location", "ticket_printer_name",
                                "label_printer_name"}) {
        EXPECT_TRUE(b.contains(field)) << field << " " << b.dump();
      }
    }
    EXPECT_EQ(svc_.get("/api/branches?include_archived=true", token).body, all.body);
    EXPECT_EQ(svc_.get("/api/branches?purpose=stock", token).body, all.body);
    const auto counters = svc_.get("/api/branches?purpose=pos", token);
    ASSERT_EQ(counters.status, 200);
    EXPECT_EQ(names(counters.body), (std::vector<std::string>{"Casa Matriz", "Sucursal Centro"}));
  }
  EXPECT_EQ(svc_.get("/api/branches?purpose=todo", owner_).status, 422);
  EXPECT_EQ(svc_.get("/api/branches").status, 401);
}

TEST_F(CompanyAndBranches, TheDemoCentreTakesPickupsAndTheFlagFollowsTheBranch) {
  auto pickups = [&](const std::string& token) {
    std::vector<std::string> out;
    const json session = me(token);
    for (const auto& b : session["branches"]) {
      if (b["is_pickup_location"] == true) out.push_back(b["name"].get<std::string>());
    }
    return out;
  };
  EXPECT_EQ(pickups(owner_), std::vector<std::string>{"Sucursal Centro"});
  EXPECT_EQ(pickups(cashier_), std::vector<std::string>{"Sucursal Centro"});
  db_->run("UPDATE branches SET is_pickup_location = 1 WHERE name = 'Casa Matriz'");
  EXPECT_EQ(pickups(cashier_), (std::vector<std::string>{"Casa Matriz", "Sucursal Centro"}));
  const auto listed = svc_.get("/api/branches", cashier_);
  EXPECT_EQ(listed.body[0]["is_pickup_location"], true);
  EXPECT_EQ(listed.body[2]["is_pickup_location"], false);
}

}  // namespace
}  // namespace quelmora::service::testing
