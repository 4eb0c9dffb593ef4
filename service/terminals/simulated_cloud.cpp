/*
 * Plays the providers' clouds without any network call. It answers a fixed terminal list per
 * provider and judges API keys by their shape alone. Both functions are pure, so repeated calls
 * with the same input give the same result.
 */
#include "terminals/simulated_cloud.hpp"

#include <algorithm>

namespace quelmora::service {

std::vector<CloudTerminal> simulated_terminals(CloudProvider provider) {
  switch (provider) {
    case CloudProvider::MercadoPagoPoint:
      return {{"POINT-SMART-0001", "Point Smart Caja 1"}, {"POINT-SMART-0002", "Point Smart Caja 2"}};
    case CloudProvider::Tuu:
      return {{"TUU-SIM-000101", "TUU Caja principal"}, {"TUU-SIM-000102", "TUU Caja secundaria"}};
    // Transbank falls through to the empty list: its terminals are assigned by typed serial.
    case CloudProvider::TransbankC2c:
      break;
  }
  return {};
}

std::optional<std::string> refused_key_reason(CloudProvider provider, std::string_view key) {
  constexpr std::size_t kShortestKey = 16;
  // Bounds are 16 to 512 characters, inclusive. An empty key always fails. Only ASCII letters,
  // digits, '-' and '_' pass, so a key with a pasted space or newline is refused.
  const bool plausible = key.size() >= kShortestKey && key.size() <= 512 &&
                         std::all_of(key.begin(), key.end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                  c == '-' || c == '_';
                         });
  if (plausible) return std::nullopt;
  // Any provider other than Transbank gets TUU's wording, Mercado Pago included.
  if (provider == CloudProvider::TransbankC2c) {
    return "Transbank no aceptó la API Key (X-Client-Id). Cópiala completa, sin espacios, desde el portal de "
           "desarrolladores de Transbank y vuelve a intentar.";
  }
  return "TUU no aceptó la API Key. Cópiala completa, sin espacios, desde el portal de comercios de TUU y vuelve a "
         "intentar.";
}

}  // namespace quelmora::service
