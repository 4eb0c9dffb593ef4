// The public sign-in helpers (reset link, recovery link, phone approval) asked again and again:
// refused alike for addresses with and without an account, per address and per caller, and never
// at the cost of the link already sent.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

constexpr const char* kOwner = "duena@tienda-demo.cl";
constexpr const char* kPartner = "socia@tienda-demo.cl";  // has a confirmed recovery address
constexpr const char* kPartnerRecovery = "rocio.vera@correo.cl";
const std::vector<std::string> kHelpers{"/api/auth/forgot-password", "/api/auth/recovery/request",
                                        "/api/auth/login/passwordless"};

// One JSON POST from another loopback address, as another caller would send it: the status.
int post_from(const char* source_ip, int port, const std::string& path, const json& body) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  inet_pton(AF_INET, source_ip, &source.sin_addr);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<uint16_t>(port));
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
    close(fd);
    return -1;
  }
  const std::string text = body.dump();
  const std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                              "Connection: close\r\nContent-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text;
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buf[4096];
  for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
  close(fd);
  if (answer.rfind("HTTP/1.1 ", 0) != 0) return -1;
  return std::stoi(answer.substr(9, 3));
}

ServiceOptions with_limits(int per_address, int per_caller) {
  ServiceOptions options;
  options.adjust = [=](Config& c) {
    c.helper_requests_per_address = per_address;
    c.helper_requests_per_caller = per_caller;
  };
  return options;
}

// The keys of an answer's body, with what does not depend on the address (texts) kept whole.
json shape_of(const RunningService::Answer& a) {
  json shape{{"status", a.status}};
  if (a.body.is_object()) {
    for (const auto& [k, v] : a.body.items()) shape[k] = v.is_string() && k != "detail" && k != "message" ? json("…") : v;
  }
  return shape;
}

TEST(HelperLimits, AnAddressAskingTooOftenIsRefusedAlikeWithOrWithoutAnAccount) {
  RunningService svc(with_limits(3, 1000));
  for (const auto& path : kHelpers) {
    SCOPED_TRACE(path);
    std::vector<json> known, unknown;
    for (int i = 0; i < 4; ++i) {
      known.push_back(shape_of(svc.post(path, {{"email", kOwner}})));
      unknown.push_back(shape_of(svc.post(path, {{"email", "nadie@tienda-demo.cl"}})));
    }
    EXPECT_EQ(known, unknown);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(known[static_cast<std::size_t>(i)]["status"], 200) << known[i];
    EXPECT_EQ(known[3]["status"], 429);
    EXPECT_TRUE(known[3]["detail"].is_string());
    // The address as typed differently is the same address; another address is not held up.
    EXPECT_EQ(svc.post(path, {{"email", " DUENA@Tienda-Demo.cl "}}).status, 429);
    EXPECT_EQ(svc.post(path, {{"email", "caja@tienda-demo.cl"}}).status, 200);
  }
  EXPECT_EQ(svc.message_count("nadie@tienda-demo.cl"), 0);

  // Once the window is over the address may ask again.
  svc.open_db()->exec("UPDATE sign_in_helper_requests SET window_started_at = '2020-01-01T00:00:00Z'");
  for (const auto& path : kHelpers) EXPECT_EQ(svc.post(path, {{"email", kOwner}}).status, 200) << path;
}

TEST(HelperLimits, PhoneApprovalsNeverRefuseOnlyAddressesWithAnAccount) {
  // With a generous address limit, the account's own cap on waiting approvals is reached first:
  // it must not show, or the refusal would tell which addresses have accounts.
  RunningService svc(with_limits(10, 1000));
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const auto known = svc.post("/api/auth/login/passwordless", {{"email", kOwner}});
    const auto unknown = svc.post("/api/auth/login/passwordless", {{"email", "nadie@tienda-demo.cl"}});
    EXPECT_EQ(known.status, 200) << known.body;
    EXPECT_EQ(shape_of(known), shape_of(unknown));
  }
  // The phone was not pestered beyond the cap.
  EXPECT_LE(svc.open_db()->scalar("SELECT COUNT(*) FROM mobile_approvals WHERE status = 'pending'"), 5);
}

TEST(HelperLimits, ACallerAskingTooOftenIsRefusedWhateverTheAddress) {
  RunningService svc(with_limits(1000, 4));
  for (const auto& path : kHelpers) {
    SCOPED_TRACE(path);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(svc.post(path, {{"email", "persona" + std::to_string(i) + "@correo.cl"}}).status, 200);
    }
    const auto refused = svc.post(path, {{"email", kOwner}});
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body, svc.post(path, {{"email", "otra@correo.cl"}}).body);
    // Another caller is not held up, for the very same address.
    EXPECT_EQ(post_from("127.0.0.2", svc.service().port(), path, {{"email", kOwner}}), 200);
  }
  // The refused caller's requests sent nothing: the owner got only what the other caller asked
  // for (a reset link and a phone approval; she has no recovery address).
  EXPECT_EQ(svc.message_count(kOwner), 2);
}

TEST(HelperLimits, AskingAgainKeepsTheResetLinkAlreadySentWorking) {
  RunningService svc;
  std::vector<std::string> links;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(svc.post("/api/auth/forgot-password", {{"email", kOwner}}).status, 200);
    links.push_back(token_in_link(svc.last_message(kOwner)["link"]));
  }
  EXPECT_EQ(svc.message_count(kOwner), 3);
  // Somebody else asking again cannot kill the link in the inbox…
  EXPECT_EQ(svc.post("/api/auth/forgot-password", {{"email", kOwner}}).status, 429);
  EXPECT_EQ(svc.message_count(kOwner), 3);
  const auto reset = svc.post("/api/auth/reset-password", {{"token", links[0]}, {"password", "Nueva-clave-1"}});
  ASSERT_EQ(reset.status, 200) << reset.body;
  EXPECT_FALSE(svc.login(kOwner, "Nueva-clave-1").empty());
  // …and once one link is used, the others are spent with it.
  for (std::size_t i = 1; i < links.size(); ++i) {
    const auto spent = svc.post("/api/auth/reset-password", {{"token", links[i]}, {"password", "Otra-clave-22"}});
    EXPECT_EQ(spent.status, 400);
    EXPECT_EQ(spent.body["detail"], "Este link no es válido o ya se usó. Pide uno nuevo.");
  }
  EXPECT_FALSE(svc.login(kOwner, "Nueva-clave-1").empty());
}

TEST(HelperLimits, AskingAgainKeepsTheRecoveryLinkAlreadySentWorking) {
  RunningService svc;
  ASSERT_EQ(svc.post("/api/auth/recovery/request", {{"email", kPartner}}).status, 200);
  const std::string first = token_in_link(svc.last_message(kPartnerRecovery)["link"]);
  ASSERT_EQ(svc.post("/api/auth/recovery/request", {{"email", kPartner}}).status, 200);
  const std::string second = token_in_link(svc.last_message(kPartnerRecovery)["link"]);
  ASSERT_NE(first, second);

  const auto signed_in = svc.post("/api/auth/recovery/login", {{"token", first}});
  ASSERT_EQ(signed_in.status, 200) << signed_in.body;
  EXPECT_EQ(signed_in.body["user"]["email"], kPartner);
  EXPECT_EQ(svc.post("/api/auth/recovery/login", {{"token", second}}).status, 400);
  EXPECT_EQ(svc.post("/api/auth/recovery/login", {{"token", first}}).status, 400);
}

}  // namespace
}  // namespace quelmora::service::testing
