#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace telvoro {

// One attempt to send, as the record keeps it. Every text is UTF-8; none ever holds a secret.
struct SentRecord {
    // When the attempt's outcome was known, to the second.
    std::chrono::sys_seconds time{};
    std::string number;
    std::optional<std::string> e164; // the number's E.164 form, when it could be read
    std::optional<std::string> name; // the recipient's name, when the list gave one
    std::string operatorName;        // empty when no operator was detected
    std::string gate;
    std::string server;              // "HOST:PORT"
    std::string outcome;             // "delivered", "rejected", "unconfirmed" or "undelivered"
    std::string status;              // the gate's status line; empty when none came
    std::optional<std::string> id;   // the gate's id for the message, when it gave one
    std::string error;               // why it was not delivered; empty when it was
    std::optional<std::string> text; // the message, unless the user keeps texts out

    // -- the lines of a run of many numbers
    // "started" for the note that a request is about to go out, its outcome (a line of the
    // same run and request) to follow; empty for an attempt, whose line has no kind
    std::string kind;
    std::optional<std::string> run;       // the run's id ("20270101-140000-3f9a")
    std::optional<std::uint64_t> request; // the run's own number of the request
    // The SHA-256 (hex) of the token of the attempt's {reporturl}, by which its gate's
    // callbacks are known; nullopt when it had none.
    std::optional<std::string> tokenHash;
};

// The kind of line that notes a request under way; its record's outcome reads "started".
inline constexpr std::string_view kStartedKind = "started";

// `record` as one line of the record: a JSON object with the members time (UTC, ISO 8601,
// "2026-12-20T14:31:05Z"), number, e164 (when known), name (when given), operator, gate,
// server, outcome, status, id (when known), error and text (when kept), then run and request
// for an attempt of a run and tokenhash for one whose {reporturl} had a token, then "\n". An
// attempt's line names no kind: its lines were the record's only ones. A started note is
// "kind":"started" first, then time, run, request, number, name, operator, gate and server. A text
// that is not UTF-8 is written with U+FFFD for each malformed sequence, so that the line stays
// JSON.
[[nodiscard]] std::string recordLine(const SentRecord& record);

// The record that `line` (without its line end) holds; nullopt when it is no JSON object, or
// lacks time, number, gate or outcome, or its time is not such a UTC time. Members of other
// kinds than the line's own writer writes are left out, unknown members ignored. A started
// note needs no outcome, and reads as the outcome "started"; a line of any other kind
// ("run", or one that a later version writes) is nullopt.
[[nodiscard]] std::optional<SentRecord> parseRecordLine(std::string_view line);

// Whether `line` is a JSON object whose "kind" is neither an attempt's nor a started note's:
// a line that a reader of attempts skips without a word, as it is no broken record.
[[nodiscard]] bool isOtherKindOfLine(std::string_view line);

// A time as the record writes it, "2026-12-20T14:31:05Z", and back; nullopt for any other text.
[[nodiscard]] std::string recordTime(std::chrono::sys_seconds time);
[[nodiscard]] std::optional<std::chrono::sys_seconds> parseRecordTime(const std::string& text);

} // namespace telvoro
