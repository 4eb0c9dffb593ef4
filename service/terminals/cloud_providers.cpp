/*
 * Holds one fixed row of facts per cloud card-terminal provider. facts_of and
 * cloud_provider_from_id look rows up in that table by enum or by stored id.
 */
#include "terminals/cloud_providers.hpp"

namespace quelmora::service {

namespace {
constexpr ProviderFacts kFacts[] = {
    {CloudProvider::MercadoPagoPoint, "mercado_pago_point", "/api/mercado-pago-point", "Mercado Pago Point", "Mercado Pago", "maquinita",
     "order_id", false, 1},
    {CloudProvider::TransbankC2c, "transbank_c2c", "/api/transbank-c2c", "Transbank Cloud", "Transbank", "terminal", "request_key", false,
     1},
    // TUU's cloud refuses charges below $100.
    {CloudProvider::Tuu, "tuu", "/api/tuu", "TUU", "TUU", "maquinita", "request_key", true, 100},
};
}  // namespace

const ProviderFacts& facts_of(CloudProvider provider) {
  for (const auto& facts : kFacts) {
    if (facts.provider == provider) return facts;
  }
  // An enum value missing from the table falls back to the first row, Mercado Pago Point.
  return kFacts[0];
}

std::optional<CloudProvider> cloud_provider_from_id(std::string_view id) {
  for (const auto& facts : kFacts) {
    if (facts.id == id) return facts.provider;
  }
  // An unknown id gives nothing rather than a default provider.
  return std::nullopt;
}

}  // namespace quelmora::service
