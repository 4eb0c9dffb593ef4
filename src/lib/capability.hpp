// The capability "default": what the window "main" grants to pages that pass the origin check.
#pragma once

#include <array>
#include <string_view>

namespace quelmora {

inline constexpr std::array<std::string_view, 9> kPrintingCommands{
    "list_printers",      "print_raw_bytes",      "test_print",       "test_label_print",       "normalize_printer_zpl",
    "resolve_printer_name", "printer_health",     "clear_print_queue", "repair_printer_elevated",
};
inline constexpr std::array<std::string_view, 1> kSavingCommands{"save_file_with_dialog"};

// The host facilities a page may call: the version query, opening an address, process control.
inline constexpr std::array<std::string_view, 4> kFacilityCommands{"app_version", "open_url", "process_exit",
                                                                    "process_restart"};

struct Capability {
  std::string_view name;
  std::string_view window;

  bool grants(std::string_view command) const;
};

inline constexpr Capability kDefaultCapability{.name = "default", .window = "main"};

}  // namespace quelmora
