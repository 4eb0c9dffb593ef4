#pragma once

// How a simulated terminal handles a charge, decided from the clock alone: no thread runs in the
// background, each query works out where the charge stands now. Left alone, a terminal takes the
// charge after a second ("pending" → "in_progress") and approves it three seconds after it was
// sent. A test (or a developer trying the demo) steers a branch's terminal: approve after a
// chosen delay, reject, never pick the charge up, take it and stall, or fail the next queries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "http/contract.hpp"
#include "terminals/cloud_providers.hpp"

namespace quelmora::service {

inline constexpr std::int64_t kPickupMs = 1000;
inline constexpr std::int64_t kDefaultApprovalMs = 3000;

// The steering a charge carries: a copy of its branch's, taken when the charge was sent and
// replaced when the branch's steering changes before the charge ends.
struct Steering {
  std::string outcome = "approve";  // approve, reject, pending, stall, error_status
  std::optional<std::int64_t> delay_ms;
  std::optional<std::string> message;
  json card = nullptr;  // {brand, last4, card_type, installments}, each optional
};

struct ChargeTimeline {
  std::int64_t id = 0;  // the charge's row: its card details derive from it
  CloudProvider provider = CloudProvider::MercadoPagoPoint;
  std::int64_t created_ms = 0;
  std::int64_t steered_ms = 0;  // when its steering was last set (its creation at first)
  Steering steering;
};

struct ChargeState {
  std::string status;  // pending, in_progress, approved, rejected
  std::optional<std::string> authorization_code;
  std::optional<std::string> operation_number;
  std::optional<std::string> card_type;
  std::optional<std::string> card_brand;
  std::optional<std::string> card_last4;
  std::optional<std::int64_t> installments;
  std::optional<std::string> message;
  std::optional<std::int64_t> decided_ms;  // when it ended, once final
};

ChargeState simulate_charge(const ChargeTimeline& charge, std::int64_t now_ms);

// approved, rejected, cancelled and error never change again.
bool is_final_status(std::string_view status);

}  // namespace quelmora::service
