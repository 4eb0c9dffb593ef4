// Finding and opening printers by the name the shop saved.
#pragma once

#include <string>
#include <vector>

#include "platform/spooler.hpp"

namespace quelmora {

// The printers of this computer, in the spooler's order. Throws PrintFailure when the listing fails.
std::vector<std::string> list_printers(Spooler& spooler);

// "Caja 80mm, Etiquetas", or what to say when the computer reports none.
std::string installed_text(const std::vector<std::string>& installed);

// An open printer, closed when it goes out of scope unless closed before.
class OpenedPrinter {
 public:
  OpenedPrinter(Spooler& spooler, SpoolerHandle handle, std::string effective_name, bool matched)
      : spooler_(&spooler), handle_(handle), effective_name_(std::move(effective_name)), matched_(matched) {}
  OpenedPrinter(OpenedPrinter&& other) noexcept;
  OpenedPrinter& operator=(OpenedPrinter&&) = delete;
  OpenedPrinter(const OpenedPrinter&) = delete;
  OpenedPrinter& operator=(const OpenedPrinter&) = delete;
  ~OpenedPrinter() { close(); }

  void close();

  SpoolerHandle handle() const { return handle_; }
  // The installed name actually opened.
  const std::string& effective_name() const { return effective_name_; }
  // Set when the saved name did not open as it was and matching found the printer.
  bool matched() const { return matched_; }

 private:
  Spooler* spooler_;
  SpoolerHandle handle_;
  std::string effective_name_;
  bool matched_;
};

// Opens the name as it is or, failing that, the installed printer that matching finds. Throws
// PrintFailure with the text for the shop when neither opens.
OpenedPrinter open_printer_by_name(Spooler& spooler, const std::string& requested);

// The installed name that matching finds, without opening anything. Throws PrintFailure.
std::string resolve_printer_name(Spooler& spooler, const std::string& requested);

}  // namespace quelmora
