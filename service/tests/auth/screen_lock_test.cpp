// The owner's screen lock on the service: setting the PIN (always with the password), the PIN's
// attempt limit and its rest, the lock that outlives a reload, unlocking by PIN, fingerprint and
// phone, turning the lock off, and that a PIN is never kept or written anywhere in clear.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "auth/auth.hpp"
#include "common/clock.hpp"
#include "support/soft_authenticator.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

constexpr const char* kOwner = "duena@tienda-demo.cl";
// Message expected once the PIN is resting after too many failures.
constexpr const char* kPinLocked = "Demasiados intentos con el PIN. Espera 15 minutos o usa otro método.";

// Each test starts with the owner signed in, because SetUp stores that session token in owner_.
class ScreenLock : public ::testing::Test {
 protected:
  void SetUp() override { owner_ = svc_.login(kOwner); }

  // Always sends a 15-minute timeout and the correct account password, so callers only vary the
  // PIN and the session.
  RunningService::Answer setup_pin(const std::string& pin, const std::string& token) {
    return svc_.post("/api/screen-lock/setup-pin",
                     {{"pin", pin}, {"timeout_minutes", 15}, {"current_password", "Demo2026!"}}, token);
  }
  RunningService::Answer unlock(const std::string& pin, const std::string& token) {
    return svc_.post("/api/screen-lock/unlock", {{"pin", pin}}, token);
  }
  // Reads the lock state the way a page reload would, from the service rather than from any client
  // state.
  bool locked(const std::string& token) {
    const auto status = svc_.get("/api/screen-lock/status", token);
    EXPECT_EQ(status.status, 200) << status.body;
    return status.body["locked"].get<bool>();
  }
  // Another session of the same person, as if opened on their phone.
  std::string phone_session(const std::string& email = kOwner) {
    auto db = svc_.open_db();
    const auto id = db->scalar("SELECT id FROM users WHERE email = ?", email);
    // Opens a one-hour session straight in the database through open_session, without the login
    // route. Its origin label is the one the security overview reports below. The id is
    // dereferenced without a check, so email must belong to an existing user.
    return open_session(*db, *id, std::chrono::hours(1), SessionOrigin{"Chrome en Android", "10.0.0.9", std::nullopt})
        .access_token;
  }

  RunningService svc_;
  std::string owner_;
};

TEST_F(ScreenLock, SettingTheFirstPinNeedsTheAccountPassword) {
  EXPECT_TRUE(svc_.get("/api/screen-lock/status", owner_).body["method"].is_null());

  // Without current_password the body fails validation (422); only a present but wrong password
  // gives 401.
  const auto without = svc_.post("/api/screen-lock/setup-pin", {{"pin", "2468"}, {"timeout_minutes", 15}}, owner_);
  EXPECT_EQ(without.status, 422) << without.body;
  const auto wrong = svc_.post("/api/screen-lock/setup-pin",
                               {{"pin", "2468"}, {"timeout_minutes", 15}, {"current_password", "otra-cosa"}}, owner_);
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.body["detail"], "Contraseña incorrecta.");
  // Neither refused attempt stored a PIN hash.
  EXPECT_EQ(svc_.open_db()->scalar("SELECT COUNT(*) FROM users WHERE pin_hash IS NOT NULL"), 0);
  EXPECT_TRUE(svc_.get("/api/screen-lock/status", owner_).body["method"].is_null());

  // Too short, too long, a letter, and a leading space are each refused with 422 even though the
  // password is correct.
  for (const char* bad : {"123", "123456789", "12a4", " 1234"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(setup_pin(bad, owner_).status, 422);
  }
  // A timeout of 7 minutes is refused while 15 is accepted.
  EXPECT_EQ(svc_.post("/api/screen-lock/setup-pin",
                      {{"pin", "2468"}, {"timeout_minutes", 7}, {"current_password", "Demo2026!"}}, owner_)
                .status,
            422);

  const auto set = setup_pin("2468", owner_);
  ASSERT_EQ(set.status, 200) << set.body;
  EXPECT_EQ(set.body["method"], "pin");
  EXPECT_EQ(set.body["timeout_minutes"], 15);
  const json user = svc_.get("/api/auth/me", owner_).body["user"];
  EXPECT_EQ(user["screen_lock_enabled"], true);
  // Setting a PIN also reports it as the backup PIN.
  EXPECT_EQ(user["screen_lock_has_backup_pin"], true);
  EXPECT_EQ(unlock("2468", owner_).status, 200);

  // A cashier has no lock to set.
  EXPECT_EQ(setup_pin("1357", svc_.login("caja@tienda-demo.cl")).status, 403);
}

