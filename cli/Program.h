#pragma once

namespace telvoro::cli {

// telvoro-cli's run: parses the arguments (parseCommandLine) and runs the command, its
// output on standard output and its messages on standard error; a usage error is its reason
// and "Try 'telvoro-cli --help' for more information." on standard error. Makes the
// application object of send, compose, secret and gate, which run an event loop; the other
// commands keep the C locale that it would trade for the user's. Returns the exit status
// (ExitStatus.h): the command's own, 2 for a usage error, 1 when it raised (its message on
// standard error) or standard output could not be written.
int run(int argc, char** argv);

} // namespace telvoro::cli
