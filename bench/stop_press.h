#pragma once
#include <QElapsedTimer>
#include <QString>

class QWidget;

// Presses the main window's Stop button a set time into a run, as a user would: the press is an
// event, so it waits until the run lets the window's thread take events. Every time is counted from
// the planned moment of the press.
class StopPress {
public:
    // Plans the press `delayMs` after now; call just before the run starts.
    StopPress(QWidget* window, int delayMs);
    // The run showed its "stopped" box: the moment it noticed the press.
    void NoteStoppedBox();
    // Call when the run's button handler has returned. Gives the figures as key=value pairs.
    QString Figures() const;

private:
    QElapsedTimer clock_;
    int delayMs_;
    double pressedMs_ = -1;  // the press was handled, in ms from the start
    double noticedMs_ = -1;
};
