// Our count of random texts beside npm's split-sms (installed into the build by
// scripts/setup), run by node: an independent implementation of GSM 03.38 and of the parts
// that a long message is split into. split-sms has no 8-bit mode; the table of
// MessageLengthTest covers that.

#include "TempDirectory.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/MessageLength.h"
#include "letters/LatinLetters.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace telvoro {
namespace {

const std::filesystem::path kSplitSms = TELVORO_SPLIT_SMS;
const std::filesystem::path kScript = TELVORO_SPLIT_SMS_SCRIPT;

std::string quoted(const std::string& word) {
    std::string out = "'";
    for (const char c : word) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

std::string hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xF];
    }
    return out;
}

// split-sms's line for each text, in order.
std::vector<std::string> splitSmsCounts(const std::vector<std::string>& windows1251) {
    const testing::TempDirectory directory;
    std::string file;
    for (const std::string& text : windows1251) {
        file.append("t").append(hex(fromWindows1251(text))).append("\n");
    }
    const auto texts = directory.write("texts", file);
    std::string command = "node";
    for (const std::string& argument : {kScript.string(), kSplitSms.string(), texts.string()}) {
        command.append(" ").append(quoted(argument));
    }
    std::FILE* node = ::popen(command.c_str(), "r");
    if (node == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::string output;
    char buffer[4096];
    for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, node)) > 0;) {
        output.append(buffer, got);
    }
    EXPECT_EQ(::pclose(node), 0) << command;
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Texts of every length up to three parts and a little more, half of them of characters that
// GSM-7 carries, crowded with the extension table's, the other half of any byte but zero, so
// that parts end in every way they can.
std::vector<std::string> randomTexts() {
    const std::string alphabet = "abcXYZ 019@$_!?\r\n\xA4\xA7";
    const std::string extension = "^{}\\[~]|\f\x88";
    std::mt19937 random(2718);
    std::uniform_int_distribution<std::size_t> length(0, 480);
    std::uniform_int_distribution<int> anyByte(1, 255);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<std::string> texts;
    for (int n = 0; n < 4000; ++n) {
        const bool gsm = n % 2 == 0;
        const int extensions = percent(random) / 2; // of every hundred characters
        const std::size_t size = length(random);
        std::string text;
        while (text.size() < size) {
            if (!gsm && percent(random) < 30) {
                text += static_cast<char>(anyByte(random));
            } else if (percent(random) < extensions) {
                text += extension[static_cast<std::size_t>(percent(random)) % extension.size()];
            } else {
                text += alphabet[static_cast<std::size_t>(percent(random)) % alphabet.size()];
            }
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

std::string ours(const MessageLength& length) {
    const bool gsm = length.coding == SmsCoding::gsm7;
    return std::string(gsm ? "GSM" : "Unicode") + " " + std::to_string(length.parts) + " " +
           std::to_string(length.left) + " " + std::to_string(length.units * (gsm ? 1 : 2));
}

TEST(MessageLengthReference, CountsRandomTextsAsSplitSmsDoes) {
    ASSERT_TRUE(std::filesystem::exists(kSplitSms / "package.json"))
        << "split-sms is not installed in " << kSplitSms
        << ": scripts/setup BUILD_DIRECTORY installs it";
    const std::vector<std::string> texts = randomTexts();
    const std::vector<std::string> theirs = splitSmsCounts(texts);
    ASSERT_EQ(theirs.size(), texts.size());
    std::size_t multipart = 0;
    std::size_t gsm = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const MessageLength length = measureMessage(texts[i]);
        EXPECT_EQ(ours(length), theirs[i]) << "text " << i << ": " << fromWindows1251(texts[i]);
        multipart += length.parts > 1 ? 1 : 0;
        gsm += length.coding == SmsCoding::gsm7 ? 1 : 0;
    }
    // the texts reach what they are meant to
    EXPECT_GT(multipart, texts.size() / 2);
    EXPECT_GT(gsm, texts.size() / 3);
}

// Random texts of every letter that Windows-1251 has, Cyrillic and Latin, with the gaps and
// signs of a message, in their Latin letters: what --latin sends, to be counted as GSM-7.
std::vector<std::string> randomLatinTexts() {
    std::u32string letters;
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        const char32_t c = windows1251Character(static_cast<unsigned char>(byte));
        if ((c >= U'\u0400' && c <= U'\u045F') || c == U'\u0490' || c == U'\u0491') {
            letters.push_back(c);
        }
    }
    const std::u32string others = U" ,.!?-\r\nabcXYZ0129";
    std::mt19937 random(9303);
    std::uniform_int_distribution<std::size_t> length(0, 400);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<std::string> texts;
    for (int n = 0; n < 2000; ++n) {
        const std::size_t size = length(random);
        std::u32string text;
        while (text.size() < size) {
            const auto pick = static_cast<std::size_t>(percent(random)) * 977;
            text += percent(random) < 80 ? letters[pick % letters.size()]
                                         : others[pick % others.size()];
        }
        texts.push_back(toWindows1251(latinLetters(utf8Text(text))));
    }
    return texts;
}

TEST(MessageLengthReference, CyrillicInLatinLettersGoesAsGsm7) {
    ASSERT_TRUE(std::filesystem::exists(kSplitSms / "package.json"))
        << "split-sms is not installed in " << kSplitSms
        << ": scripts/setup BUILD_DIRECTORY installs it";
    const std::vector<std::string> texts = randomLatinTexts();
    const std::vector<std::string> theirs = splitSmsCounts(texts);
    ASSERT_EQ(theirs.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const MessageLength length = measureMessage(texts[i]);
        EXPECT_EQ(length.coding, SmsCoding::gsm7) << "text " << i << ": " << texts[i];
        EXPECT_EQ(ours(length), theirs[i]) << "text " << i << ": " << texts[i];
    }
}

} // namespace
} // namespace telvoro
