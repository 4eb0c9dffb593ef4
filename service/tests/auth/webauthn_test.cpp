// Fingerprint credentials: the CBOR reader against well-formed, malformed and random input, and
// the registration and assertion checks against a software authenticator over real HTTP.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "auth/auth.hpp"
#include "auth/webauthn/cbor.hpp"
#include "auth/webauthn/verify.hpp"
#include "common/base64url.hpp"
#include "support/soft_authenticator.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

namespace cbor = quelmora::service::cbor;

// Turns each pair of hex digits into one byte; "1903e8", for example, gives three bytes. The i + 1
// < size test drops a lone trailing digit, and std::stoi throws std::invalid_argument on a pair it
// cannot parse.
std::string hex(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  return out;
}

// Each expectation pairs an input with its decoded value. Together they cover integers of several
// widths, negatives, byte and text strings, floats, simple values, maps with text and integer
// keys, nested arrays, and decode_prefix.
TEST(Cbor, DecodesWhatAuthenticatorsSend) {
  EXPECT_EQ(cbor::decode(hex("00")).as_int(), 0);
  EXPECT_EQ(cbor::decode(hex("17")).as_int(), 23);
  EXPECT_EQ(cbor::decode(hex("1818")).as_int(), 24);
  EXPECT_EQ(cbor::decode(hex("1903e8")).as_int(), 1000);
  EXPECT_EQ(cbor::decode(hex("1b000000e8d4a51000")).as_int(), 1000000000000);
  EXPECT_EQ(cbor::decode(hex("20")).as_int(), -1);
  EXPECT_EQ(cbor::decode(hex("3901ff")).as_int(), -512);
  // A value too large for the signed result makes as_int report failure as a false result rather
  // than a wrapped number.
  EXPECT_FALSE(cbor::decode(hex("1bffffffffffffffff")).as_int());
  EXPECT_EQ(cbor::decode(hex("4401020304")).bytes, hex("01020304"));
  // A text string ends up in the same bytes member as a byte string.
  EXPECT_EQ(cbor::decode(hex("6449455446")).bytes, "IETF");
  EXPECT_EQ(cbor::decode(hex("f93c00")).real, 1.0);
  EXPECT_EQ(cbor::decode(hex("fa47c35000")).real, 100000.0);
  EXPECT_EQ(cbor::decode(hex("f5")).type, cbor::Type::True);
  EXPECT_EQ(cbor::decode(hex("f6")).type, cbor::Type::Null);
  const cbor::Value map = cbor::decode(hex("a2616101200a"));  // {"a": 1, -1: 10}
  ASSERT_TRUE(map.is_map());
  EXPECT_EQ(map.find("a")->as_int(), 1);
  EXPECT_EQ(map.find(-1)->as_int(), 10);
  // find answers nullptr for a key the map does not hold.
  EXPECT_EQ(map.find("b"), nullptr);
  const cbor::Value nested = cbor::decode(hex("8301820203820405"));  // [1, [2, 3], [4, 5]]
  ASSERT_EQ(nested.items.size(), 3u);
  EXPECT_EQ(nested.items[2].items[1].as_int(), 5);
  // decode_prefix reads one item and reports how many bytes it took, leaving the rest unread.
  // decode refuses the same kind of leftover, as the "trailing bytes" case below shows.
  std::size_t used = 0;
  cbor::decode_prefix(hex("a10102ffff"), used);
  EXPECT_EQ(used, 3u);
}

