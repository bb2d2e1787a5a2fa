#pragma once
#include "engine/run_host.h"
#include <QString>

// A search, replace or extract run over the candidate files, from the input checks to the
// reports. Failures end the run with "Error in Find/Replace process!".
void RunFindReplace(RunHost& host, bool ReplaceMode, bool MarkedOnly, bool ExtractMode);

// The text with a backslash before each regular-expression special character, so that it
// matches itself literally.
QString EscapeRegexChars(const QString& Text);
