/*
 * Works out where a simulated charge stands purely from timestamps. simulate_charge compares
 * now_ms with a pickup time and a decision time derived from the charge's creation, its steering's
 * delay and when it was last steered. Only an approved result gets card details, which fill_card
 * takes from the steering's card or derives from the row id.
 */
#include "terminals/terminal_simulation.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace quelmora::service {

namespace {

std::optional<std::string> card_text(const json& card, const char* name) {
  if (!card.is_object() || !card.contains(name) || !card[name].is_string()) return std::nullopt;
  return card[name].get<std::string>();
}

void fill_card(ChargeState& state, const ChargeTimeline& charge) {
  const json& card = charge.steering.card;
  // Made up from the row's id, so the same charge always shows the same card.
  const std::int64_t n = charge.id;
  state.card_brand = card_text(card, "brand").value_or("Visa");
  // Steering card fields win, and missing ones are derived from the id: id 1 gives last4 8919,
  // authorization 204729 and operation 10000001.
  state.card_last4 = card_text(card, "last4").value_or(fmt::format("{:04}", 1000 + (n * 7919) % 9000));
  state.card_type = card_text(card, "card_type").value_or("debit");
  state.authorization_code = fmt::format("{:06}", 100000 + (n * 104729) % 900000);
  state.operation_number = fmt::format("{:08}", 10000000 + n);
  if (charge.provider == CloudProvider::TransbankC2c) {
    if (card.is_object() && card.contains("installments") && card["installments"].is_number_integer()) {
      state.installments = card["installments"].get<std::int64_t>();
    } else {
      // Only this provider gets installments. When none is given, a credit card counts 1 and any
      // other type 0. card_type is set just above, so the dereference has a value.
      state.installments = *state.card_type == "credit" ? 1 : 0;
    }
  }
}

}  // namespace

bool is_final_status(std::string_view status) {
  return status == "approved" || status == "rejected" || status == "cancelled" || status == "error";
}

ChargeState simulate_charge(const ChargeTimeline& charge, std::int64_t now_ms) {
  const Steering& steering = charge.steering;
  ChargeState state;
  // A pending outcome never moves on, whatever the clock says.
  if (steering.outcome == "pending") {
    state.status = "pending";
    return state;
  }
  const std::int64_t delay = std::max<std::int64_t>(steering.delay_ms.value_or(kDefaultApprovalMs), 0);
  // A delay shorter than pickup decides before pickup. With a 500 ms delay the charge goes from
  // pending straight to final at 500 ms and never shows in_progress. A stalled charge is picked up
  // but never decided.
  const std::int64_t picked_up = charge.created_ms + (steering.outcome == "stall" ? kPickupMs : std::min(kPickupMs, delay));
  if (steering.outcome == "stall") {
    state.status = now_ms < picked_up ? "pending" : "in_progress";
    return state;
  }
  // A charge steered again after its delay had passed ends at the change, not before it.
  const std::int64_t decided = std::max(charge.created_ms + delay, charge.steered_ms);
  if (now_ms < decided) {
    state.status = now_ms < picked_up ? "pending" : "in_progress";
    return state;
  }
  state.decided_ms = decided;
  if (steering.outcome == "reject") {
    state.status = "rejected";
    state.message = steering.message.value_or("Tarjeta rechazada por el banco emisor.");
    return state;
  }
  // Any other outcome that reaches here ends approved, error_status included.
  state.status = "approved";
  fill_card(state, charge);
  return state;
}

}  // namespace quelmora::service
