// Matching a path to its route. Routes are skipped by the literal start of their pattern before the
// expression runs, so the cases are the patterns whose start is not plain text.

#include <gtest/gtest.h>

#include "http/router.hpp"

namespace quelmora::service::testing {
namespace {

struct RouteCase {
  const char* pattern;
  const char* path;
  bool matches;
};

TEST(Router, APathFindsItsRouteWhateverThePatternStartsWith) {
  const RouteCase cases[] = {
      {"/api/sales/([0-9]+)", "/api/sales/12", true},
      {"/api/sales/([0-9]+)", "/api/sale/12", false},
      {"/api/items?", "/api/item", true},            // the quantifier makes the last letter optional
      {"/api/items*", "/api/item", true},
      {"/api/x{0,1}y", "/api/y", true},
      {"/a/one|/b/two", "/b/two", true},             // an alternative with another start
      {"/api/(?:cash|caja)/current", "/api/caja/current", true},
      {"\\/api/escaped", "/api/escaped", true},
  };
  for (const auto& c : cases) {
    Router router;
    router.get(c.pattern, Access::Public, [](RequestContext&) {});
    const auto match = router.find("GET", c.path);
    EXPECT_EQ(match.route != nullptr, c.matches) << c.pattern << " against " << c.path;
  }
}

TEST(Router, CapturedPartsAndTheMethodsOfAPathAreReported) {
  Router router;
  router.get("/api/sessions/([0-9]+)/movements/([0-9]+)", Access::Public, [](RequestContext&) {});
  router.post("/api/sessions/([0-9]+)/movements/([0-9]+)", Access::Public, [](RequestContext&) {});
  const auto match = router.find("DELETE", "/api/sessions/4/movements/9");
  EXPECT_EQ(match.route, nullptr);
  EXPECT_EQ(match.allowed, (std::vector<std::string>{"GET", "POST"}));
  const auto found = router.find("POST", "/api/sessions/4/movements/9");
  ASSERT_NE(found.route, nullptr);
  EXPECT_EQ(found.params, (std::vector<std::string>{"4", "9"}));
}

}  // namespace
}  // namespace quelmora::service::testing
