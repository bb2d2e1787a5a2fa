#include "tests/test_isolation.h"
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// CTest runs each test in its own process; a developer may run them all, or a filtered few, in
// one. The process gets a temporary home, configuration folder, runtime folder and program folder,
// so no test ever touches the real user's files or settings, and after each test TestIsolation
// puts the process back as the next test expects to find it.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir sandbox;
    const QString root = sandbox.path();
    qputenv("HOME", (root + "/home").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toLocal8Bit());
    QDir().mkpath(root + "/home");
    QDir().mkpath(root + "/config");
    QDir().mkpath(root + "/program");
    // Qt would otherwise make a runtime folder of its own in the system's temporary folder.
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toLocal8Bit());
    QDir().mkpath(root + "/runtime");
    QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QApplication app(argc, argv);
    TestIsolation::SetUpProcess(root + "/program");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(
        new TestIsolation({root + "/home", root + "/config"}, root + "/program"));
    return RUN_ALL_TESTS();
}
