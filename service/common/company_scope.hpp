#pragma once

#include <cstdint>

#include "auth/auth.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// The only door to company data for a signed-in caller: every read goes through the caller's
// company, so an id from another shop answers "not found" instead of its data.
class CompanyScope {
 public:
  CompanyScope(Db& db, const AuthContext& auth) : db_(db), auth_(auth) {}

  std::int64_t company_id() const { return auth_.company_id; }
  const AuthContext& auth() const { return auth_; }
  Db& db() const { return db_; }

  json user() const;
  // Core fields, the support switch, and every setting merged over its default.
  json company() const;
  json branches() const;
  // The running support session (who entered, which company), or null.
  json impersonation() const;

  // Throws 404 unless the branch belongs to the caller's company.
  void require_branch(std::int64_t branch_id) const;

 private:
  Db& db_;
  const AuthContext& auth_;
};

}  // namespace quelmora::service
