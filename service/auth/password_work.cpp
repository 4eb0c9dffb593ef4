/*
 * Counts slots under one mutex: enter waits up to wait_ for taken_ to drop below slots_, then
 * takes one and returns a Slot whose destructor calls leave, which frees it and wakes one waiter.
 */
#include "auth/password_work.hpp"

#include <algorithm>

#include "http/contract.hpp"

namespace quelmora::service {

// Zero slots become one, so enter cannot wait forever.
PasswordWork::PasswordWork(std::size_t slots, std::chrono::milliseconds wait)
    : slots_(std::max<std::size_t>(slots, 1)), wait_(wait) {}

PasswordWork::Slot::~Slot() {
  if (gate_) gate_->leave();
}

PasswordWork::Slot PasswordWork::enter() {
  std::unique_lock lock(mutex_);
  if (!freed_.wait_for(lock, wait_, [this] { return taken_ < slots_; })) {
    throw text_error(429, "Hay muchos ingresos al mismo tiempo. Espera unos segundos e intenta de nuevo.")
        .with_header("Retry-After", "5");
  }
  ++taken_;
  most_ = std::max(most_, taken_);
  return Slot(*this);
}

std::size_t PasswordWork::most_at_once() const {
  std::lock_guard lock(mutex_);
  return most_;
}

void PasswordWork::leave() {
  {
    std::lock_guard lock(mutex_);
    --taken_;
  }
  freed_.notify_one();
}

}  // namespace quelmora::service
