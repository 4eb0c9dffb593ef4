/*
 * Builds the three fixed printer streams at compile time from string literals and hands each out
 * as a read-only span over static storage, so callers send them without copying.
 */
#include "printing/byte_streams.hpp"

#include <array>
#include <string_view>

namespace quelmora {
namespace {

// Copies every character but the literal's terminating zero: N counts that zero, so "ab" (N = 3)
// gives two bytes. The copy goes by length, so zero bytes written inside the literal, such as
// "\x00", are kept.
template <std::size_t N>
constexpr std::array<std::uint8_t, N - 1> bytes_of(const char (&text)[N]) {
  std::array<std::uint8_t, N - 1> out{};
  for (std::size_t i = 0; i + 1 < N; ++i) out[i] = static_cast<std::uint8_t>(text[i]);
  return out;
}

// Escapes are split into adjacent literals, as in "\x1B" "a\x01", because a hex escape otherwise
// takes in every hex digit that follows it, and "a" would become part of the escape.
constexpr auto kTestPage = bytes_of(
    "\x1B@"                  // initialise
    "\x1B" "a\x01"           // centre
    "\x1B!\x30"              // double height and width
    "QUELMORA\n"
    "\x1B!\x00"              // normal size
    "Prueba de impresora\n"
    "OK :)"
    "\n\n\n\n"
    "\x1DVB\x00");           // feed to the cutter, partial cut

constexpr auto kTestLabel = bytes_of(
    "\n"
    "N\n"
    "A30,30,0,3,1,1,N,\"QUELMORA EPL OK\"\n"
    "A30,90,0,2,1,1,N,\"etiqueta de prueba\"\n"
    "P1\n"
    "^XA\n"
    "^FO30,30^A0N,28,28^FDQUELMORA ZPL OK^FS\n"
    "^FO30,70^A0N,20,20^FDetiqueta de prueba^FS\n"
    "^XZ\n");

constexpr auto kZplSwitch = bytes_of("! U1 setvar \"device.languages\" \"zpl\"\r\n");

// These fail the build whenever a literal's byte count changes.
static_assert(kTestPage.size() == 53);
static_assert(kTestLabel.size() == 170);
static_assert(kZplSwitch.size() == 38);

}  // namespace

std::span<const std::uint8_t> test_page() { return kTestPage; }
std::span<const std::uint8_t> test_label() { return kTestLabel; }
std::span<const std::uint8_t> zpl_language_switch() { return kZplSwitch; }

}  // namespace quelmora
