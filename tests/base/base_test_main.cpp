#include "tests/base/seam_reset.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The base's tests run without any widget: a QCoreApplication and a temporary home, so nothing
// touches the real user's files or settings.
int main(int argc, char** argv) {
    QTemporaryDir sandbox;
    qputenv("HOME", (sandbox.path() + "/home").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (sandbox.path() + "/config").toLocal8Bit());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The tests pass in one process as well as one process per test.
    ::testing::UnitTest::GetInstance()->listeners().Append(
        new SeamReset({sandbox.path() + "/home", sandbox.path() + "/config"}));
    return RUN_ALL_TESTS();
}
