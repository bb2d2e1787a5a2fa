#pragma once
#include <QString>
#include <cstdint>

// One row of the result list: a listed file.
struct ResultRow {
    QString FileName;     // the file's name without its folder
    QString Folder;       // the file's folder, ending in "/"
    int32_t Matches = 0;  // hits of the last pass over the file
    qint64 FileSize = 0;  // characters of the text as read, or as rewritten
    QString Modified;     // last-write time in the user's general date format
    int32_t Tag = 0;      // preview caret just after this file's combined block
    bool Marked = false;  // the row's check box
};