TEST_F(ScreenLock, FiveWrongPinsRestThePinForFifteenMinutes) {
  ASSERT_EQ(setup_pin("2468", owner_).status, 200);
  // Five wrong PINs each get 401; the next attempt is refused outright.
  for (int i = 0; i < 5; ++i) {
    const auto wrong = unlock("1111", owner_);
    EXPECT_EQ(wrong.status, 401) << i;
    EXPECT_EQ(wrong.body["detail"], "PIN incorrecto.");
  }
  // Now even the right PIN is not looked at, here or from any other session.
  for (const std::string& token : {owner_, phone_session()}) {
    const auto refused = unlock("2468", token);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body["detail"],
              json({{"message", kPinLocked}, {"error_code", "pin_locked"}, {"reason", "pin_locked"}}));
  }
  // One row counts the consecutive failures.
  EXPECT_EQ(svc_.open_db()->scalar("SELECT failures FROM pin_failures"), 5);

  // Fourteen minutes later it still rests; after fifteen it listens again.
  auto db = svc_.open_db();
  // Backdating the last failure by 14 minutes keeps the rest in force.
  db->run("UPDATE pin_failures SET last_failed_at = ?",
          iso_utc(std::chrono::system_clock::now() - std::chrono::minutes(14)));
  EXPECT_EQ(unlock("2468", owner_).status, 429);
  // At 15 minutes and 5 seconds the rest is over. A wrong PIN then answers 401 again and the count
  // restarts at 1, not 6.
  db->run("UPDATE pin_failures SET last_failed_at = ?",
          iso_utc(std::chrono::system_clock::now() - std::chrono::minutes(15) - std::chrono::seconds(5)));
  EXPECT_EQ(unlock("1111", owner_).status, 401);
  EXPECT_EQ(db->scalar("SELECT failures FROM pin_failures"), 1);
  EXPECT_EQ(unlock("2468", owner_).status, 200);
  // A correct PIN deletes the failure row, so the query returns no value.
  EXPECT_FALSE(db->scalar("SELECT failures FROM pin_failures").has_value());
}

TEST_F(ScreenLock, ALockedSessionStaysLockedAcrossReloadsUntilAnUnlock) {
  ASSERT_EQ(setup_pin("2468", owner_).status, 200);
  const std::string other = phone_session();
  EXPECT_FALSE(locked(owner_));
  // The lock belongs to this session; another session of the same user stays unlocked.
  const auto lock = svc_.post("/api/screen-lock/lock", json::object(), owner_);
  ASSERT_EQ(lock.status, 200) << lock.body;
  EXPECT_EQ(lock.body["locked"], true);

  // A reload reads the state again: still locked. The rest of the service keeps answering.
  EXPECT_TRUE(locked(owner_));
  // While locked, the other routes keep answering normally.
  EXPECT_EQ(svc_.get("/api/auth/me", owner_).status, 200);
  EXPECT_FALSE(locked(other));
  EXPECT_EQ(unlock("9999", owner_).status, 401);
  EXPECT_TRUE(locked(owner_));
  // Unlocking another session does not unlock this one.
  ASSERT_EQ(unlock("2468", other).status, 200);
  EXPECT_TRUE(locked(owner_));
  ASSERT_EQ(unlock("2468", owner_).status, 200);
  EXPECT_FALSE(locked(owner_));
}

TEST_F(ScreenLock, APinTravelsInTheBodyOnly) {
  ASSERT_EQ(setup_pin("2468", owner_).status, 200);
  ASSERT_EQ(svc_.post("/api/screen-lock/lock", json::object(), owner_).status, 200);
  // The PIN is sent only in the query string with an empty body, so it is refused with 422 and the
  // lock stays.
  const auto in_address = svc_.post("/api/screen-lock/unlock?pin=2468", json::object(), owner_);
  EXPECT_EQ(in_address.status, 422) << in_address.body;
  EXPECT_TRUE(locked(owner_));
}

