#include "dispatch/OperatorDetection.h"

#include "cyrcoder/Windows1251.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace telvoro {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

void addOperator(OperatorTable& table, std::string_view name,
                 std::initializer_list<std::string_view> prefixes,
                 std::initializer_list<std::string_view> gates) {
    Operator& record = table.records[static_cast<std::size_t>(table.count++)];
    record.name = name;
    record.prefixescount = static_cast<std::int32_t>(prefixes.size());
    std::size_t n = 0;
    for (const auto prefix : prefixes) {
        record.prefixes[n++] = prefix;
    }
    record.supportedgatescount = static_cast<std::int32_t>(gates.size());
    n = 0;
    for (const auto gate : gates) {
        record.gates[n++] = gate;
    }
}

// The worked opsoses.ini, followed by operators that show the rules at the edges:
// - OperatorC has a gate count of 0: it names the operator but adds no gates;
// - OperatorD has an empty prefix, which must never match;
// - OperatorE's prefix and gate stand beyond its counts of 0 and -1, so they are not in use;
// - OperatorF's prefixes differ from the number in letter case only.
class OperatorDetection : public ::testing::Test {
protected:
    OperatorDetection() {
        addOperator(*table, "OperatorA", {"8901", "8902"}, {"GateOne", "GateTwo"});
        addOperator(*table, "OperatorB", {"8903"}, {"GateTwo"});
        addOperator(*table, "OperatorC", {"999"}, {});
        addOperator(*table, "OperatorD", {""}, {"GateD"});
        addOperator(*table, "OperatorE", {}, {});
        table->records[4].prefixes[0] = "1";
        table->records[4].prefixescount = 0;
        table->records[4].gates[0] = "GateE";
        table->records[4].supportedgatescount = -1;
        addOperator(*table, "OperatorF", {"ab", "CD"}, {"GateF"});
    }

    // Beyond the count, never read.
    void addUnused(std::string_view prefix) {
        auto& unused = table->records[static_cast<std::size_t>(table->count)];
        unused.name = "Unused";
        unused.prefixescount = 1;
        unused.prefixes[0] = prefix;
    }

    std::unique_ptr<OperatorTable> table = std::make_unique<OperatorTable>();
};

TEST_F(OperatorDetection, FindsOperatorsAndTheirGates) {
    const struct {
        const char* number;
        const char* operatorName;
        std::vector<std::string> gates;
    } cases[] = {
        {"", "", {}},
        {"89011234567", "OperatorA", {"GateOne", "GateTwo"}},
        {"0089031234", "OperatorB", {"GateTwo"}},            // in the middle
        {"0000008902", "OperatorA", {"GateOne", "GateTwo"}}, // at the end
        {"8901 8903", "OperatorB", {"GateOne", "GateTwo", "GateTwo"}},
        {"8 901 123", "", {}}, // the blank breaks the prefix
        {"890", "", {}},       // shorter than every prefix
        {"1 2 3", "", {}},     // nothing for the empty prefix nor the one beyond the count
        {"9991", "OperatorC", {}},
        {"8901 999", "OperatorC", {"GateOne", "GateTwo"}},
        {"AB cd", "", {}},
        {"abCD", "OperatorF", {"GateF", "GateF"}}, // two matching prefixes, gates twice
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        MessageValues values;
        values.phoneNumber = c.number;
        detectOperator(*table, values);
        EXPECT_EQ(values.operatorName, c.operatorName);
        EXPECT_THAT(values.gateList, ElementsAreArray(c.gates));
        EXPECT_EQ(values.gateText, c.gates.empty() ? "" : c.gates.front());
    }
}

TEST_F(OperatorDetection, OverlappingPrefixesOfOneOperatorListItsGatesTwice) {
    table->records[0].prefixes[0] = "890";
    table->records[0].prefixes[1] = "8901";
    MessageValues values;
    values.phoneNumber = "89011234567";
    detectOperator(*table, values);
    EXPECT_EQ(values.operatorName, "OperatorA");
    EXPECT_THAT(values.gateList, ElementsAreArray({"GateOne", "GateTwo", "GateOne", "GateTwo"}));
    EXPECT_EQ(values.gateText, "GateOne");
}

TEST_F(OperatorDetection, EveryChangeRebuildsTheOutputsFromTheNumberAlone) {
    addUnused("5");
    MessageValues values;
    values.messageText = "kept";
    values.russian = true;
    values.gateList = {"left", "over", "from", "before"};
    values.gateText = "typed by the user";

    const struct {
        const char* number;
        const char* operatorName;
        std::vector<std::string> gates;
    } keystrokes[] = {
        {"8901 8903", "OperatorB", {"GateOne", "GateTwo", "GateTwo"}},
        {"8901 890", "OperatorA", {"GateOne", "GateTwo"}},
        {"8901 89", "OperatorA", {"GateOne", "GateTwo"}},
        {"890", "", {}},
        {"8903 5", "OperatorB", {"GateTwo"}},
    };
    for (const auto& k : keystrokes) {
        SCOPED_TRACE(k.number);
        values.phoneNumber = k.number;
        detectOperator(*table, values);
        EXPECT_EQ(values.operatorName, k.operatorName);
        EXPECT_THAT(values.gateList, ElementsAreArray(k.gates));
        EXPECT_EQ(values.gateText, k.gates.empty() ? "" : k.gates.front());
    }
    EXPECT_EQ(values.messageText, "kept");
    EXPECT_TRUE(values.russian);
}

