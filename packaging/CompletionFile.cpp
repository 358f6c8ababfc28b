// Writes the bash completion of telvoro-cli: the template (argument 1) with "@ENCODING_NAMES@"
// replaced by the names that the converter's table offers, into argument 2. Run by the
// build, so that the completion offers what a gate's `encoding` and convert take, and no
// list of names is kept by hand.
#include "cyrcoder/CyrCoder.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: completion-file TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    constexpr std::string_view placeholder = "@ENCODING_NAMES@";
    const std::size_t at = text.find(placeholder);
    if (!in || at == std::string::npos) {
        std::cerr << "completion-file: no " << placeholder << " in " << argv[1] << '\n';
        return 1;
    }
    text.replace(at, placeholder.size(), telvoro::offeredEncodingNames(" "));
    std::ofstream out(argv[2], std::ios::binary);
    if (!(out << text) || !out.flush()) {
        std::cerr << "completion-file: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
