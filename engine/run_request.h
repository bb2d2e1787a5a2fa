#pragma once
#include "engine/preview_layout.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// A run's inputs, taken once when its button is pressed: what the window's boxes held and the
// settings the run reads. Nothing the run does depends on them changing later.
struct RunRequest {
    struct MarkedFile {
        QString Name;
        QString Folder;
    };

    bool replaceMode = false;
    bool markedOnly = false;  // only the marked rows of the list are searched
    bool extractMode = false;

    bool queueMode = false;  // the queued pairs, not the boxes, are searched for
    bool regexMode = false;
    bool wholeWords = false;
    bool caseSensitive = false;
    QString findText;  // the find and replace boxes as typed
    QString repText;
    QString startDir;
    QString filter;
    QStringList batchFinds;    // the queue, first entry at index 0
    QStringList batchReps;     // parallel to batchFinds
    QList<MarkedFile> marked;  // the marked rows, for a marked-only run

    bool scanSub = false;  // settings
    bool keepBackups = false;
    bool previewAll = false;
    bool showAll = false;
    int32_t previewHits = 0;  // the most hits a block of the combined preview shows
    PreviewLayout previewLayout;
};

// What a run leaves for the program's shared values, written when it ends: a value that is not
// set was not reached by the run.
struct RunOutcome {
    std::optional<QString> lastPattern;      // the pattern the single-file preview shows
    std::optional<int32_t> readOnlySkipped;  // read-only files the last pass left unsaved
    std::optional<int32_t> fileListCount;    // files the builder listed
};
