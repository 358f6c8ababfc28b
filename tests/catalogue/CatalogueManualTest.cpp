// The manual page of the catalogues, telvoro-catalogues(5), describes every key that the
// loader reads: a key added to the schema without a word there fails here.
#include "catalogue/CatalogueSchema.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace telvoro {
namespace {

std::string manualPage() {
    std::ifstream in(TELVORO_CATALOGUES_MANUAL, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the page has a paragraph headed by the key, alone in bold, first or second of two
// (".BR russian \", \" flash"), or with a numbered part (".BI prefix_ N").
bool describes(const std::string& page, std::string_view key) {
    const std::string name(key);
    for (const std::string& head : {"\n.B " + name + "\n", "\n.BR " + name + " ",
                                    "\n.BI " + name + " ", "\", \" " + name + "\n"}) {
        if (page.find(head) != std::string::npos) {
            return true;
        }
    }
    return false;
}

template <typename Record>
void expectEveryKeyDescribed(const std::string& page) {
    schema::forEachKey<Record>([&](const auto& key) {
        if constexpr (requires { key.countKey; }) {
            EXPECT_TRUE(describes(page, key.countKey.text())) << key.countKey.text();
            EXPECT_TRUE(describes(page, key.keys->word()) ||
                        page.find("\", \" " + std::string(key.keys->word()) + "\\fIN\\fP\n") !=
                            std::string::npos)
                << key.keys->word();
        } else {
            EXPECT_TRUE(describes(page, key.key.text())) << key.key.text();
        }
    });
}

TEST(CatalogueManual, DescribesEveryKeyOfBothFiles) {
    const std::string page = manualPage();
    ASSERT_FALSE(page.empty()) << TELVORO_CATALOGUES_MANUAL;
    expectEveryKeyDescribed<Operator>(page);
    expectEveryKeyDescribed<Gateway>(page);
}

} // namespace
} // namespace telvoro
