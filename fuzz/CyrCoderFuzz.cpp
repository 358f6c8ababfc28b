// Any byte string through SetText and Convert for every pair of code pages, with AutoConvert
// off and on: the stored text is the input up to its first zero byte, every Convert keeps its
// length (no zero byte appears, none is lost), and equal settings raise and touch nothing.
#include "FuzzInput.h"
#include "cyrcoder/CyrCoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using telvoro::TCodePage;
using telvoro::TCyrCoder;
using telvoro::fuzzing::require;

// Three Converts, so that the already translated bytes are fed back through the table.
void convertAgainAndAgain(TCyrCoder& coder, std::size_t length) {
    for (int round = 0; round < 3; ++round) {
        coder.Convert();
        require(coder.GetText().size() == length, "Convert changed the text's length");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view stored = input.substr(0, input.find('\0'));
    constexpr TCodePage pages[] = {TCodePage::CP1251, TCodePage::KOI8R, TCodePage::CP866,
                                   TCodePage::ISO8859};
    for (const TCodePage source : pages) {
        for (const TCodePage target : pages) {
            TCyrCoder coder;
            coder.Source = source;
            coder.Target = target;
            if (source == target) {
                coder.AutoConvert = true;
                bool raised = false;
                try {
                    coder.SetText(input);
                } catch (const std::runtime_error&) {
                    raised = true;
                }
                require(raised, "equal settings did not raise");
                require(coder.GetText() == stored, "a failed Convert touched the text");
                continue;
            }
            coder.SetText(input);
            require(coder.GetText() == stored, "SetText did not store up to the first zero");
            convertAgainAndAgain(coder, stored.size());
            coder.AutoConvert = true;
            coder.SetText(input);
            require(coder.GetText().size() == stored.size(), "AutoConvert changed the length");
        }
    }
    return 0;
}
