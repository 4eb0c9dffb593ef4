#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace quelmora::service {

enum class SeedMode { Demo, None };

struct Config {
  std::string host = "127.0.0.1";
  int port = 8787;  // 0 picks a free port
  std::string db_path = "var/quelmora.db";
  std::string ui_dir = "ui/dist";
  SeedMode seed = SeedMode::Demo;

  // The address people open, used in e-mailed links and the phone-approval QR code. Empty: the
  // listening address, filled in once the port is known (resolve_origins).
  std::string public_origin;
  // WebAuthn relying party. Empty: the public origin's host, or "localhost" when that host is
  // an IP address (browsers refuse fingerprint ceremonies on IP addresses).
  std::string webauthn_rp_id;
  // Page origins whose fingerprint ceremonies are accepted. Empty: the public origin and, for the
  // relying party "localhost", http://localhost on the listening port.
  std::vector<std::string> webauthn_origins;
  // Routes that let end-to-end tests read the outbox. Only by explicit request, never by default.
  bool test_hooks = false;
  // The page origin of the desktop host's embedded copy of the interface. It calls /api by absolute
  // address, so the browser engine needs CORS answers for it; no other origin ever gets them.
  std::string app_origin = "quelmora://app";
  // The key that seals stored secrets (QUELMORA_SECRET_KEY: 32 bytes, hex or Base64). Empty: a key
  // file beside the database, made on the first start. Never a command-line flag, which every
  // user of the machine could read in the process list.
  std::string secret_key;
  // Whether the Mercado Pago application's credentials are set, so the owner can start its
  // authorisation (the simulated one needs none; a deployment without them says so here).
  bool mercado_pago_oauth_configured = true;

  // Not flags: settings that tests (and later a settings file) may change.
  std::size_t max_body_bytes = 2 * 1024 * 1024;
  // Profile pictures, checked by their first bytes (PNG, JPEG or WebP).
  std::size_t max_avatar_bytes = 2'000'000;
  // Product photos, checked by their first bytes and re-encoded. Within max_body_bytes, which
  // bounds every request before a handler sees it.
  std::size_t max_product_photo_bytes = 2'000'000;
  // Every open keep-alive connection holds a worker while it waits for its next request: with
  // too few workers, connections beyond their number wait for another to time out.
  std::size_t worker_threads = 64;
  std::chrono::seconds keep_alive_timeout = std::chrono::seconds(3);
  std::chrono::seconds session_lifetime = std::chrono::hours(24);
  std::chrono::seconds renewed_token_grace = std::chrono::minutes(2);
  std::chrono::seconds support_session_lifetime = std::chrono::hours(2);
  std::chrono::seconds approval_lifetime = std::chrono::minutes(5);
  std::chrono::seconds password_reset_lifetime = std::chrono::hours(1);
  std::chrono::seconds recovery_login_lifetime = std::chrono::minutes(20);
  std::chrono::seconds recovery_confirm_lifetime = std::chrono::hours(48);
  std::chrono::seconds ceremony_lifetime = std::chrono::minutes(3);
  int sign_in_failure_limit = 10;
  std::chrono::seconds sign_in_lockout = std::chrono::minutes(15);
  // A PIN has few digits: after this many wrong ones in a row the user's PIN rests for a while.
  int pin_failure_limit = 5;
  std::chrono::seconds pin_lockout = std::chrono::minutes(15);
  // An owner authorization asked from the counter waits this long for the owner, then lapses.
  std::chrono::seconds authorization_lifetime = std::chrono::minutes(5);
  // Password hashing and verification (Argon2id, 64 MiB each) at most this many at once; the
  // rest wait this long for a turn and are then asked to try again.
  std::size_t password_work_slots = 2;
  std::chrono::milliseconds password_work_wait = std::chrono::seconds(3);
  // Requests of the public sign-in helpers (reset link, recovery link, phone approval) in each
  // window, per address (known or not) and per caller's IP address.
  int helper_requests_per_address = 3;
  int helper_requests_per_caller = 20;
  std::chrono::seconds helper_request_window = std::chrono::minutes(15);
};

struct UsageError {
  std::string message;
};

// Parses the command line (without the program name). Accepts "--flag value" and
// "--flag=value".
std::variant<Config, UsageError> parse_args(const std::vector<std::string>& args);

std::string usage_text();

// Fills the origins left empty, once the listening port is known.
void resolve_origins(Config& config, int port);

}  // namespace quelmora::service
