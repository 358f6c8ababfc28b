#include "ui/Application.h"

#include <gtest/gtest.h>
#include <string>

namespace telvoro {
namespace {

TEST(ApplicationTitle, IsTheFileNameCutBeforeItsFirstFullStopWithTheRestInLowerCase) {
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/opt/tools/SENDER.EXE", "Sender"},
        {"/usr/bin/telvoro", "telvoro"},
        {"/home/me/TelVoro.old.exe", "Telvoro"},
        {"/srv/ОТПРАВКА.bin", "Отправка"},
        {"/srv/.hidden", ""},
        {"relative/X", "X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(applicationTitle(QString::fromUtf8(c.path)), QString::fromUtf8(c.title));
    }
}

TEST(ErrorBoxText, GainsAFullStopOnlyWhenItsLastByteSortsAfterTheFullStop) {
    const struct {
        std::string message;
        std::string shown;
    } cases[] = {
        {"No address specified", "No address specified."},
        {"Asynchronous socket error 111", "Asynchronous socket error 111."},
        {"Already ends.", "Already ends."},
        {"Stop!", "Stop!"},
        {"(in brackets)", "(in brackets)"},
        {"on API 'ASync Lookup'", "on API 'ASync Lookup'"},
        {"a dash -", "a dash -"},
        {"a slash /", "a slash /."},
        {"\xCE\xF8\xE8\xE1\xEA\xE0", "\xCE\xF8\xE8\xE1\xEA\xE0."}, // a Cyrillic last letter
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(withFullStop(c.message), c.shown);
    }
}

} // namespace
} // namespace telvoro
