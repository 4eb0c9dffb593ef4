#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace quelmora::service {

// Argon2id takes tens of megabytes for every hash and verification. Password work runs through
// this gate, at most `slots` at once in the process, so a burst of sign-ins cannot exhaust the
// memory: the rest wait up to `wait` for a free slot and are then refused with a 429 asking to
// try again in a moment.
class PasswordWork {
 public:
  PasswordWork(std::size_t slots, std::chrono::milliseconds wait);
  PasswordWork(const PasswordWork&) = delete;
  PasswordWork& operator=(const PasswordWork&) = delete;

  // A taken slot, given back when it goes out of scope.
  class Slot {
   public:
    explicit Slot(PasswordWork& gate) : gate_(&gate) {}
    Slot(Slot&& other) noexcept : gate_(other.gate_) { other.gate_ = nullptr; }
    Slot& operator=(Slot&&) = delete;
    Slot(const Slot&) = delete;
    ~Slot();

   private:
    PasswordWork* gate_;
  };

  // Waits for a slot; throws the 429 answer when none frees up in time.
  Slot enter();

  // The most slots that were ever taken at the same time.
  std::size_t most_at_once() const;

 private:
  void leave();

  const std::size_t slots_;
  const std::chrono::milliseconds wait_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t taken_ = 0;
  std::size_t most_ = 0;
};

}  // namespace quelmora::service