// Each malformed input must throw CborError in particular. The cases cover truncation, declared
// lengths larger than the input, unsupported indefinite lengths and tags, repeated or non-scalar
// keys, trailing bytes, and nesting depth.
TEST(Cbor, RefusesMalformedInput) {
  const std::vector<std::pair<const char*, std::string>> cases{
      {"empty", ""},
      {"truncated integer", hex("19 03")},
      {"truncated string", hex("4501020304")},
      {"string longer than input", hex("5bffffffffffffffff00")},
      {"array longer than input", hex("9bffffffffffffffff")},
      {"map longer than input", hex("bbffffffffffffffff")},
      {"too many items", hex("9864") + std::string(100, '\0')},
      {"indefinite string", hex("5f4101ff")},
      {"indefinite array", hex("9f01ff")},
      {"tag", hex("c11a514b67b0")},
      {"reserved info", hex("1c")},
      {"break alone", hex("ff")},
      {"repeated key", hex("a2010201 03")},
      {"array key", hex("a18001")},
      {"trailing bytes", hex("0000")},
      {"too deep", std::string(20, '\x81') + hex("00")},
  };
  for (const auto& [name, input] : cases) {
    SCOPED_TRACE(name);
    EXPECT_THROW(cbor::decode(input), cbor::CborError);
  }
}

// Ensures that neither the decoder nor the whole registration check ever fails with anything other
// than its own error type. The fixed seed makes every run mutate the inputs the same way, so a
// failure can be reproduced.
TEST(Cbor, RandomAndMutatedInputEitherDecodesOrIsRefused) {
  // The origin only feeds the client data; nothing is sent over HTTP here. The authenticator is
  // used just to obtain a valid attestation object to mutate.
  SoftAuthenticator authenticator("http://localhost:1");
  const json options{{"challenge", "AAAA"}, {"rp", {{"id", "localhost"}}}, {"user", {{"id", "AAAA"}}}};
  const std::string valid =
      *base64url_decode(authenticator.register_for(options)["response"]["attestationObject"].get<std::string>());
  std::mt19937 rng(20260501);
  const webauthn::RelyingParty rp{"localhost", {"http://localhost:1"}};
  for (int i = 0; i < 20000; ++i) {
    std::string input = valid;
    // Every fourth round uses 0 to 63 random bytes. The other rounds overwrite 1 to 4 random
    // positions of the valid object, and on rounds divisible by 3 they also truncate it.
    if (i % 4 == 0) {
      input.resize(rng() % 64);
      for (auto& c : input) c = static_cast<char>(rng());
    } else {
      for (int flips = 1 + static_cast<int>(rng() % 4); flips > 0; --flips) {
        input[rng() % input.size()] = static_cast<char>(rng());
      }
      if (i % 3 == 0) input.resize(rng() % input.size());
    }
    // Only CborError is caught. Any other exception escapes the loop and fails the test.
    try {
      cbor::decode(input);
    } catch (const cbor::CborError&) {
    }
    // The whole registration check takes the same input without failing in any other way.
    json credential = authenticator.register_for(options);
    credential["response"]["attestationObject"] = base64url_encode(input);
    try {
      // verify_registration may fail only with WebauthnError; the catch lets nothing else through.
      webauthn::verify_registration(rp, "AAAA", credential);
    } catch (const webauthn::WebauthnError&) {
    }
  }
}

// Runs the registration and sign-in ceremonies over HTTP against the running service, with the
// owner's password session as the starting point.
class Fingerprint : public ::testing::Test {
 protected:
  void SetUp() override {
    // The origin is built from the port actually bound, because the service compares it with the
    // origin the authenticator writes into its client data.
    origin_ = "http://localhost:" + std::to_string(svc_.service().port());
    owner_ = svc_.login("duena@tienda-demo.cl");
  }

  // Registers the authenticator for the owner; answers the verify answer.
  RunningService::Answer enrol(SoftAuthenticator& authenticator, const std::string& token) {
    // The ceremony_id from these options goes back with the verify call, which is how the server
    // matches the answer to the challenge it issued.
    const auto options = svc_.post("/api/webauthn/register/options", {{"resident_key", "preferred"}}, token);
    EXPECT_EQ(options.status, 200) << options.body;
    return svc_.post("/api/webauthn/register/verify",
                     {{"credential", authenticator.register_for(options.body)},
                      {"device_name", "Mi notebook"},
                      {"ceremony_id", options.body["ceremony_id"]}},
                     token);
  }

