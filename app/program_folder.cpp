/*
 * Setting an empty folder restores the default, the directory of the running executable.
 */
#include "app/program_folder.h"
#include <QCoreApplication>

namespace {
QString g_folder;
}

QString ProgramFolder() {
    return g_folder.isEmpty() ? QCoreApplication::applicationDirPath() : g_folder;
}

void SetProgramFolder(const QString& folder) {
    g_folder = folder;
}
