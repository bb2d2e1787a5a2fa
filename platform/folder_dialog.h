#pragma once
#include <QString>

// Shows the folder picker (QFileDialog in folder mode, folders only) titled `Title`, with
// `StartFolder` chosen when it exists, owned by the active window. `NewStyle` off gives the
// classic picker, which offers no new folder. Returns the chosen folder's full path, or the empty
// text when the user cancels or the choice is no folder. Failures pass to the caller.
QString BrowseForFolder(const QString& Title, const QString& StartFolder, bool NewStyle);