  // Sign-in needs no token. It asks for options by email, then sends back the signed assertion
  // together with the same ceremony_id.
  RunningService::Answer sign_in(SoftAuthenticator& authenticator, const std::string& email = "duena@tienda-demo.cl") {
    const auto options = svc_.post("/api/auth/webauthn/login/options", {{"email", email}});
    EXPECT_EQ(options.status, 200) << options.body;
    return svc_.post("/api/auth/webauthn/login/verify",
                     {{"email", email},
                      {"credential", authenticator.sign_for(options.body)},
                      {"ceremony_id", options.body["ceremony_id"]}});
  }

  RunningService svc_;
  std::string origin_;
  std::string owner_;
};

TEST_F(Fingerprint, RegisteredCredentialSignsIn) {
  // Before anything is registered, the owner gets the same 404 as an address that has no account.
  EXPECT_EQ(svc_.post("/api/auth/webauthn/login/options", {{"email", "duena@tienda-demo.cl"}}).status, 404);
  EXPECT_EQ(svc_.post("/api/auth/webauthn/login/options", {{"email", "nadie@tienda-demo.cl"}}).status, 404);

  SoftAuthenticator authenticator(origin_);
  const auto options = svc_.post("/api/webauthn/register/options", json::object(), owner_).body;
  EXPECT_EQ(options["rp"]["id"], "localhost");
  EXPECT_EQ(options["authenticatorSelection"]["residentKey"], "preferred");
  // The options demand user verification and ask for, but do not require, a resident key.
  EXPECT_EQ(options["authenticatorSelection"]["userVerification"], "required");
  const auto enrolled = enrol(authenticator, owner_);
  ASSERT_EQ(enrolled.status, 201) << enrolled.body;
  const json list = svc_.get("/api/webauthn/credentials", owner_).body;
  EXPECT_EQ(list["has_credentials"], true);
  ASSERT_EQ(list["credentials"].size(), 1u);
  EXPECT_EQ(list["credentials"][0]["id"], enrolled.body["credential_id"]);
  EXPECT_EQ(list["credentials"][0]["device_name"], "Mi notebook");
  // last_used_at stays null until the first sign-in with the credential.
  EXPECT_TRUE(list["credentials"][0]["last_used_at"].is_null());

  // The email in upper case still finds the owner's credential, so the lookup ignores case.
  const auto login_options = svc_.post("/api/auth/webauthn/login/options", {{"email", "DUENA@tienda-demo.cl"}}).body;
  EXPECT_EQ(login_options["rpId"], "localhost");
  // The only credential allowed for sign-in is this authenticator's, in base64url.
  EXPECT_EQ(login_options["allowCredentials"][0]["id"], base64url_encode(authenticator.credential_id()));
  const auto signed_in = sign_in(authenticator);
  ASSERT_EQ(signed_in.status, 200) << signed_in.body;
  EXPECT_EQ(signed_in.body["user"]["email"], "duena@tienda-demo.cl");
  EXPECT_EQ(svc_.get("/api/auth/me", signed_in.body["access_token"]).status, 200);
  EXPECT_TRUE(svc_.get("/api/webauthn/credentials", owner_).body["credentials"][0]["last_used_at"].is_string());
  // One sign-in raised the stored counter to 1.
  EXPECT_EQ(svc_.open_db()->scalar("SELECT sign_count FROM webauthn_credentials"), 1);
  // A second registration of the same authenticator is refused.
  authenticator.counter = 0;
  // The authenticator keeps its credential id, so the second enrolment conflicts with the stored
  // row and gets 409.
  EXPECT_EQ(enrol(authenticator, owner_).status, 409);
}