TEST_F(ScreenLock, APinIsNeverKeptOrWrittenInClear) {
  // Eight digits no hash or token would hold by chance.
  const std::string pin = "73920584";
  std::ostringstream captured;
  // Swaps the buffer behind std::cerr so that anything the in-process service writes to standard
  // error lands in captured; the previous buffer is put back after the block.
  std::streambuf* const previous = std::cerr.rdbuf(captured.rdbuf());
  {
    ASSERT_EQ(setup_pin(pin, owner_).status, 200);
    const std::string cashier = svc_.login("caja@tienda-demo.cl");
    EXPECT_EQ(unlock(pin, owner_).status, 200);
    // Differs from the real PIN only in its last digit.
    EXPECT_EQ(unlock("73920585", owner_).status, 401);
    // Malformed bodies and refusals around the PIN, too.
    auto cli = svc_.client();
    // The JSON is cut off before its closing brace, so the PIN reaches a body that fails to parse.
    cli.Post("/api/screen-lock/unlock", bearer(owner_), "{\"pin\": \"" + pin + "\"", "application/json");
    // The PIN is sent as a number, not a string, to exercise another refusal path.
    cli.Post("/api/screen-lock/unlock", bearer(owner_), "{\"pin\": " + pin + "}", "application/json");
    // A set-up with the wrong password, so the PIN sits in a request that is refused.
    svc_.post("/api/screen-lock/setup-pin", {{"pin", pin}, {"timeout_minutes", 15}, {"current_password", "x"}}, owner_);
    // A cashier request for an approval whose approve link is then answered with the PIN from
    // another owner session.
    const auto created = svc_.post("/api/authorizations", {{"action_type", "cancel_reservation"}, {"action_ref_id", 1}},
                                   cashier);
    const std::string phone_path = created.body["approve_url"].get<std::string>();
    // The authorization id is the last path segment of approve_url.
    svc_.post("/api/authorizations/" + phone_path.substr(phone_path.rfind('/') + 1) + "/approve", {{"pin", pin}},
              phone_session());
  }
  std::cerr.rdbuf(previous);
  EXPECT_EQ(captured.str().find(pin), std::string::npos) << captured.str();

  // Every byte the database wrote: the file and its write-ahead log.
  for (const char* suffix : {"", "-wal"}) {
    std::ifstream file(svc_.config().db_path + suffix, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(pin), std::string::npos) << "found in " << svc_.config().db_path << suffix;
  }
  Stmt hash = svc_.open_db()->prepare("SELECT pin_hash FROM users WHERE email = ?");
  hash.bind_all(kOwner);
  ASSERT_TRUE(hash.step());
  // The stored PIN is an Argon2id hash in PHC string form, which begins with "$argon2id$".
  EXPECT_EQ(hash.text_at(0).rfind("$argon2id$", 0), 0u);
}

