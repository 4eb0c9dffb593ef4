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
  // The company's branches, in the company's order, as every answer shows them.
  json branches() const;
  // The running support session (who entered, which company), or null.
  json impersonation() const;

  // Throws 404 unless the branch belongs to the caller's company.
  void require_branch(std::int64_t branch_id) const;
  // For operations done in one branch: 404 unless the branch is the company's, and 403 unless
  // the caller works there. Owners work in every branch of theirs; anybody else only in their
  // own (`default_branch_id`), whatever the screen sends.
  void require_branch_for_caller(std::int64_t branch_id) const;

  // The people a sale of the branch may be credited to: the owners, who sell anywhere, and the
  // users whose own branch it is; active, never the maker's staff. Ordered by name.
  json branch_sellers(std::int64_t branch_id) const;
  bool is_branch_seller(std::int64_t user_id, std::int64_t branch_id) const;

 private:
  Db& db_;
  const AuthContext& auth_;
};

}  // namespace quelmora::service