// Only self-attested "packed" is shown accepted. A "fido-u2f" statement is refused with 400.
TEST_F(Fingerprint, PackedSelfAttestationIsAcceptedAndOtherFormatsAreNot) {
  SoftAuthenticator packed(origin_);
  packed.format = "packed";
  EXPECT_EQ(enrol(packed, owner_).status, 201);
  SoftAuthenticator odd(origin_);
  odd.format = "fido-u2f";
  EXPECT_EQ(enrol(odd, owner_).status, 400);
}

TEST_F(Fingerprint, RegistrationRefusesWhatABrowserWouldNotSend) {
  struct Case {
    const char* name;
    std::function<void(SoftAuthenticator&)> spoil;
  };
  // Each case spoils one thing a real browser would get right. Flag 0x01 sets only user presence
  // and 0x04 only user verification; both bits are needed, so each alone is refused.
  const std::vector<Case> cases{
      {"another origin", [](SoftAuthenticator& a) { a.origin = "http://evil.example"; }},
      {"another relying party", [](SoftAuthenticator& a) { a.rp_id_override = "evil.example"; }},
      {"user not verified", [](SoftAuthenticator& a) { a.flags = 0x01; }},
      {"user not present", [](SoftAuthenticator& a) { a.flags = 0x04; }},
      {"a sign-in answer", [](SoftAuthenticator& a) { a.type_override = "webauthn.get"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SoftAuthenticator authenticator(origin_);
    c.spoil(authenticator);
    const auto answer = enrol(authenticator, owner_);
    EXPECT_EQ(answer.status, 400) << answer.body;
  }
  // No refused case left a credential behind.
  EXPECT_EQ(svc_.get("/api/webauthn/credentials", owner_).body["has_credentials"], false);
}

TEST_F(Fingerprint, AssertionsAreRefusedWhenAnythingIsOff) {
  SoftAuthenticator authenticator(origin_);
  ASSERT_EQ(enrol(authenticator, owner_).status, 201);
  ASSERT_EQ(sign_in(authenticator).status, 200);

  struct Case {
    const char* name;
    std::function<void(SoftAuthenticator&)> spoil;
  };
  const std::vector<Case> cases{
      {"another origin", [](SoftAuthenticator& a) { a.origin = "http://localhost:1"; }},
      {"another relying party", [](SoftAuthenticator& a) { a.rp_id_override = "example.com"; }},
      {"user not verified", [](SoftAuthenticator& a) { a.flags = 0x01; }},
      {"a registration answer", [](SoftAuthenticator& a) { a.type_override = "webauthn.create"; }},
      {"counter not increasing (a copied key)", [](SoftAuthenticator& a) { a.count_signatures = false; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case spoils a copy, so the enrolled authenticator keeps its key and its own counter for
    // the final sign-in.
    SoftAuthenticator spoiled = authenticator;
    c.spoil(spoiled);
    const auto answer = sign_in(spoiled);
    EXPECT_EQ(answer.status, 401) << answer.body;
    // A refused assertion carries no access token in its body.
    EXPECT_FALSE(answer.body.contains("access_token"));
  }

  // A tampered signature.
  auto options = svc_.post("/api/auth/webauthn/login/options", {{"email", "duena@tienda-demo.cl"}}).body;
  json assertion = authenticator.sign_for(options);
  std::string sig = *base64url_decode(assertion["response"]["signature"].get<std::string>());
  // Flips one bit in the middle byte of the decoded signature, leaving everything else valid.
  sig[sig.size() / 2] ^= 0x01;
  assertion["response"]["signature"] = base64url_encode(sig);
  EXPECT_EQ(svc_.post("/api/auth/webauthn/login/verify",
                      {{"email", "duena@tienda-demo.cl"}, {"credential", assertion}, {"ceremony_id", options["ceremony_id"]}})
                .status,
            401);

  // And the untouched authenticator still signs in.
  EXPECT_EQ(sign_in(authenticator).status, 200);
}

// Checks that a sign-in ceremony is spent on its first use, cannot be a registration ceremony,
// belongs to one account, and stops working once it expires.
TEST_F(Fingerprint, CeremoniesAreSingleUseBoundToPurposeAndUserAndExpire) {
  SoftAuthenticator authenticator(origin_);
  ASSERT_EQ(enrol(authenticator, owner_).status, 201);
  // Signs whatever options it is given, so each check can pair the options with a different
  // ceremony id or email.
  auto verify = [&](const json& options, const std::string& ceremony_id, const std::string& email) {
    return svc_.post("/api/auth/webauthn/login/verify",
                     {{"email", email}, {"credential", authenticator.sign_for(options)}, {"ceremony_id", ceremony_id}});
  };

  const json options = svc_.post("/api/auth/webauthn/login/options", {{"email", "duena@tienda-demo.cl"}}).body;
  ASSERT_EQ(verify(options, options["ceremony_id"], "duena@tienda-demo.cl").status, 200);
  const auto replay = verify(options, options["ceremony_id"], "duena@tienda-demo.cl");
  // Replaying a ceremony that was already used is refused with the "expired or used" message.
  EXPECT_EQ(replay.status, 400);
  EXPECT_EQ(replay.body["detail"], "La verificación con huella venció o ya se usó. Vuelve a intentarlo.");

  // A registration ceremony does not sign anybody in.
  const json registration = svc_.post("/api/webauthn/register/options", json::object(), owner_).body;
  // Registration options may lack "rpId", so a minimal set of assertion options is built from
  // their challenge before signing.
  EXPECT_EQ(verify(registration.contains("rpId") ? registration : json{{"challenge", registration["challenge"]},
                                                                       {"rpId", "localhost"}},
                   registration["ceremony_id"], "duena@tienda-demo.cl")
                .status,
            400);

  // A ceremony started for one account answers for no other.
  const json owners = svc_.post("/api/auth/webauthn/login/options", {{"email", "duena@tienda-demo.cl"}}).body;
  EXPECT_EQ(verify(owners, owners["ceremony_id"], "caja@tienda-demo.cl").status, 400);

  const json stale = svc_.post("/api/auth/webauthn/login/options", {{"email", "duena@tienda-demo.cl"}}).body;
  // Pushes every ceremony's expiry into the past through SQL, so the one started just before is
  // stale.
  svc_.open_db()->exec("UPDATE webauthn_ceremonies SET expires_at = '2020-01-01T00:00:00Z'");
  EXPECT_EQ(verify(stale, stale["ceremony_id"], "duena@tienda-demo.cl").status, 400);
}

TEST_F(Fingerprint, PhoneApprovesAPendingSignInWithItsFingerprint) {
  auto db = svc_.open_db();
  const auto partner_id = *db->scalar("SELECT id FROM users WHERE email = 'socia@tienda-demo.cl'");
  // Opens a one-hour session for this user straight in the database, described as a mobile
  // browser, to act as the phone.
  const std::string phone =
      open_session(*db, partner_id, std::chrono::hours(1), SessionOrigin{"Chrome en Android", "", std::nullopt})
          .access_token;
  SoftAuthenticator authenticator(origin_);
  ASSERT_EQ(enrol(authenticator, phone).status, 201);

  // A password login for this user answers with a pending request (an unlock link and a pending
  // token) rather than a session. Two such requests are made so that one can be used against the
  // other.
  auto pending = [&] {
    return svc_.post("/api/auth/login", {{"email", "socia@tienda-demo.cl"}, {"password", "Demo2026!"}}).body;
  };
  const json first = pending();
  const json second = pending();
  const std::string first_token = token_in_link(first["unlock_url"]);
  const std::string second_token = token_in_link(second["unlock_url"]);

  // An unknown target token gives 404, and so does a target token presented by another user's
  // session.
  EXPECT_EQ(svc_.post("/api/webauthn/authenticate/options", {{"purpose", "mobile_approval"}, {"target_token", "x"}},
                      phone)
                .status,
            404);
  EXPECT_EQ(svc_.post("/api/webauthn/authenticate/options",
                      {{"purpose", "mobile_approval"}, {"target_token", first_token}}, owner_)
                .status,
            404);

  const json options = svc_.post("/api/webauthn/authenticate/options",
                                 {{"purpose", "mobile_approval"}, {"target_token", first_token}}, phone)
                           .body;
  ASSERT_TRUE(options.contains("ceremony_id")) << options;
  // The ceremony is bound to its request: it does not approve another one.
  const auto elsewhere = svc_.post("/api/screen-lock/mobile/approve/" + second_token,
                                   {{"webauthn", authenticator.sign_for(options)}, {"ceremony_id", options["ceremony_id"]}},
                                   phone);
  EXPECT_EQ(elsewhere.status, 400) << elsewhere.body;

  // A new ceremony is started for the real approval.
  const json fresh = svc_.post("/api/webauthn/authenticate/options",
                               {{"purpose", "mobile_approval"}, {"target_token", first_token}}, phone)
                         .body;
  const auto approved = svc_.post("/api/screen-lock/mobile/approve/" + first_token,
                                  {{"webauthn", authenticator.sign_for(fresh)}, {"ceremony_id", fresh["ceremony_id"]}},
                                  phone);
  ASSERT_EQ(approved.status, 200) << approved.body;
  // Only the request the ceremony was bound to becomes approved; the other one stays pending.
  EXPECT_EQ(svc_.get("/api/auth/login-pending-status/" + first["pending_token"].get<std::string>()).body["status"],
            "approved");
  EXPECT_EQ(svc_.get("/api/auth/login-pending-status/" + second["pending_token"].get<std::string>()).body["status"],
            "pending");
}

// Checks renaming, that other users cannot reach a credential, and that a credential can be
// replaced only by one whose own test has passed.
TEST_F(Fingerprint, CredentialsAreRenamedTestedAndReplacedOnlyAfterTheNewOnePassedATest) {
  SoftAuthenticator old_key(origin_);
  SoftAuthenticator new_key(origin_);
  const std::int64_t old_id = enrol(old_key, owner_).body["credential_id"];
  const std::int64_t new_id = enrol(new_key, owner_).body["credential_id"];
  const std::string old_path = "/api/webauthn/credentials/" + std::to_string(old_id);
  const std::string new_path = "/api/webauthn/credentials/" + std::to_string(new_id);

  EXPECT_EQ(svc_.patch(old_path, {{"device_name", "Mi celular"}}, owner_).status, 200);
  // A 121-character name is refused and leaves the earlier rename in place.
  EXPECT_EQ(svc_.patch(old_path, {{"device_name", std::string(121, 'a')}}, owner_).status, 422);
  EXPECT_EQ(svc_.get("/api/webauthn/credentials", owner_).body["credentials"][0]["device_name"], "Mi celular");
  // Another person's credential is out of reach.
  const std::string cashier = svc_.login("caja@tienda-demo.cl");
  EXPECT_EQ(svc_.patch(old_path, {{"device_name", "Mío"}}, cashier).status, 404);
  // Deleting goes through the raw HTTP client with a bearer header. Someone else's credential
  // answers 404, just like a missing one.
  EXPECT_EQ(svc_.client().Delete(old_path, bearer(cashier))->status, 404);

  const auto replace = [&](const json& ceremony_id) {
    return svc_.post(old_path + "/replace", {{"new_credential_id", new_id}, {"ceremony_id", ceremony_id}}, owner_);
  };
  // Each test ceremony, started as a replacement for the old credential, allows exactly one
  // credential: the one under test.
  const auto test_options = [&](const std::string& path) {
    const auto options = svc_.post(path + "/test/options", {{"replacement_for_id", old_id}}, owner_);
    EXPECT_EQ(options.status, 200) << options.body;
    EXPECT_EQ(options.body["allowCredentials"].size(), 1u);
    return options.body;
  };

  // Without a passed test of the new one, nothing is retired.
  EXPECT_EQ(replace("inventada").status, 409);
  // The old key answering a test of the new one proves nothing.
  const json wrong_key = test_options(new_path);
  // The old key cannot pass the new credential's test, and that failed ceremony is no proof for
  // replacing.
  EXPECT_EQ(svc_.post(new_path + "/test/verify",
                      {{"credential", old_key.sign_for(wrong_key)}, {"ceremony_id", wrong_key["ceremony_id"]}}, owner_)
                .status,
            400);
  EXPECT_EQ(replace(wrong_key["ceremony_id"]).status, 409);
  // A passed test of the old one is no proof for the new one either.
  const json of_old = test_options(old_path);
  ASSERT_EQ(svc_.post(old_path + "/test/verify",
                      {{"credential", old_key.sign_for(of_old)}, {"ceremony_id", of_old["ceremony_id"]}}, owner_)
                .status,
            200);
  // A passed test of the old credential does not allow the old one to be replaced.
  EXPECT_EQ(replace(of_old["ceremony_id"]).status, 409);

  const json of_new = test_options(new_path);
  const auto passed = svc_.post(
      new_path + "/test/verify", {{"credential", new_key.sign_for(of_new)}, {"ceremony_id", of_new["ceremony_id"]}},
      owner_);
  ASSERT_EQ(passed.status, 200) << passed.body;
  // Once the new credential has passed its own test, the replacement succeeds and leaves only the
  // new credential.
  ASSERT_EQ(replace(of_new["ceremony_id"]).status, 200);
  const json list = svc_.get("/api/webauthn/credentials", owner_).body["credentials"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], new_id);
  // The passed test set the new credential's last_used_at.
  EXPECT_TRUE(list[0]["last_used_at"].is_string());
  // The proof served once (and the old credential is gone).
  EXPECT_EQ(replace(of_new["ceremony_id"]).status, 404);

  ASSERT_EQ(svc_.client().Delete(new_path, bearer(owner_))->status, 200);
  EXPECT_EQ(svc_.get("/api/webauthn/credentials", owner_).body["has_credentials"], false);
}

}  // namespace
}  // namespace quelmora::service::testing

namespace quelmora::service::testing {
namespace {

// Requests that read and then write, while other requests write all the time, never fail.
TEST(ConcurrentRequests, ReadThenWriteOperationsSurviveWritesOfOtherRequests) {
  RunningService svc;
  const std::string owner = svc.login("duena@tienda-demo.cl");
  // Each successful renewal answers with a new token, and only that token is kept for the next
  // round. A failed renewal keeps the old token and is counted.
  std::string renewing = svc.login("caja@tienda-demo.cl");
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  // Keeps writing through renewals until the main thread sets done. Failures go into an atomic
  // counter that is read only after join.
  std::thread writer([&] {
    while (!done) {
      const auto renewed = svc.post("/api/auth/renew", json::object(), renewing);
      if (renewed.status != 200) ++failures;
      else renewing = renewed.body["access_token"];
    }
  });
  // Sixty rounds, each making two requests that read and then write while the renewals keep
  // running.
  for (int i = 0; i < 60; ++i) {
    const auto options = svc.post("/api/webauthn/register/options", json::object(), owner);
    EXPECT_EQ(options.status, 200) << options.body;
    const auto signed_in = svc.post("/api/auth/login", {{"email", "duena@tienda-demo.cl"}, {"password", "Demo2026!"}});
    EXPECT_EQ(signed_in.status, 200) << signed_in.body;
  }
  done = true;
  // Joining first ensures the writer has finished before failures is checked.
  writer.join();
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace quelmora::service::testing
