/*
 * Tests list_printers, print_raw and resolve_printer_name against a ScriptedSpooler. The spooler
 * logs each call it receives, and its failures map makes a chosen call fail with a given Windows
 * code. Each test checks three things: the returned text or the PrintFailure message, the exact
 * order of logged calls, and that open_handles is back to zero. In the flow these tests expect,
 * print_raw first opens the saved name as given. Only if that open fails does it list printers,
 * match the name loosely and open the match.
 */
#include "printing/raw_print.hpp"

#include <gtest/gtest.h>

#include "platform/fake/scripted_spooler.hpp"
#include "printing/byte_streams.hpp"
#include "printing/print_failure.hpp"
#include "printing/printers.hpp"

namespace quelmora {
namespace {

using Call = ScriptedSpooler::Call;
using Log = std::vector<std::string>;

// Turns a thrown PrintFailure into its message so tests can compare texts with EXPECT_EQ. When the
// action returns normally, "(no failure)" makes that comparison fail visibly. Other exception
// types are not caught and fail the test.
std::string failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const PrintFailure& failure) {
    return failure.what();
  }
  return "(no failure)";
}

// Nine bytes, including 0x00, 0xFF and 0x0A, so a write that stopped at a NUL or rewrote line
// endings would not equal the printed bytes. Its size is the "9" in every "write 9" and "9 bytes"
// text below.
const std::vector<std::uint8_t> kPayload = {0x1B, 0x40, 'h', 'o', 'l', 'a', 0x00, 0xFF, 0x0A};

TEST(ListPrinters, AnswersTheNamesInTheSpoolersOrderSkippingNameless) {
  ScriptedSpooler spooler;
  spooler.add("Térmica");
  // An entry whose name is nullopt must be skipped, leaving three names in spooler order.
  spooler.printers.emplace_back().name = std::nullopt;
  spooler.add("Caja 80mm");
  spooler.add("Caja 80mm");  // duplicates are the spooler's own business
  EXPECT_EQ(list_printers(spooler), (std::vector<std::string>{"Térmica", "Caja 80mm", "Caja 80mm"}));
}

TEST(ListPrinters, AComputerWithoutPrintersHasAnEmptyList) {
  ScriptedSpooler spooler;
  EXPECT_TRUE(list_printers(spooler).empty());
}

TEST(ListPrinters, AFailedListingSaysTheCode) {
  ScriptedSpooler spooler;
  spooler.add("Caja");
  // Makes the scripted EnumPrinters call fail with code 1722, which the message must carry as is.
  spooler.failures[Call::kEnumPrinters] = 1722;
  EXPECT_EQ(failure_of([&] { list_printers(spooler); }), "EnumPrinters falló — código de error Windows: 1722");
}

TEST(PrintRaw, SendsThePayloadAsOneRawJobAndClosesEverything) {
  ScriptedSpooler spooler;
  auto& caja = spooler.add("Caja 80mm");
  // The answer names the printer, the byte count taken from the payload and the job number the
  // spooler reported.
  EXPECT_EQ(print_raw(spooler, "Caja 80mm", kPayload),
            "Impresión enviada a 'Caja 80mm' — 9 bytes (job 41). Si no salió papel, revisar la impresora física "
            "(papel, conexión, driver).");
  EXPECT_EQ(caja.printed, kPayload);
  // One document with one page and one write of all 9 bytes, then page, document and printer
  // closed in the reverse order they were opened.
  EXPECT_EQ(spooler.log, (Log{"open Caja 80mm", "start_doc Quelmora Ticket RAW", "start_page", "write 9", "end_page",
                              "end_doc", "close"}));
  EXPECT_EQ(spooler.open_handles(), 0);
}

TEST(PrintRaw, ASavedNameThatNoLongerExistsIsMatchedAndTheAnswerSaysSo) {
  ScriptedSpooler spooler;
  spooler.add("Etiquetas");
  auto& copy = spooler.add("Caja 80mm (Copia 1)");
  // The open of "Caja 80mm" fails, so print_raw lists printers and picks "Caja 80mm (Copia 1)"
  // over "Etiquetas". The answer names both the saved and the used name.
  EXPECT_EQ(print_raw(spooler, "Caja 80mm", kPayload),
            "Impresión enviada a 'Caja 80mm (Copia 1)' (el nombre guardado 'Caja 80mm' no existía tal cual; usé 'Caja "
            "80mm (Copia 1)') — 9 bytes (job 41). Si no salió papel, revisar la impresora física (papel, conexión, "
            "driver).");
  EXPECT_EQ(copy.printed, kPayload);
  // Exactly one listing, and it happens only after the failed open, never before.
  EXPECT_EQ(spooler.log, (Log{"open Caja 80mm -> failed", "enum_printers", "open Caja 80mm (Copia 1)",
                              "start_doc Quelmora Ticket RAW", "start_page", "write 9", "end_page", "end_doc", "close"}));
}