TEST_F(OperatorDetection, AnEmptyTableMatchesNothing) {
    table->count = 0;
    addUnused("8901");
    MessageValues values;
    values.phoneNumber = "89011234567";
    values.gateList = {"stale"};
    detectOperator(*table, values);
    EXPECT_EQ(values.operatorName, "");
    EXPECT_THAT(values.gateList, IsEmpty());
    EXPECT_EQ(values.gateText, "");
}

// Operators of two countries that share +7, each with a gate that names its region, and one
// whose prefix is written as E.164 digits, with a gate that names none.
class NumberForms : public ::testing::Test {
protected:
    NumberForms() {
        addOperator(*operators, "Mobile", {"8901"}, {"RuGate"});
        addOperator(*operators, "Steppe", {"8701"}, {"KzGate"});
        addOperator(*operators, "Plus", {"7902"}, {"Bare", "RuGate"});
        addGate("RuGate", "RU");
        addGate("KzGate", "kz");
        addGate("Bare", "");
    }
    void addGate(std::string_view name, std::string_view region) {
        Gateway& gate = gateways->records[static_cast<std::size_t>(gateways->count++)];
        gate.name = name;
        gate.region = region;
    }

    std::unique_ptr<OperatorTable> operators = std::make_unique<OperatorTable>();
    std::unique_ptr<GatewayTable> gateways = std::make_unique<GatewayTable>();
};

// The number as typed first, as it always was; then its national digits, then its E.164 form,
// each as the operator's gates' region (or --region) reads it.
TEST_F(NumberForms, TheNumberAsTypedFirstThenItsNationalDigitsThenItsE164Form) {
    const struct {
        const char* number;
        const char* region; // --region
        bool regions;       // the gates' regions are known
        const char* operatorName;
        MatchedForm form;
        const char* matched;
    } cases[] = {
        {"89011234567", "", true, "Mobile", MatchedForm::typed, "89011234567"},
        // "8901" nowhere in the number as typed, but in its national digits
        {"+7 (901) 123-45-67", "", false, "Mobile", MatchedForm::national, "89011234567"},
        {"8 (901) 123-45-67", "", true, "Mobile", MatchedForm::national, "89011234567"},
        {"901 123 45 67", "", true, "Mobile", MatchedForm::national, "89011234567"},
        {"8 (901) 123-45-67", "RU", false, "Mobile", MatchedForm::national, "89011234567"},
        // without a region only a number written with + is read
        {"8 (901) 123-45-67", "", false, "", MatchedForm::none, ""},
        // the region that reads the number is the operator's own: KZ's 701 is RU's too
        {"8 (701) 123 45 67", "", true, "Steppe", MatchedForm::national, "87011234567"},
        // no national digits match, but the E.164 form does, read without a region
        {"+7 902 123-45-67", "", false, "Plus", MatchedForm::e164, "+79021234567"},
        {"8 902 123-45-67", "", true, "Plus", MatchedForm::e164, "+79021234567"},
        // a match as typed never gives way to another form
        {"79021234567 8901", "", true, "Plus", MatchedForm::typed, "79021234567 8901"},
        {"8 90 11", "", true, "", MatchedForm::none, ""}, // too short to read
        {"", "", true, "", MatchedForm::none, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.number) + " in '" + c.region + "'");
        MessageValues values;
        values.phoneNumber = toWindows1251(c.number);
        const DetectionMatch match =
            detectOperator(*operators, values, {c.regions ? gateways.get() : nullptr, c.region});
        EXPECT_EQ(values.operatorName, c.operatorName);
        EXPECT_EQ(match.form, c.form);
        EXPECT_EQ(match.number, toWindows1251(c.matched));
    }
}

// The gates and the gate text follow from the operator that a later form found, as from one
// found as typed; several operators found by one form each add theirs.
TEST_F(NumberForms, AnOperatorFoundByAnotherFormOffersItsGates) {
    MessageValues values;
    values.phoneNumber = "8 902 123-45-67";
    detectOperator(*operators, values, {gateways.get(), ""});
    EXPECT_THAT(values.gateList, ElementsAreArray({"Bare", "RuGate"}));
    EXPECT_EQ(values.gateText, "Bare");

    addOperator(*operators, "Also", {"89011"}, {"KzGate"});
    values.phoneNumber = "8 (901) 123-45-67";
    const DetectionMatch match = detectOperator(*operators, values, {gateways.get(), ""});
    EXPECT_EQ(values.operatorName, "Also");
    EXPECT_THAT(values.gateList, ElementsAreArray({"RuGate", "KzGate"}));
    EXPECT_EQ(match.number, "89011234567");
}

} // namespace
} // namespace telvoro
