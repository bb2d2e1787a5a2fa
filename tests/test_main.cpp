#include "app/program_folder.h"
#include "platform/desktop_association.h"
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Each test runs in its own process (CTest). The process gets a temporary home, configuration
// folder, runtime folder and program folder, so no test ever touches the real user's files or settings.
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
    SetProgramFolder(root + "/program");
    // Tests never ask the real desktop which programs it has; those about it answer themselves.
    SetAssociationLookupForTest([](const QString&) { return true; });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
