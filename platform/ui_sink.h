#pragma once
#include <QString>

// The narrow window seam of long operations (the file-list builder, the run): a status text and
// a turn of the message loop. Tests and benchmarks provide their own.
class UiSink {
public:
    virtual ~UiSink() = default;
    virtual void SetStatusText(const QString& text) = 0;
    // One turn of the message loop (may be throttled by time).
    virtual void Yield() = 0;
};
