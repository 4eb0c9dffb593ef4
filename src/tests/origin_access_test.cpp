#include "lib/origin_access.hpp"

#include <gtest/gtest.h>

namespace quelmora {
namespace {

TEST(OriginAccess, AllowsOnlyTheLocalSchemeAndTheServiceOrigin) {
  const struct {
    const char* page;
    bool allowed;
  } cases[] = {
      {"quelmora://app/", true},
      {"quelmora://app/vender?x=1#y", true},
      {"http://127.0.0.1:8787/", true},
      {"http://127.0.0.1:8787", true},
      {"http://127.0.0.1:8787/ventas/12?q=1", true},
      {"HTTP://127.0.0.1:8787/", true},
      {"http://cajero:secreto@127.0.0.1:8787/", true},
      {"http://127.0.0.1:8788/", false},
      {"http://127.0.0.1/", false},
      {"https://127.0.0.1:8787/", false},
      {"http://localhost:8787/", false},
      {"http://127.0.0.2:8787/", false},
      {"http://127.0.0.1:8787.evil.test/", false},
      {"http://127.0.0.1:8787@evil.test/", false},
      {"http://evil.test/?http://127.0.0.1:8787/", false},
      {"about:blank", false},
      {"about:srcdoc", false},
      {"data:text/html,<p>x</p>", false},
      {"blob:http://127.0.0.1:8787/5c0e", false},
      {"file:///home/caja/index.html", false},
      {"", false},
  };
  const OriginAccess access("http://127.0.0.1:8787");
  const OriginAccess access_with_slash("http://127.0.0.1:8787/");
  for (const auto& c : cases) {
    EXPECT_EQ(access.allows(c.page), c.allowed) << c.page;
    EXPECT_EQ(access_with_slash.allows(c.page), c.allowed) << c.page << " (origin set with a trailing slash)";
  }
  EXPECT_EQ(access_with_slash.service_origin(), "http://127.0.0.1:8787");
}

TEST(OriginAccess, ComparesDefaultPortsAndHostCase) {
  const OriginAccess access("https://POS.Quelmora.cl/");
  EXPECT_EQ(access.service_origin(), "https://pos.quelmora.cl");
  EXPECT_TRUE(access.allows("https://pos.quelmora.cl:443/vender"));
  EXPECT_TRUE(access.allows("https://pos.quelmora.cl/"));
  EXPECT_FALSE(access.allows("https://pos.quelmora.cl:8443/"));
  EXPECT_FALSE(access.allows("http://pos.quelmora.cl/"));
  EXPECT_FALSE(access.allows("https://evil.pos.quelmora.cl/"));
}

TEST(OriginAccess, RefusesAServiceOriginThatIsNotHttp) {
  EXPECT_THROW(OriginAccess("127.0.0.1:8787"), std::invalid_argument);
  EXPECT_THROW(OriginAccess("ftp://127.0.0.1/"), std::invalid_argument);
  EXPECT_THROW(OriginAccess(""), std::invalid_argument);
}

}  // namespace
}  // namespace quelmora