TEST_F(ScreenLock, ThePhoneUnlocksTheComputerThatAsked) {
  // The first phone set-up needs no password; the next test shows that changing it does.
  ASSERT_EQ(svc_.post("/api/screen-lock/setup-mobile", {{"timeout_minutes", 5}}, owner_).status, 200);
  ASSERT_EQ(svc_.post("/api/screen-lock/lock", json::object(), owner_).status, 200);
  // Returns a polling token for this computer and an unlock_url carrying a different token for the
  // phone.
  const auto request = svc_.post("/api/screen-lock/mobile/request", json::object(), owner_);
  ASSERT_EQ(request.status, 200) << request.body;
  const std::string token = request.body["token"];
  const std::string phone_token = token_in_link(request.body["unlock_url"]);
  EXPECT_NE(token, phone_token);
  // The same link is also queued as a message to the owner.
  EXPECT_EQ(svc_.last_message(kOwner)["link"], request.body["unlock_url"]);
  const auto status = [&](const std::string& session) {
    return svc_.get("/api/screen-lock/mobile/status/" + token, session);
  };
  EXPECT_EQ(status(owner_).body["status"], "pending");

  const std::string phone = phone_session();
  // Nobody polls another session's request; the asking session cannot approve itself.
  EXPECT_EQ(status(phone).status, 404);
  EXPECT_EQ(svc_.post("/api/screen-lock/mobile/approve/" + phone_token, json::object(), owner_).status, 403);
  const auto info = svc_.get("/api/screen-lock/mobile/info/" + phone_token, phone);
  EXPECT_EQ(info.body["purpose"], "screen_unlock");
  // Reading the request's details from the phone does not unlock anything.
  EXPECT_TRUE(locked(owner_));

  ASSERT_EQ(svc_.post("/api/screen-lock/mobile/approve/" + phone_token, json::object(), phone).status, 200);
  EXPECT_EQ(status(owner_).body["status"], "approved");
  EXPECT_FALSE(locked(owner_));
  // Still approved after locked() has read the status, so checking the lock does not change the
  // approval's state.
  EXPECT_EQ(status(owner_).body["status"], "approved");
  EXPECT_EQ(svc_.get("/api/screen-lock/mobile/info/" + phone_token, phone).body["status"], "approved");

  // A denied request does not unlock.
  ASSERT_EQ(svc_.post("/api/screen-lock/lock", json::object(), owner_).status, 200);
  // A fresh request after locking again, this time denied from the phone.
  const auto second = svc_.post("/api/screen-lock/mobile/request", json::object(), owner_).body;
  ASSERT_EQ(svc_.post("/api/screen-lock/mobile/deny/" + token_in_link(second["unlock_url"]), json::object(), phone)
                .status,
            200);
  EXPECT_EQ(svc_.get("/api/screen-lock/mobile/status/" + second["token"].get<std::string>(), owner_).body["status"],
            "denied");
  EXPECT_TRUE(locked(owner_));
}

TEST_F(ScreenLock, ChangingOrTurningOffAnExistingLockNeedsThePassword) {
  // A first phone set-up needs no password; changing it afterwards does.
  ASSERT_EQ(svc_.post("/api/screen-lock/setup-mobile", {{"timeout_minutes", 10}}, owner_).status, 200);
  // Now that a lock exists, changing it without a password gives 422 and with a wrong one gives
  // 401.
  EXPECT_EQ(svc_.post("/api/screen-lock/setup-mobile", {{"timeout_minutes", 30}}, owner_).status, 422);
  EXPECT_EQ(svc_.post("/api/screen-lock/setup-mobile", {{"timeout_minutes", 30}, {"current_password", "nope"}}, owner_)
                .status,
            401);
  const auto changed =
      svc_.post("/api/screen-lock/setup-mobile", {{"timeout_minutes", 30}, {"current_password", "Demo2026!"}}, owner_);
  ASSERT_EQ(changed.status, 200);
  EXPECT_EQ(changed.body["method"], "mobile");
  EXPECT_EQ(changed.body["timeout_minutes"], 30);
  // A phone lock set this way reports no backup PIN.
  EXPECT_EQ(changed.body["has_backup_pin"], false);

  ASSERT_EQ(svc_.post("/api/screen-lock/lock", json::object(), owner_).status, 200);
  // A wrong password neither turns the lock off nor unlocks the session.
  const auto wrong = svc_.post("/api/screen-lock/disable", {{"current_password", "nope"}}, owner_);
  EXPECT_EQ(wrong.status, 401);
  EXPECT_TRUE(locked(owner_));
  const auto off = svc_.post("/api/screen-lock/disable", {{"current_password", "Demo2026!"}}, owner_);
  ASSERT_EQ(off.status, 200) << off.body;
  // Turning the lock off clears its method and also unlocks the session.
  EXPECT_TRUE(off.body["method"].is_null());
  EXPECT_EQ(off.body["locked"], false);
  EXPECT_EQ(svc_.get("/api/auth/me", owner_).body["user"]["screen_lock_enabled"], false);
}

