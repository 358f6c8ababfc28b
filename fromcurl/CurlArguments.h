#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace telvoro::fromcurl {

// One piece of the data that curl sends, as it goes into the body (or the query, with -G).
struct DataPiece {
    std::string bytes;
    bool json = false; // from --json, which curl joins to what came before without a "&"
};

// What curl's options of a request say, as curl reads them, each value as given; the last
// of an option given twice counts, as in curl.
struct CurlArguments {
    std::string url;
    std::optional<std::string> method;    // -X
    std::vector<DataPiece> data;          // -d, --data-raw, --data-binary, --data-urlencode, --json
    bool get = false;                     // -G: the data goes into the query
    bool json = false;                    // --json given
    std::vector<std::string> headers;     // each -H, in order
    std::optional<std::string> user;      // -u
    std::optional<std::string> userAgent; // -A
    std::optional<std::string> referer;   // -e
    std::optional<std::string> cacert;    // --cacert
    std::optional<std::string> maxTime;   // -m
    bool globOff = false;                 // -g: {} and [] in the URL are no pattern
    // what from-curl says of the options that change nothing it carries over
    std::vector<std::string> notes;

    // The data pieces joined as curl joins them: "&" before each piece but the first, none
    // before one of --json. Empty without data.
    [[nodiscard]] std::string joinedData() const;
};

// Reads `args`, curl's arguments after the word "curl", as curl reads them: long options
// ("--data"), short ones alone or run together ("-sS", "-XPOST", "-d@file"), a value in the
// same word or the next one, and the URL, given with --url or as any word that is no option.
// It reads the URL, -X/--request, -d/--data, --data-raw, --data-binary, --data-urlencode in
// each of its forms (content, =content, name=content, @file, name@file: the content
// URL-encoded as curl does, "+" for a space and only letters, digits and -._~ as they are),
// --json, -G/--get, -H/--header, -u/--user, -A/--user-agent, -e/--referer (";auto" left
// out), --cacert, -m/--max-time, -0/--http1.0 and --http1.1. A data value "@FILE" (for -d,
// --data-binary, --json) is the file's content, -d's without its CR and LF bytes. -s, -S,
// -v, -i, -o FILE and -g change no byte of the request: they are taken, and said so in
// `notes`, as is -L, with the note that Telvoro follows no redirect, and the HTTP version.
// Raises ExampleError for -k ("Telvoro always verifies certificates; give cafile= for a
// private CA"), and naming the option for -F, any other option, an option without its value, a
// second URL, no URL, "@-" (standard input) and a file that cannot be read.
[[nodiscard]] CurlArguments readCurlArguments(std::span<const std::string> args);

// `bytes` URL-encoded as curl's --data-urlencode encodes them.
[[nodiscard]] std::string curlUrlEncoded(std::string_view bytes);

} // namespace telvoro::fromcurl
