#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A gate's answer as its bytes come: interim answers read past, the final answer's head and
// de-chunked body taken apart, and when it is whole. What the parts mean for the message is
// for the rules of outcomes (AnswerRules) to say.
namespace telvoro {

// The most of a gate's answer that is read; what comes after it is never looked at.
inline constexpr std::size_t kAnswerLimit = 64 * 1024;
// The most bytes of an answer's first line that a message quotes.
inline constexpr std::size_t kStatusLineLimit = 200;

// The status code of an answer that starts with a well-formed HTTP/1.x status line ("HTTP/",
// a digit, ".", a digit, one space and three digits); nullopt for anything else, which is no
// HTTP answer.
[[nodiscard]] std::optional<int> httpStatus(std::string_view answer) noexcept;

// The first line of `answer` as printable ASCII, every other byte and the backslash written
// as "\xNN" (escapedBytes, HighBytes::escaped), cut to kStatusLineLimit bytes and "...".
[[nodiscard]] std::string printableStatusLine(std::string_view answer);

// One line of a head, "Name: value": the name as written, the value without the blanks
// (spaces and tabs) around it.
struct HttpHeader {
    std::string name;
    std::string value;
};

// The final answer of HTTP, as far as it came.
struct HttpAnswer {
    int status = 0;                  // 100 to 999, never 1xx
    std::string statusLine;          // its bytes, without the line end
    std::string head;                // the status line and the header lines as they came,
                                     // the empty line that ends the head included
    std::vector<HttpHeader> headers; // in order; a folded line joined to the one before by a
                                     // space
    std::string body;                // what followed the head, de-chunked when chunked

    // The value of the first header of that name in any ASCII letter case; nullopt without one.
    [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const noexcept;
};

// Where the bytes that came end, as the final answer's own framing tells (see AnswerReader).
enum class Framing : std::uint8_t {
    whole,         // where the framing ends the answer: complete
    untilClose,    // nothing frames it but the gate's close: a body without Content-Length or
                   // chunks, an answer that is no HTTP, none after the interim answers
    atLimit,       // kAnswerLimit bytes came before the framing's end: Telvoro cut it, not the gate
    headCut,       // before the empty line that ends the final answer's head
    bodyCut,       // before the last byte of its Content-Length, or before the empty line after
                   // its last chunk; or at a chunk whose framing broke (RFC 9112, 8)
    invalidLength, // at the end of a head whose Content-Length is invalid (RFC 9112, 6.3), no
                   // Transfer-Encoding overriding it: the body is not read
};

// What came of a gate's answer.
struct GateAnswer {
    std::string bytes;       // every byte read up to the end of a complete answer (or of the
                             // head of one with an invalid length), at most kAnswerLimit
    std::string lastInterim; // the status line of the last interim (1xx) answer read past;
                             // empty when none came
    // The final answer, once its status line came: whole, with its line end, or cut by the
    // end of the bytes after its three digits. nullopt when the answer is not HTTP (its
    // first line has no status line, or a status below 100), or no final answer followed the
    // interim ones.
    std::optional<HttpAnswer> final;
    Framing framing = Framing::untilClose;

    // The final answer is whole by its own framing.
    [[nodiscard]] bool complete() const noexcept { return framing == Framing::whole; }
    // The gate's bytes ended inside the final answer's head or body (headCut, bodyCut), so that
    // what the missing part said is not known.
    [[nodiscard]] bool cut() const noexcept {
        return framing == Framing::headCut || framing == Framing::bodyCut;
    }
};

// Reads a gate's answer piece by piece as it comes, each byte looked at once. Interim
// answers (1xx) are read past, head and all; the final answer's body is framed as RFC 9112
// (6.3) frames a response's, line ends CR LF or a bare LF, a chunked body de-chunked. Once
// the framing says the answer is whole, or its Content-Length is invalid, the reader is done:
// the bytes after it are dropped, and the rest of the connection is of no interest. A
// chunked body whose framing breaks keeps what it de-chunked up to there.
class AnswerReader {
public:
    // Takes the next bytes that came, up to kAnswerLimit in all; nothing once done().
    void append(std::string_view bytes);
    // The final answer is whole (GateAnswer::complete), its Content-Length is invalid, or
    // kAnswerLimit bytes came: nothing more needs to be read.
    [[nodiscard]] bool done() const noexcept;
    // How many more bytes append() takes: 0 once done().
    [[nodiscard]] std::size_t room() const noexcept;
    // What came so far, taken apart.
    [[nodiscard]] GateAnswer answer() const;

private:
    enum class Stage {
        statusLine, // the first line of an answer
        head,       // its header lines
        sizedBody,  // m_left bytes of Content-Length
        chunkSize,  // a chunk's size line
        chunkData,  // m_left bytes of a chunk
        chunkEnd,   // the line end after a chunk's bytes
        trailer,    // the lines after the last chunk
        untilClose, // everything up to the gate's close
        badChunk,   // a chunked body whose framing broke: nothing more is taken apart
        unframed,   // no HTTP: nothing is taken apart
        badLength,  // a head with an invalid Content-Length: nothing more is read
        complete,   // the final answer is whole
    };

    [[nodiscard]] std::optional<std::string_view> nextLine();
    void statusLine(std::string_view line);
    void headLine(std::string_view line);
    void headEnded();
    void chunkSize(std::string_view line);
    void takeBody(bool counted);
    [[nodiscard]] Framing framing() const noexcept;

    std::string m_bytes;
    std::size_t m_at = 0;         // where taking apart goes on
    std::size_t m_searchedTo = 0; // no line end between m_at and here
    std::size_t m_headStart = 0;  // where the answer being read begins
    std::size_t m_left = 0;       // bytes of the sized body or of the chunk still to come
    Stage m_stage = Stage::statusLine;
    bool m_interim = false; // the answer being read is a 1xx
    std::string m_lastInterim;
    std::optional<HttpAnswer> m_final;
};

} // namespace telvoro
