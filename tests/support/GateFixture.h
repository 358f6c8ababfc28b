#pragma once

#include "catalogue/CatalogueRecords.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// The gates that tests and benchmarks send through, written as sections of gates.ini; a
// record is what the catalogue's own loader makes of its section, so it holds every default
// a gate of the program would.
namespace telvoro::testing {

// Each of `keys` ("key=value", or a section's "[name]") as a line ended by `lineEnd`: "\r\n"
// for a catalogue saved on Windows, as the window's tests write theirs.
[[nodiscard]] std::string keyLines(std::initializer_list<std::string_view> keys,
                                   std::string_view lineEnd = "\n");

// "[name]", then keyLines(keys, lineEnd).
[[nodiscard]] std::string gateSection(std::string_view name,
                                      std::initializer_list<std::string_view> keys,
                                      std::string_view lineEnd = "\n");

// A gate at 127.0.0.1:`port`: the lines "host=127.0.0.1" and "port=PORT", then `keys`.
[[nodiscard]] std::string loopbackGateSection(std::string_view name, std::uint16_t port,
                                              std::initializer_list<std::string_view> keys = {},
                                              std::string_view lineEnd = "\n");

// A form gate at 127.0.0.1:`port`: the path /sms, the number as "phone" and the text as
// "text" in CP1251, then `more`.
[[nodiscard]] std::string formGateSection(std::string_view name, std::uint16_t port,
                                          std::initializer_list<std::string_view> more = {});

// GateOne of the worked catalogue (tests/cli/fixtures/worked) under `name`: a KOI8-R form
// posted to gatehost:80/sms/send, the number as "to" and the text as "body".
[[nodiscard]] std::string workedGateOneSection(std::string_view name = "GateOne");

// The record that loading a gates.ini of `section` alone gives: its first section, with the
// loader's defaults and cuts.
[[nodiscard]] Gateway loadedGate(std::string_view section);

// formGateSection(name, port) as loaded.
[[nodiscard]] Gateway formGate(std::string_view name, std::uint16_t port);

} // namespace telvoro::testing
