#pragma once

// A small shop made to measure for the catalogue's tests: a second shop registered the way a new
// owner does, a second branch, and products created through the real product form operation.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "common/rut.hpp"
#include "store/db.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {

class SmallShop : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto reg = svc_.post("/api/auth/register", json{{"company_name", "Joyas del Sur"},
                                                          {"company_rut", format_rut(12345678)},
                                                          {"full_name", "Olga Tapia"},
                                                          {"email", "olga@joyas.cl"},
                                                          {"password", "Otra2026!"},
                                                          {"accepted_terms", true}});
    ASSERT_EQ(reg.status, 201) << reg.body.dump();
    owner_ = reg.body["access_token"];
    company_ = reg.body["company"]["id"];
    first_ = *db_->scalar("SELECT id FROM branches WHERE company_id = ?", company_);
    db_->run("INSERT INTO branches (company_id, name, sells_at_counter, created_at) VALUES (?, 'Bodega Sur', 0, ?)",
             company_, "2026-01-01T00:00:00Z");
    second_ = db_->last_insert_id();
  }

  // Creates a product through createProduct; answers its id.
  std::int64_t create(json body) {
    if (!body.contains("price")) body["price"] = 1000;
    const auto a = svc_.post("/api/products", body, owner_);
    EXPECT_EQ(a.status, 201) << a.body.dump();
    return a.body.value("id", std::int64_t{0});
  }
  json stock(std::int64_t branch, json quantity) { return json{{"branch_id", branch}, {"quantity", quantity}, {"reorder_point", nullptr}}; }

  RunningService::Answer del(const std::string& path, const std::string& token) {
    const auto r = svc_.client().Delete(path.c_str(), bearer(token));
    RunningService::Answer a;
    if (!r) {
      ADD_FAILURE() << "no answer from " << path;
      return a;
    }
    a.status = r->status;
    a.body = r->body.empty() ? json() : json::parse(r->body, nullptr, false);
    return a;
  }

  // The ids of every item of the list's answer.
  static std::set<std::int64_t> ids_of(const json& answer) {
    std::set<std::int64_t> ids;
    for (const auto& item : answer["items"]) ids.insert(item["id"].get<std::int64_t>());
    return ids;
  }

  RunningService svc_;
  std::unique_ptr<Db> db_ = svc_.open_db();
  std::string owner_;
  std::int64_t company_ = 0;
  std::int64_t first_ = 0;
  std::int64_t second_ = 0;
};

}  // namespace quelmora::service::testing
