// The number as each gate takes it: in {number} of a template and in the form, in the form
// its numberformat names, and the refusals of a number that cannot be read or is not valid.

#include "dispatch/GateNumber.h"

#include "ExpectThrowMessage.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/RequestComposer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace telvoro {
namespace {

// A JSON gate that places the number in its path and body, and a form gate, both in RU.
class GateNumber : public ::testing::Test {
protected:
    GateNumber() {
        json.name = "Rest";
        json.host = "api.example";
        json.port = 80;
        json.method = "POST";
        json.path = "/v1/{number}";
        json.encoding = "UTF8";
        json.bodyformat = "json";
        json.body = R"({"to":"{number}"})";
        json.region = "RU";
        form = json;
        form.name = "Form";
        form.path = "/send";
        form.body = "";
        form.bodyformat = "form";
        form.numberfield = "to";
        form.textfield = "text";
        values.messageText = "Hi";
    }

    [[nodiscard]] std::string compose(const Gateway& gate, std::string_view number) {
        values.phoneNumber = toWindows1251(number);
        TCyrCoder coder = sendConverter();
        return composeRequest(gate, values, coder, FormEncoder{});
    }

    Gateway json;
    Gateway form;
    MessageValues values;
};

TEST_F(GateNumber, EachPlaceTakesTheNumberInTheGatesFormat) {
    const struct {
        const char* format;
        const char* typed;
        const char* path;   // the request line's target
        const char* body;   // the JSON body
        const char* inForm; // the form's field, form-encoded
    } cases[] = {
        // as typed, byte for byte, whatever it holds: today's bytes
        {"", "8 (901) 123-45-67", "/v1/8+%28901%29+123%2D45%2D67", R"({"to":"8 (901) 123-45-67"})",
         "to=8+%28901%29+123%2D45%2D67&"},
        {"asis", "89011", "/v1/89011", R"({"to":"89011"})", "to=89011&"},
        {"E164", "8 (901) 123-45-67", "/v1/%2B79011234567", R"({"to":"+79011234567"})",
         "to=%2B79011234567&"},
        {"international", "+7 901 123 45 67", "/v1/79011234567", R"({"to":"79011234567"})",
         "to=79011234567&"},
        {"national", "+7 901 123 45 67 доб. 5", "/v1/89011234567", R"({"to":"89011234567"})",
         "to=89011234567&"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.typed);
        json.numberformat = c.format;
        form.numberformat = c.format;
        const std::string request = compose(json, c.typed);
        EXPECT_TRUE(request.starts_with("POST " + std::string(c.path) + " HTTP/1.0\r\n"))
            << request;
        EXPECT_TRUE(request.ends_with("\r\n\r\n" + std::string(c.body))) << request;
        const std::string formRequest = compose(form, c.typed);
        EXPECT_NE(formRequest.find("\r\n\r\n" + std::string(c.inForm)), std::string::npos)
            << formRequest;
    }
}

TEST_F(GateNumber, ANumberThatCannotBeReadOrIsNotValidStopsTheSend) {
    json.numberformat = "e164";
    EXPECT_THROW_MSG((void)compose(json, "89011"), "89011 cannot be read as a number in RU");
    EXPECT_THROW_MSG((void)compose(json, "Вася"), "Вася cannot be read as a number in RU");
    json.region = "ru";
    EXPECT_THROW_MSG((void)compose(json, "89011"), "89011 cannot be read as a number in RU");
    json.region = "";
    EXPECT_THROW_MSG((void)compose(json, "89011234567"),
                     "89011234567 cannot be read as a number: no region is set, and it does not "
                     "start with +");
    EXPECT_NO_THROW((void)compose(json, "+7 901 123 45 67"));

    // read is not valid: numbercheck refuses what its country never gives out, under asis too
    json.region = "RU";
    EXPECT_NO_THROW((void)compose(json, "+7 000 000 00 00"));
    json.numbercheck.state = Switch::State::on;
    EXPECT_THROW_MSG((void)compose(json, "+7 000 000 00 00"),
                     "+7 000 000 00 00 is not a valid number");
    json.numberformat = "asis";
    EXPECT_THROW_MSG((void)compose(json, "+7 000 000 00 00"),
                     "+7 000 000 00 00 is not a valid number");
    EXPECT_THROW_MSG((void)compose(json, "89011"), "89011 cannot be read as a number in RU");
    EXPECT_NE(compose(json, "8 901 123-45-67").find(R"({"to":"8 901 123-45-67"})"),
              std::string::npos);

    // a value that names no format, and a switch that is neither on nor off
    json.numberformat = "E.164";
    EXPECT_THROW_MSG((void)compose(json, "89011234567"),
                     "Gate Rest: numberformat=E.164 is none of asis, e164, international, "
                     "national");
    json.numberformat = "asis";
    json.numbercheck.state = Switch::State::invalid;
    json.numbercheck.text = "maybe";
    EXPECT_THROW_MSG((void)compose(json, "89011234567"),
                     "Gate Rest: numbercheck=maybe is neither 0 nor 1");
}

TEST_F(GateNumber, ANumberIsReadInTheRegionOfItsGateUnlessTheCommandLineNamesOne) {
    auto gates = std::make_unique<GatewayTable>();
    gates->records[0] = form;
    gates->records[1] = json;
    gates->records[1].region = "KZ";
    gates->count = 2;
    EXPECT_EQ(numberRegion(*gates, "Form", ""), "RU");
    EXPECT_EQ(numberRegion(*gates, "Rest", ""), "KZ");
    EXPECT_EQ(numberRegion(*gates, "Rest", "BY"), "BY");
    EXPECT_EQ(numberRegion(*gates, "Nowhere", ""), "");

    EXPECT_EQ(e164Number("8 (901) 123-45-67", "RU"), "+79011234567");
    EXPECT_EQ(e164Number("8 (901) 123-45-67", ""), std::nullopt);
    EXPECT_EQ(e164Number(toWindows1251("8 901 123 45 67 доб. 1"), "RU"), "+79011234567");
}

} // namespace
} // namespace telvoro
