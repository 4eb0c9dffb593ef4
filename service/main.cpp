// quelmora-service: the local stand-in for the back-end service.

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <thread>
#include <variant>

#include "http/config.hpp"
#include "http/service.hpp"
#include "store/secrets.hpp"

using namespace quelmora::service;

int main(int argc, char** argv) {
  // parse_args yields either a Config or a UsageError; a usage error exits with status 2 after
  // printing the usage text.
  const auto parsed = parse_args(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    std::cerr << "quelmora-service: " << error->message << "\n\n" << usage_text();
    return 2;
  }
  Config config = std::get<Config>(parsed);
  // Environment settings override the flags. Test hooks turn on only for exactly "1", a secret key
  // is taken only when non-empty, and the OAuth setting is turned off only by exactly "0".
  if (const char* hooks = std::getenv("QUELMORA_TEST_HOOKS"); hooks && std::string(hooks) == "1") {
    config.test_hooks = true;
  }
  if (const char* key = std::getenv("QUELMORA_SECRET_KEY"); key && *key) config.secret_key = key;
  if (const char* oauth = std::getenv("QUELMORA_MERCADO_PAGO_OAUTH"); oauth && std::string(oauth) == "0") {
    config.mercado_pago_oauth_configured = false;
  }

  // Blocked before any thread starts, so every thread inherits the mask and only the waiter
  // below receives these signals.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // Without this, writing to a socket the client has closed would end the process; the write fails
  // with an error instead.
  signal(SIGPIPE, SIG_IGN);

  try {
    init_crypto();
    Service service(config);
    if (const auto& demo = service.startup().demo) {
      std::cout << "demo shop \"Tienda Demo\" created: " << demo->products << " products, " << demo->customers
                << " customers, " << demo->sales << " sales\n"
                << "  owner    " << demo->owner_email << "\n"
                << "  cashier  " << demo->cashier_email << "\n"
                << "  partner  " << demo->approval_email << " (sign-in approved from her phone)\n"
                << "  support  " << demo->admin_email << "\n"
                << "  password " << demo->password << "\n";
    }
    if (config.test_hooks) std::cout << "test hooks enabled: /api/test-hooks/outbox answers every e-mail\n";
    // Binding before printing makes the printed port the real one when config.port is 0.
    const int port = service.bind();
    std::cout << "listening on http://" << host_for_url(config.host) << ":" << port << std::endl;

    // sigwait blocks until SIGINT or SIGTERM; stopping the service then makes run() below return.
    std::thread waiter([&service, &stop_signals] {
      int received = 0;
      sigwait(&stop_signals, &received);
      service.stop();
    });
    service.run();
    // The server may also end on its own; wake the waiter so it can be joined.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
  } catch (const std::exception& e) {
    std::cerr << "quelmora-service: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
