#pragma once

// The three cloud card-terminal providers the service relays charges to, and what differs
// between them: their ids and names, how their answers name a charge, how their terminals are
// named, and the smallest charge each takes.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quelmora::service {

enum class CloudProvider { MercadoPagoPoint, TransbankC2c, Tuu };

struct ProviderFacts {
  CloudProvider provider;
  std::string_view id;          // "mercado_pago_point", stored and sent as is
  std::string_view path;        // "/api/mercado-pago-point", where its operations live
  std::string_view label;       // "Mercado Pago Point", as the shop reads it
  std::string_view short_name;  // "Mercado Pago", in sentences
  std::string_view machine;     // "maquinita" or "terminal"
  std::string_view payment_id_field;  // "order_id" or "request_key"
  // TUU lists devices by serial number (branch_devices); the others terminals (branch_terminals).
  bool devices;
  std::int64_t minimum_amount;
};

const ProviderFacts& facts_of(CloudProvider provider);
std::optional<CloudProvider> cloud_provider_from_id(std::string_view id);

// Every cloud provider, in the order a branch with several shows one: TUU, Mercado Pago, Transbank.
inline constexpr CloudProvider kCloudProviders[] = {CloudProvider::Tuu, CloudProvider::MercadoPagoPoint,
                                                    CloudProvider::TransbankC2c};

}  // namespace quelmora::service