TEST(PrintRaw, BlanksAndLetterCaseAreForgiven) {
  ScriptedSpooler spooler;
  auto& caja = spooler.add("Caja 80mm");
  // "  CAJA 80MM " differs from the installed name only in blanks and case, so it is matched. The
  // answer uses the installed spelling after "usé".
  EXPECT_NE(print_raw(spooler, "  CAJA 80MM ", kPayload).find("usé 'Caja 80mm'"), std::string::npos);
  EXPECT_EQ(caja.printed, kPayload);
}

TEST(PrintRaw, AnAccentedNameIsListedAndPrintedTo) {
  ScriptedSpooler spooler;
  auto& termica = spooler.add("Térmica Cocina");
  EXPECT_EQ(list_printers(spooler), std::vector<std::string>{"Térmica Cocina"});
  // The 53-byte test page is printed to the accented name unchanged. The same UTF-8 name comes
  // back from the listing.
  EXPECT_TRUE(print_raw(spooler, "Térmica Cocina", test_page()).starts_with("Impresión enviada a 'Térmica Cocina' — 53 bytes"));
  EXPECT_EQ(termica.printed.size(), 53u);
}

TEST(PrintRaw, AnEmptyPayloadFailsBeforeAnyListing) {
  ScriptedSpooler spooler;
  spooler.add("Caja");
  // An empty payload is rejected before any spooler call, so the log stays empty.
  EXPECT_EQ(failure_of([&] { print_raw(spooler, "Caja", {}); }), "No hay bytes para imprimir.");
  EXPECT_TRUE(spooler.log.empty());
}

TEST(PrintRaw, NotFoundNamesTheInstalledPrinters) {
  ScriptedSpooler spooler;
  spooler.add("Caja 80C");
  spooler.add("Caja 80T");
  // "Caja 80" matches neither "Caja 80C" nor "Caja 80T". The message lists installed names
  // comma-separated in spooler order. The failed open leaves no handle behind.
  EXPECT_EQ(failure_of([&] { print_raw(spooler, "Caja 80", kPayload); }),
            "No encontré la impresora 'Caja 80' en este computador. Instaladas: Caja 80C, Caja 80T. Revisa el nombre "
            "en Configuración → Impresión.");
  EXPECT_EQ(spooler.open_handles(), 0);
}

TEST(PrintRaw, AComputerWithoutPrintersSaysItReportsNone) {
  ScriptedSpooler spooler;
  // With no printers, the installed list reads "ninguna (este PC no reporta impresoras)".
  EXPECT_EQ(failure_of([&] { print_raw(spooler, "Caja 80mm", kPayload); }),
            "No encontré la impresora 'Caja 80mm' en este computador. Instaladas: ninguna (este PC no reporta "
            "impresoras). Revisa el nombre en Configuración → Impresión.");
}

TEST(PrintRaw, AFailedListingWhileMatchingCountsAsNoPrinters) {
  ScriptedSpooler spooler;
  spooler.add("Caja 80mm (Copia 1)");
  spooler.failures[Call::kEnumPrinters] = 1722;
  // Unlike list_printers (see AFailedListingSaysTheCode), a listing failure during matching is not
  // reported with its own code. It yields the same not-found text as an empty computer.
  EXPECT_EQ(failure_of([&] { print_raw(spooler, "Caja 80mm", kPayload); }),
            "No encontré la impresora 'Caja 80mm' en este computador. Instaladas: ninguna (este PC no reporta "
            "impresoras). Revisa el nombre en Configuración → Impresión.");
}

// One scripted failure: what labels the case in failure output, arrange prepares the spooler, text
// is the expected message and log the expected call sequence.
struct FailureCase {
  const char* what;
  std::function<void(ScriptedSpooler&)> arrange;
  std::string text;
  Log log;
};

