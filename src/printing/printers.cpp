/*
 * Lists the printer names from the spooler and opens a printer by its saved name, falling back to
 * name matching. OpenedPrinter owns the open handle and closes it once, either through close() or
 * through its destructor. Failures become PrintFailure texts for the shop.
 */
#include "printing/printers.hpp"

#include <utility>

#include "printing/print_failure.hpp"
#include "printing/printer_names.hpp"

namespace quelmora {

std::vector<std::string> list_printers(Spooler& spooler) {
  const auto entries = spooler.enum_printers();
  if (!entries) {
    throw PrintFailure("EnumPrinters falló — código de error Windows: " + std::to_string(spooler.last_error()));
  }
  std::vector<std::string> names;
  names.reserve(entries->size());
  for (const auto& entry : *entries) {
    // Entries without a name are left out, so the list can be shorter than the spooler's.
    if (entry.name) names.push_back(*entry.name);
  }
  return names;
}

std::string installed_text(const std::vector<std::string>& installed) {
  if (installed.empty()) return "ninguna (este PC no reporta impresoras)";
  std::string text;
  for (const auto& name : installed) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

// The moved-from object is left with handle 0, which close() treats as already closed, so only the
// new owner closes the printer.
OpenedPrinter::OpenedPrinter(OpenedPrinter&& other) noexcept
    : spooler_(other.spooler_),
      handle_(std::exchange(other.handle_, 0)),
      effective_name_(std::move(other.effective_name_)),
      matched_(other.matched_) {}

void OpenedPrinter::close() {
  // std::exchange zeroes handle_ before the call, so a second close() or the destructor does
  // nothing.
  if (handle_ != 0) spooler_->close_printer(std::exchange(handle_, 0));
}

OpenedPrinter open_printer_by_name(Spooler& spooler, const std::string& requested) {
  // The name as saved is tried first; matching runs only when that open fails.
  if (const auto handle = spooler.open_printer(requested)) return OpenedPrinter(spooler, *handle, requested, false);

  std::vector<std::string> installed;
  // After a listing failure, installed stays empty, so the text below reports that no printer is
  // installed.
  try {
    installed = list_printers(spooler);
  } catch (const PrintFailure&) {
    // Not being able to list is the same, for the shop, as having nothing that fits.
  }
  const auto matched = match_printer_name(requested, installed);
  if (!matched) {
    throw PrintFailure("No encontré la impresora '" + requested + "' en este computador. Instaladas: " +
                       installed_text(installed) + ". Revisa el nombre en Configuración → Impresión.");
  }
  const auto handle = spooler.open_printer(*matched);
  if (!handle) {
    throw PrintFailure("OpenPrinter('" + *matched + "') falló. Código Windows: " +
                       std::to_string(spooler.last_error()) + ".");
  }
  return OpenedPrinter(spooler, *handle, *matched, true);
}

std::string resolve_printer_name(Spooler& spooler, const std::string& requested) {
  const auto installed = list_printers(spooler);
  // Unlike open_printer_by_name, this lets a listing failure propagate.
  if (auto matched = match_printer_name(requested, installed)) return std::move(*matched);
  throw PrintFailure("No encontré '" + requested + "' en este computador. Instaladas: " + installed_text(installed) +
                     ".");
}

}  // namespace quelmora
