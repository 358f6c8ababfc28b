#include "ui/Application.h"

#include <QtGlobal>
#include <gtest/gtest.h>

// The test binary runs on Qt's offscreen platform unless told otherwise, also when CTest
// lists its cases; the start-up cases run the whole program in a child process.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    telvoro::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