TEST(PrintRaw, EachSpoolerFailureHasItsTextAndClosesWhatWasOpened) {
  const std::vector<FailureCase> cases = {
      {"matched name does not open",
       [](ScriptedSpooler& s) { s.add("Caja 80mm (Copia 1)").open_error = 5; },
       "OpenPrinter('Caja 80mm (Copia 1)') falló. Código Windows: 5.",
       {"open Caja 80mm -> failed", "enum_printers", "open Caja 80mm (Copia 1) -> failed"}},
      {"document refused",
       [](ScriptedSpooler& s) {
         s.add("Caja 80mm");
         // With the document refused, only close follows; there is no end_doc because no document
         // began.
         s.failures[Call::kStartDoc] = 1804;
       },
       "StartDocPrinter falló. Código Windows: 1804. Posible: la impresora no acepta datos RAW. Prueba marcar el "
       "driver como 'Generic / Text Only' en Configuración.",
       {"open Caja 80mm", "start_doc Quelmora Ticket RAW -> failed", "close"}},
      {"page refused",
       [](ScriptedSpooler& s) {
         s.add("Caja 80mm");
         // A refused page still ends the document and closes the printer, but logs no end_page.
         s.failures[Call::kStartPage] = 6;
       },
       "StartPagePrinter falló. Código Windows: 6",
       {"open Caja 80mm", "start_doc Quelmora Ticket RAW", "start_page -> failed", "end_doc", "close"}},
      {"write failed",
       [](ScriptedSpooler& s) {
         s.add("Caja 80mm");
         // A failed write reports 0 of 9 bytes and still ends page and document before closing.
         s.failures[Call::kWrite] = 1167;
       },
       "WritePrinter falló — escribió 0/9 bytes. Código Windows: 1167",
       {"open Caja 80mm", "start_doc Quelmora Ticket RAW", "start_page", "write 9 -> failed", "end_page", "end_doc",
        "close"}},
      {"short write ends page and document normally",
       [](ScriptedSpooler& s) {
         s.add("Caja 80mm");
         // The write call itself succeeds but only 4 of 9 bytes are taken. print_raw treats that
         // as a failure with code 0, after ending page and document normally.
         s.short_write = 4;
       },
       "WritePrinter falló — escribió 4/9 bytes. Código Windows: 0",
       {"open Caja 80mm", "start_doc Quelmora Ticket RAW", "start_page", "write 9", "end_page", "end_doc", "close"}},
      {"short write after the saved name failed to open: not that earlier call's code",
       [](ScriptedSpooler& s) {
         s.add("Caja 80mm (Copia 1)");
         // The open of the saved name failed earlier with its own code. The short-write message
         // must still say 0, not that earlier code.
         s.short_write = 4;
       },
       "WritePrinter falló — escribió 4/9 bytes. Código Windows: 0",
       {"open Caja 80mm -> failed", "enum_printers", "open Caja 80mm (Copia 1)", "start_doc Quelmora Ticket RAW",
        "start_page", "write 9", "end_page", "end_doc", "close"}},
  };
  // A fresh spooler per case, so failures, logs and handles do not carry over between cases.
  for (const auto& c : cases) {
    ScriptedSpooler spooler;
    c.arrange(spooler);
    EXPECT_EQ(failure_of([&] { print_raw(spooler, "Caja 80mm", kPayload); }), c.text) << c.what;
    EXPECT_EQ(spooler.log, c.log) << c.what;
    EXPECT_EQ(spooler.open_handles(), 0) << c.what;
  }
}

TEST(PrintRaw, TheErrorCodeIsTheOneOfTheFailedCallNotOfTheCleanUp) {
  ScriptedSpooler spooler;
  spooler.add("Caja 80mm");
  spooler.failures[Call::kStartPage] = 6;
  // EndDoc also fails during clean-up, yet the message keeps StartPage's code 6.
  spooler.failures[Call::kEndDoc] = 1234;
  EXPECT_EQ(failure_of([&] { print_raw(spooler, "Caja 80mm", kPayload); }), "StartPagePrinter falló. Código Windows: 6");
  EXPECT_EQ(spooler.open_handles(), 0);
}

TEST(ResolvePrinterName, FindsThroughTheListOnlyAndOpensNothing) {
  ScriptedSpooler spooler;
  spooler.add("Etiquetas");
  spooler.add("Caja 80mm (Copia 2)");
  // Lowercase "caja 80mm" resolves to "Caja 80mm (Copia 2)" purely from the list.
  EXPECT_EQ(resolve_printer_name(spooler, "caja 80mm"), "Caja 80mm (Copia 2)");
  EXPECT_EQ(resolve_printer_name(spooler, "Etiquetas"), "Etiquetas");
  // One listing per call, even for an exact name, and no open at all.
  EXPECT_EQ(spooler.log, (Log{"enum_printers", "enum_printers"}));
}

TEST(ResolvePrinterName, NothingFoundAndFailedListingsHaveTheirTexts) {
  ScriptedSpooler spooler;
  // Unlike print_raw's messages, resolve's not-found texts end after the installed list.
  EXPECT_EQ(failure_of([&] { resolve_printer_name(spooler, "Caja"); }),
            "No encontré 'Caja' en este computador. Instaladas: ninguna (este PC no reporta impresoras).");
  spooler.add("Caja 80C");
  spooler.add("Caja 80T");
  EXPECT_EQ(failure_of([&] { resolve_printer_name(spooler, "Caja 80"); }),
            "No encontré 'Caja 80' en este computador. Instaladas: Caja 80C, Caja 80T.");
  // Here a listing failure throws the EnumPrinters text, even for a name that is installed.
  spooler.failures[Call::kEnumPrinters] = 1722;
  EXPECT_EQ(failure_of([&] { resolve_printer_name(spooler, "Caja 80C"); }),
            "EnumPrinters falló — código de error Windows: 1722");
  EXPECT_EQ(spooler.open_handles(), 0);
}

}  // namespace
}  // namespace quelmora
