#pragma once

#include <stdexcept>

namespace telvoro::fromcurl {

// An example that from-curl cannot carry over into a gate exactly: its reason, in the words
// the user reads on standard error.
class ExampleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace telvoro::fromcurl
