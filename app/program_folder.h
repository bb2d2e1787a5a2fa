#pragma once
#include <QString>

// The folder of the program (no trailing "/"): RegEx.txt, BatchJobs.txt, intro.rtf and
// readme.html live there. Tests point it at a temporary folder.
QString ProgramFolder();
void SetProgramFolder(const QString& folder);
