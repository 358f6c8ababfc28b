#include "TempDirectory.h"

#include <QCoreApplication>
#include <cstdlib>
#include <gtest/gtest.h>

// QProcess, which runs the program under test and the servers, wants an application object.
// Every send of the tests keeps its record in a state directory of the test process's own,
// never in the user's; a test that reads the record names one of its own.
int main(int argc, char** argv) {
    const telvoro::testing::TempDirectory state;
    ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
