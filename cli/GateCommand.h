#pragma once

#include "cli/CommandLine.h"

#include <iosfwd>
#include <string>
#include <string_view>

namespace telvoro::cli {

// `gate from-curl NAME`: the gate that sends what the curl command sends
// (fromcurl::gateFromCurl), its words `command.curl` as the shell gave them, or with "-" the
// command as pasted on `in` (read by fromcurl::readShellWords, at most 1 MiB of UTF-8, a
// byte-order mark left out), its variables from the process's environment. The section
// (fromcurl::gateSection) goes to `out`, or with --into is appended to that file, in the
// file's own encoding (UTF-8 after its byte-order mark, UTF-16LE after FF FE, else
// Windows-1251, as the loader reads it) and its own line ends, after an empty line; a file
// that is not there is made. Then `err` gets the notes and the line "gate_N=NAME" that an
// operator of opsoses.ini needs, control bytes escaped as in the messages.
//
// secret=: where --secret says; the variable's (env:NAME) for a secret written as one; for
// a secret written out, keyring, once the terminal (/dev/tty) has been asked whether to
// store it there and the answer was y or yes, stored as `secret set` stores it. The secret
// itself goes into neither the section nor either output.
//
// Raises fromcurl::ExampleError, its control bytes and backslashes written as "\xNN"
// (escapedBytes), for an example that cannot be carried over, and for a
// --secret beside an example without a secret, a secret written out without a terminal to
// ask or with another answer than yes, an --into file that has a section of the name in any
// letter case (as the profile functions compare names) or cannot be read or written;
// and what the keyring raises. Nothing is written or stored then.
void gateFromCurl(const GateFromCurl& command, std::istream& in, std::ostream& out,
                  std::ostream& err);

} // namespace telvoro::cli
