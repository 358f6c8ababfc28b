#include "cli/FindingWords.h"

#include "catalogue/CatalogueLoader.h"

#include <variant>

namespace telvoro::cli {
namespace {

using namespace std::string_literals;

// Only 1 takes the singular: 0 gives "0 characters".
std::string characters(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " character" : " characters");
}

std::string tableWord(CatalogueFile file) {
    return file == CatalogueFile::operators ? "operator" : "gate";
}

// The words for one kind of fact of the loader's.
class FactText {
public:
    explicit FactText(CatalogueFile file) : m_file(file) {}

    std::string operator()(const finding::Utf8ByteOrderMark&) const {
        return readAs("UTF-8", "UTF-8");
    }
    std::string operator()(const finding::Utf16ByteOrderMark&) const {
        return readAs("UTF-16LE", "UTF-16LE (saved as \"Unicode\")");
    }
    std::string operator()(const finding::NameInOtherCase& fact) const {
        return "read as "s.append(fact.asked)
            .append(", since no file bears that name in that letter case");
    }
    std::string operator()(const finding::BeyondCapacity& fact) const {
        return "not loaded: the " + tableWord(m_file) + " table holds " +
               std::to_string(fact.capacity) + " records";
    }
    std::string operator()(const finding::LostFromList& fact) const {
        return "not loaded: the " + std::to_string(fact.bufferSize) +
               " bytes of the section list are full before this name";
    }
    // keysSectionExists is an optional: while it holds no value, the sentence ends after the
    // listed name and says nothing of where the keys come from.
    std::string operator()(const finding::CutByList& fact) const {
        std::string text = "the " + std::to_string(fact.bufferSize) +
                           " bytes of the section list end within this name: listed as [" +
                           std::string(fact.listed) + "]";
        if (fact.keysSectionExists) {
            text += keysReadFrom(fact.listed, *fact.keysSectionExists);
        }
        return text;
    }
    // With width 4, stored "Abcd" and no section of that name: "name cut to 4 characters; its keys
    // are read from [Abcd], which the file lacks, so every key takes its default".
    std::string operator()(const finding::NameCut& fact) const {
        return "name cut to " + std::to_string(fact.width) + " characters" +
               keysReadFrom(fact.stored, fact.exists);
    }
    std::string operator()(const finding::NameTaken&) const {
        return "an earlier section bears this name: this one's keys are never read, and its "
               "record takes the values of the first";
    }
    std::string operator()(const finding::Utf8Text&) const {
        return "UTF-8 text in a file read as Windows-1251; save the file as Windows-1251, or as "
               "UTF-8 with a byte-order mark";
    }
    std::string operator()(const finding::CutAtZero& fact) const {
        using Part = finding::CutAtZero::Part;
        // With kept 1 this reads " after 1 character: the rest of the "; each return below
        // completes it with the word for what is lost.
        const std::string after = " after " + characters(fact.kept) + ": the rest of the ";
        switch (fact.part) {
        case Part::sectionName:
            return "a zero byte ends the name" + after + "header is never read";
        case Part::keyName:
            return "a zero byte ends the key's name" + after + "name is never read";
        // Leaves the switch instead of returning, so that the return after it serves values and no
        // path runs off the end of the function.
        case Part::value:
            break;
        }
        return "a zero byte ends the value" + after + "line is never read";
    }
    // length is the size before the cut, width the size after it, and kept is what remains and is
    // quoted.
    std::string operator()(const finding::ValueCut& fact) const {
        return "value of " + characters(fact.length) + " cut to " + std::to_string(fact.width) +
               ": " + inQuotes(fact.kept);
    }
    std::string operator()(const finding::NotANumber& fact) const {
        return inQuotes(fact.text) + " is not a number: the default " +
               std::to_string(fact.fallback) + " is used";
    }
    // For example, 65616 is 65536 + 80 and is stored as 80, while -1 is stored as 65535.
    std::string operator()(const finding::HighBitsLost& fact) const {
        return std::to_string(fact.read) + " is outside 0 to 65535: its low 16 bits give " +
               std::to_string(fact.stored);
    }
    std::string operator()(const finding::BelowLeast& fact) const {
        return std::to_string(fact.read) + " is below " + std::to_string(fact.least) +
               ": the default " + std::to_string(fact.fallback) + " is used";
    }
    std::string operator()(const finding::CountAboveCapacity& fact) const {
        return std::to_string(fact.count) + " is above the capacity of " +
               std::to_string(fact.capacity) + ": only the keys up to " +
               std::string(fact.lastKey) + " are read";
    }
    std::string operator()(const finding::NegativeCount& fact) const {
        return std::to_string(fact.count) + " is below 0: no entry is read, as for 0";
    }
    // With a given count of 3 and entry 2 empty, the sentence is "missing, though KEY is 3: entry
    // 2 is empty".
    std::string operator()(const finding::NumberedMissing& fact) const {
        return "missing, though " + count(fact.countKey, fact.count, fact.countGiven) + ": entry " +
               std::to_string(fact.entry) + " is empty";
    }
    std::string operator()(const finding::BeyondCount& fact) const {
        return "never read: " + count(fact.countKey, fact.count, fact.countGiven);
    }
    std::string operator()(const finding::LeadingZero&) const {
        return "never read: numbered keys count from 1, without leading zeros";
    }
    std::string operator()(const finding::UnknownKey&) const {
        return "not a key of "s
            .append(m_file == CatalogueFile::operators ? kOperatorCatalogueFile
                                                       : kGatewayCatalogueFile)
            .append(", never read");
    }

private:
    static std::string readAs(std::string_view mark, std::string_view encoding) {
        return "starts with a "s.append(mark)
            .append(" byte-order mark: read as ")
            .append(encoding)
            .append(", every character that Windows-1251 lacks becoming \"?\"");
    }
    // Begins with a semicolon because it is only ever appended to a sentence that has already
    // begun.
    static std::string keysReadFrom(std::string_view section, bool exists) {
        return "; its keys are read from [" + std::string(section) + "]" +
               (exists ? "" : ", which the file lacks, so every key takes its default");
    }
    // A count that the section does not give still has a value, its default, so the words differ:
    // "KEY is 3" against "KEY, which the section lacks, reads as 3".
    static std::string count(std::string_view key, std::int32_t value, bool given) {
        return std::string(key) + (given ? " is " : ", which the section lacks, reads as ") +
               std::to_string(value);
    }

    CatalogueFile m_file;
};

} // namespace

// A kind that is not listed here counts as a problem, so a new kind of note has to be added by
// hand.
bool isNote(const FindingKind& kind) noexcept {
    return std::holds_alternative<finding::Utf8ByteOrderMark>(kind) ||
           std::holds_alternative<finding::Utf16ByteOrderMark>(kind) ||
           std::holds_alternative<finding::NameInOtherCase>(kind);
}

// The result owns its text, so neither the visitor nor the fact's string views need to outlive the
// call.
std::string findingWords(CatalogueFile file, const FindingKind& kind) {
    return std::visit(FactText(file), kind);
}

} // namespace telvoro::cli
