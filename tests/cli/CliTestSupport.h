#pragma once

// What the tests of telvoro-cli share: the fixtures, the two worked requests, and small
// helpers for arguments and files.

#include "CliProcess.h"
#include "LoopbackGate.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace telvoro::testing {

using Args = std::vector<std::string>;

inline const std::string kFixtures = TELVORO_CLI_FIXTURES;
inline const std::string kWorked = kFixtures + "/worked";

// The two worked requests, byte for byte.
inline const std::string kGateTwoRequest = "POST /cgi/sms HTTP/1.0\r\n"
                                           "Content-type: application/octet-stream\r\n"
                                           "Referer: gatehost\r\n"
                                           "Content-length: 39\r\n"
                                           "\r\n"
                                           "phone=89021234567&lang=ru&text=Hi+there\r\n";
inline const std::string kGateOneRequest =
    "POST /sms/send HTTP/1.0\r\n"
    "Content-type: application/octet-stream\r\n"
    "Referer: gatehost\r\n"
    "Content-length: 59\r\n"
    "\r\n"
    "to=%2B7+902+1234567&body=%F0%D2%C9%D7%C5%D4%2C+%CD%C9%D2%21\r\n";
// "Привет, мир!" in Windows-1251.
inline const std::string kGreeting1251 = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!";

// What count prints for a text of `units` in `coding` ("GSM-7", "UCS-2", "8-bit") that goes
// out as `parts` SMS with `left` units free in the last.
inline std::string counted(const char* coding, int units, int parts, int left) {
    return std::string("coding: ") + coding + "\nunits: " + std::to_string(units) +
           "\nparts: " + std::to_string(parts) + "\nleft: " + std::to_string(left) + "\n";
}

// Waits, at most 10 s, until `gate` has ended `count` connections, and returns what each
// received.
inline std::vector<std::string> receivedBy(const LoopbackGate& gate, std::size_t count) {
    for (int i = 0; i < 1000 && gate.ended() < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::string> requests;
    for (const auto& connection : gate.connections()) {
        requests.push_back(connection.received);
    }
    return requests;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline Args withCatalogues(const std::string& directory, Args args) {
    args.insert(args.begin(), {"--catalogues", directory});
    return args;
}

inline std::string usageError(const std::string& reason) {
    return "telvoro-cli: " + reason + "\nTry 'telvoro-cli --help' for more information.\n";
}

} // namespace telvoro::testing
