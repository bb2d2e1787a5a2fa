#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

// Every process-wide value of the program, with its value at start. The settings receive their
// real values while the main window loads (LoadSettings).
struct AppState {
    // Settings
    bool ScanSub = false;
    bool Baks = false;
    bool ClrTxt = false;
    int32_t LinePrev = 0;
    int32_t EndPrev = 0;
    int32_t MidPrev = 0;
    bool PreviewAll = false;
    bool ShowAll = false;
    bool ShowLineNos = false;
    QString Fname;
    int32_t Fsize = 0;
    QString LastDir;
    QString OpenWithFile;

    // Shared state
    QStringList FontList;  // empty until first built
    bool ShuttingDown = false;
    bool StopRequested = false;
    int32_t ReadOnlySkipped = 0;
    QString LastPattern;
    QString LibFindText;
    QString LibRepText;
    bool LibraryChanged = false;
    QStringList BatchFinds;  // the queue, first entry at index 0
    QStringList BatchReps;   // parallel to BatchFinds
    int32_t FileListCount = 0;
    QString SortDateFormat;
};

// The one instance.
AppState& App();

// Puts every value back to its value at start (for tests that start the program again).
void ResetAppState();
