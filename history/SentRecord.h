#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace telvoro {

// One attempt to send, as the record keeps it. Every text is UTF-8; none ever holds a secret.
struct SentRecord {
    // When the attempt's outcome was known, to the second.
    std::chrono::sys_seconds time{};
    std::string number;
    std::optional<std::string> name; // the recipient's name, when the list gave one
    std::string operatorName;        // empty when no operator was detected
    std::string gate;
    std::string server;              // "HOST:PORT"
    std::string outcome;             // "delivered", "rejected", "unconfirmed" or "undelivered"
    std::string status;              // the gate's status line; empty when none came
    std::optional<std::string> id;   // the gate's id for the message, when it gave one
    std::string error;               // why it was not delivered; empty when it was
    std::optional<std::string> text; // the message, unless the user keeps texts out
    // The SHA-256 (hex) of the token of the attempt's {reporturl}, by which its gate's
    // callbacks are known; nullopt when it had none.
    std::optional<std::string> tokenHash;
};

// `record` as one line of the record: a JSON object with the members time (UTC, ISO 8601,
// "2026-12-20T14:31:05Z"), number, name (when given), operator, gate, server, outcome, status,
// id (when known), error, text (when kept) and tokenhash (when the attempt had a token), then
// "\n". A text that is not UTF-8 is written with U+FFFD for each malformed sequence, so that
// the line stays JSON. A line of an attempt names no kind: its lines were the record's only
// ones, and stay as they were.
[[nodiscard]] std::string recordLine(const SentRecord& record);

// The record that `line` (without its line end) holds; nullopt when it is no JSON object, or
// lacks time, number, gate or outcome, or its time is not such a UTC time, or it names a
// kind other than "attempt". Members of other kinds than the line's own writer writes are
// left out, unknown members ignored.
[[nodiscard]] std::optional<SentRecord> parseRecordLine(std::string_view line);

// A time as the record writes it, "2026-12-20T14:31:05Z", and back; nullopt for any other text.
[[nodiscard]] std::string recordTime(std::chrono::sys_seconds time);
[[nodiscard]] std::optional<std::chrono::sys_seconds> parseRecordTime(const std::string& text);

} // namespace telvoro
