#pragma once
#include "engine/run_host.h"
#include "engine/run_request.h"
#include <QString>

// A search, replace or extract run over the candidate files, from the input checks to the
// reports, told through `host`. Failures end the run with "Error in Find/Replace process!".
// Touches no process-wide state: what it leaves for the program is in the outcome.
RunOutcome RunFindReplace(RunHost& host, const RunRequest& request);

// The text with a backslash before each regular-expression special character, so that it
// matches itself literally.
QString EscapeRegexChars(const QString& Text);

// Test seam: the bytes of the text buffers the last run's own thread kept when it ended.
qsizetype KeptTextBytesForTest();
