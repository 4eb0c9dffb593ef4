/*
 * Builds a label such as "Chrome en Windows" from a User-Agent string by plain substring search
 * over two ordered tables. The first browser match wins, with "Navegador" when none matches, and
 * the " en" part is dropped when no system matches.
 */
#include "auth/device_label.hpp"

#include <array>
#include <utility>

namespace quelmora::service {

std::string device_label(std::string_view ua) {
  if (ua.empty()) return "Dispositivo desconocido";
  auto has = [&](std::string_view needle) { return ua.find(needle) != std::string_view::npos; };
  // Order matters: Edge and Opera also say Chrome, Chrome also says Safari.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kBrowsers{{
      {"Edg/", "Edge"},
      {"OPR/", "Opera"},
      {"Firefox/", "Firefox"},
      {"Chromium/", "Chromium"},
      {"Chrome/", "Chrome"},
      {"Version/", "Safari"},
  }};
  // Android agents also contain "Linux", so Android must be checked first; for the same reason
  // iPhone and iPad come before "Mac OS X".
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kSystems{{
      {"Android", "Android"},
      {"iPhone", "iPhone"},
      {"iPad", "iPad"},
      {"Windows", "Windows"},
      {"CrOS", "ChromeOS"},
      {"Mac OS X", "Mac"},
      {"Linux", "Linux"},
  }};
  std::string_view browser = "Navegador";
  for (const auto& [needle, name] : kBrowsers) {
    if (has(needle)) {
      browser = name;
      break;
    }
  }
  for (const auto& [needle, name] : kSystems) {
    if (has(needle)) return std::string(browser) + " en " + std::string(name);
  }
  return std::string(browser);
}

}  // namespace quelmora::service