TEST_F(ScreenLock, AFingerprintUnlocksOnlyWithACeremonyOfItsOwner) {
  // The software authenticator is given the origin of the running service, built from the port it
  // actually listens on.
  const std::string origin = "http://localhost:" + std::to_string(svc_.service().port());
  SoftAuthenticator authenticator(origin);
  // Registers a credential for the owner first, so the unlock below has something to sign with.
  const auto reg = svc_.post("/api/webauthn/register/options", json::object(), owner_).body;
  ASSERT_EQ(svc_.post("/api/webauthn/register/verify",
                      {{"credential", authenticator.register_for(reg)}, {"ceremony_id", reg["ceremony_id"]}}, owner_)
                .status,
            201);
  ASSERT_EQ(svc_.post("/api/screen-lock/lock", json::object(), owner_).status, 200);

  // Signs the challenge in the given options with the registered credential and sends it along
  // with that ceremony's id.
  const auto unlock_with = [&](const json& options, const std::string& token) {
    return svc_.post("/api/screen-lock/unlock-webauthn",
                     {{"credential", authenticator.sign_for(options)}, {"ceremony_id", options["ceremony_id"]}}, token);
  };
  // A ceremony for another purpose does not unlock.
  const json login = svc_.post("/api/auth/webauthn/login/options", {{"email", kOwner}}).body;
  EXPECT_EQ(unlock_with(login, owner_).status, 400);
  EXPECT_TRUE(locked(owner_));

  // A ceremony asked for with purpose screen_unlock is the kind the unlock accepts.
  const json options = svc_.post("/api/webauthn/authenticate/options", {{"purpose", "screen_unlock"}}, owner_).body;
  const auto unlocked = unlock_with(options, owner_);
  ASSERT_EQ(unlocked.status, 200) << unlocked.body;
  EXPECT_FALSE(locked(owner_));
  // The same ceremony cannot unlock a second time.
  EXPECT_EQ(unlock_with(options, owner_).status, 400);
}

TEST_F(ScreenLock, EachPersonSeesAndEndsOnlyTheirOwnSessions) {
  const std::string phone = phone_session();
  const std::string cashier = svc_.login("caja@tienda-demo.cl");
  const auto list = svc_.get("/api/auth/sessions", owner_);
  ASSERT_EQ(list.status, 200) << list.body;
  // Only the owner's two sessions are listed; the cashier's is not.
  ASSERT_EQ(list.body["sessions"].size(), 2u);
  EXPECT_EQ(list.body["current_session_legacy"], false);
  std::int64_t phone_id = 0;
  for (const auto& s : list.body["sessions"]) {
    // The session that is not the current one is the phone session.
    if (!s["is_current"].get<bool>()) phone_id = s["id"];
    EXPECT_TRUE(s["last_seen_at"].is_string());
  }
  ASSERT_NE(phone_id, 0);

  const auto overview = svc_.get("/api/auth/security-overview", owner_);
  ASSERT_EQ(overview.status, 200);
  EXPECT_EQ(overview.body["mobile_session"], true);
  // The label comes from the origin that phone_session gave open_session.
  EXPECT_EQ(overview.body["mobile_session_label"], "Chrome en Android");
  EXPECT_EQ(overview.body["fingerprint_count"], 0);

  // Another person's session is not found, and stays.
  const std::int64_t cashier_session = svc_.get("/api/auth/sessions", cashier).body["sessions"][0]["id"];
  // Revoking another user's session answers 404 rather than 403, and that session keeps working.
  EXPECT_EQ(svc_.post("/api/auth/sessions/" + std::to_string(cashier_session) + "/revoke", json::object(), owner_).status,
            404);
  EXPECT_EQ(svc_.get("/api/auth/me", cashier).status, 200);

  ASSERT_EQ(svc_.post("/api/auth/sessions/" + std::to_string(phone_id) + "/revoke", json::object(), owner_).status, 200);
  EXPECT_EQ(svc_.get("/api/auth/me", phone).status, 401);
  // With the phone session revoked, the overview no longer reports a mobile session.
  EXPECT_EQ(svc_.get("/api/auth/security-overview", owner_).body["mobile_session"], false);

  const std::string laptop = svc_.login(kOwner);
  const auto others = svc_.post("/api/auth/sessions/revoke-others", json::object(), owner_);
  ASSERT_EQ(others.status, 200);
  // Only the newly opened laptop session was still alive besides the current one, so exactly one
  // is revoked; the current session and the cashier's stay.
  EXPECT_EQ(others.body["revoked"], 1);
  EXPECT_EQ(svc_.get("/api/auth/me", laptop).status, 401);
  EXPECT_EQ(svc_.get("/api/auth/me", owner_).status, 200);
  EXPECT_EQ(svc_.get("/api/auth/me", cashier).status, 200);
}

}  // namespace
}  // namespace quelmora::service::testing
