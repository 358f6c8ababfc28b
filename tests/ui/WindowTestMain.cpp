#include "TempDirectory.h"
#include "ui/Application.h"

#include <QtGlobal>
#include <gtest/gtest.h>

#ifndef TELVORO_TEST_LANG
#define TELVORO_TEST_LANG "C.UTF-8"
#endif

// The test binary runs on Qt's offscreen platform unless told otherwise, also when CTest
// lists its cases; the start-up cases run the whole program in a child process.
int main(int argc, char** argv) {
    // the record of what the windows send, and their settings, in directories of the test
    // process's own, never in the user's
    const telvoro::testing::TempDirectory state;
    const telvoro::testing::TempDirectory config;
    qputenv("XDG_STATE_HOME", state.path().c_str());
    qputenv("XDG_CONFIG_HOME", config.path().c_str());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // the windows speak the language under test, whatever the user's: LANG alone decides
    for (const char* overriding : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
        qunsetenv(overriding);
    }
    qputenv("LANG", TELVORO_TEST_LANG);
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    telvoro::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
