#include "engine/find_replace_run.h"
#include "app/app_state.h"
#include "engine/find_replace.h"
#include "engine/process_file.h"
#include "engine/run_record.h"
#include "platform/file_functions.h"
#include "platform/message_box.h"
#include "platform/path_logger.h"
#include "platform/vb_error.h"
#include "platform/vb_math.h"

namespace {

constexpr uint32_t kSearchColor = 0xFF0000;   // blue
constexpr uint32_t kReplaceColor = 0x0000FF;  // red

// Everything a run reads of the window, taken once at its start and kept for its whole length:
// the histories, the combined preview and the writing pass all use these, whatever the boxes
// hold later.
struct RunInputs {
    bool queueMode = false;
    bool regexMode = false;
    bool wholeWords = false;
    bool caseSensitive = false;
    QString findText;  // the find and replace boxes as typed
    QString repText;
    QString startDir;
    QString filter;
    QStringList finds;       // the prepared patterns
    QStringList reps;        // the prepared replacements
    QStringList engineReps;  // what the engine is given to insert each of `reps` exactly
};

// Prepares each queued pair and asks the questions, in order. False ends the run quietly (a
// message, if any, has been shown).
bool PrepareAndCheck(RunInputs& in, bool replaceMode) {
    for (int i = 0; i < in.finds.size(); ++i) {
        QString& find = in.finds[i];
        QString& rep = in.reps[i];
        if (!in.regexMode) {
            find = EscapeRegexChars(find);
            if (in.wholeWords) find = QStringLiteral("\\b") + find + QStringLiteral("\\b");
            // Literal mode inserts the replacement as typed: "$" substitutes nothing.
            in.engineReps.append(LiteralReplacement(rep));
        } else {
            rep = DecodeReplacementEscapes(rep);
            in.engineReps.append(rep);
        }
        if (!IsValidRegex(find)) {
            MsgBox(QStringLiteral("Regular Expression is invalid - please check syntax."), MsgIcon::Information);
            return false;
        }
        if (replaceMode && rep.isEmpty()) {
            const MsgResult r =
                MsgBox(find + QStringLiteral("\r\n\r\nYou have chosen to replace this with nothing. Sure?"),
                       MsgIcon::Question,
                       MsgButtons::YesNo);
            if (r != MsgResult::Yes) return false;
        }
    }
    if (in.filter.isEmpty()) {
        MsgBox(QStringLiteral("Please enter a valid file type filter (eg. *.txt)"), MsgIcon::Information);
        return false;
    }
    if (in.startDir.isEmpty() || !FolderExists(in.startDir)) {
        MsgBox(QStringLiteral("Missing or invalid start location"), MsgIcon::Information);
        return false;
    }
    return true;
}

FileList MarkedFileList(RunHost& host) {
    FileList list;
    const QList<RunHost::MarkedFile> marked = host.MarkedRows();
    if (marked.isEmpty()) {
        list.Names = QStringList{QString()};
        list.DirIdx = {0};
        return list;
    }
    for (int k = 0; k < marked.size(); ++k) {
        list.Names.append(marked[k].Name);
        list.DirIdx.append(k);
        list.Dirs.append(marked[k].Folder);
    }
    return list;
}

struct PassCounters {
    int32_t filesVisited = 0;
    int32_t totalHits = 0;
    int32_t filesWithHits = 0;
    int32_t itemCounter = 0;
};

// One pass over the file list. Entries without hits are marked "." so that later passes skip them.
void RunPass(RunHost& host, FileList& list, bool writingPass, bool extractMode, const RunInputs& in, int32_t ignoreCase,
             bool markedOnly, PassCounters& c, RunRecord& record) {
    AppState& s = App();
    if (list.Names.value(0).isEmpty()) return;
    const int lastIndex = int(list.Names.size()) - 1;
    const QString verb = writingPass ? QStringLiteral("Replacing:") : QStringLiteral("Searching:");
    for (int i = 0; i <= lastIndex && !s.StopRequested; ++i) {
        QString& name = list.Names[i];
        if (name != QLatin1String(".")) {
            const QString path = list.Dirs[list.DirIdx[i]] + name;
            const int32_t percent = lastIndex == 0 ? 100 : CInt32(double(i) / lastIndex * 100.0);
            host.SetStatusText(verb + name);
            host.DrawRunProgress(percent, writingPass ? kReplaceColor : kSearchColor);
            const int32_t hits = ProcessFile(host,
                                             path,
                                             writingPass,
                                             extractMode,
                                             in.finds,
                                             in.engineReps,
                                             ignoreCase,
                                             c.itemCounter,
                                             markedOnly,
                                             record);
            host.AfterFile();
            c.totalHits += hits;
            if (hits >= 1) ++c.filesWithHits;
            else name = QStringLiteral(".");
        }
        c.filesVisited = i + 1;
    }
}

void RunPassesAndReport(RunHost& host, RunInputs& in, FileList& list, bool replaceMode, bool markedOnly,
                        bool extractMode, int32_t ignoreCase) {
    AppState& s = App();
    int passesLeft = replaceMode ? 2 : 1;
    PassCounters c;
    RunRecord record;
    while (passesLeft > 0) {
        if (s.StopRequested) {
            replaceMode = false;
            break;
        }
        --passesLeft;
        c = PassCounters{};
        s.ReadOnlySkipped = 0;
        const bool writingPass = replaceMode && passesLeft == 0;
        RunPass(host, list, writingPass, extractMode, in, ignoreCase, markedOnly, c, record);
        host.PassDone();
        if (replaceMode && passesLeft == 1 && c.totalHits >= 1 && !s.StopRequested) {
            host.SetStatusText(QStringLiteral("Replace Files?"));
            const MsgResult r =
                MsgBox(QStringLiteral("Replace %1 occurences in %2 file(s) ?").arg(c.totalHits).arg(c.filesWithHits),
                       MsgIcon::Question,
                       MsgButtons::YesNo);
            if (r == MsgResult::Yes) {
                host.ClearResults();
            } else {
                passesLeft = 0;
                replaceMode = false;
            }
        }
    }

    // Reports.
    const QString status =
        QStringLiteral("%1 files processed, %2").arg(c.filesVisited).arg(c.totalHits) +
        (replaceMode ? QStringLiteral(" occurences changed in ") : QStringLiteral(" occurences found in ")) +
        QStringLiteral("%1 file(s)").arg(c.filesWithHits);
    host.SetStatusText(status);
    // What could not be searched goes into the run's report: the replace's complete box, or the
    // box a search shows anyway, or else a box of its own.
    const QString unsearched = UnsearchedLines(list.Unsearched + record.Unsearched());
    if (replaceMode) {
        s.LastPattern = EscapeRegexChars(in.reps.value(0));
        if (s.StopRequested)
            MsgBox(QStringLiteral("Replace operation stopped. Any replacements already made will not be undone."));
        QString text = status;
        if (s.ReadOnlySkipped > 0)
            text += QStringLiteral(
                        "\r\nWarning! %1 of the above file(s) were Read-Only and their "
                        "replacements were not saved.")
                        .arg(s.ReadOnlySkipped);
        text += record.UnchangedLines() + unsearched;
        MsgBox(text, MsgIcon::Information, MsgButtons::Ok, QStringLiteral("Replace Operation Complete"));
    } else {
        s.LastPattern = in.finds.value(0);
        if (s.StopRequested) MsgBox(QStringLiteral("Search operation stopped."));
    }
    if (in.queueMode) s.LastPattern.clear();
    const QString searchLines = replaceMode ? QString() : unsearched;
    if (c.filesVisited == 0)
        MsgBox(QStringLiteral("No files found in search path matching filter.") + searchLines,
               MsgIcon::Information,
               MsgButtons::Ok,
               QStringLiteral("Search Complete"));
    else if (c.totalHits == 0)
        MsgBox(QStringLiteral("No matches found in files.") + searchLines,
               MsgIcon::Information,
               MsgButtons::Ok,
               QStringLiteral("Search Complete"));
    else if (!searchLines.isEmpty())
        MsgBox(status + searchLines, MsgIcon::Information, MsgButtons::Ok, QStringLiteral("Search Complete"));
    if (extractMode && c.totalHits >= 1) host.ShowExtractWindow();
    if (markedOnly && host.ResultCount() >= 1) host.EnableMarkedChk();
    if (!in.queueMode) {
        host.AddHistory(RunHost::History::Find, in.findText);
        if (replaceMode) host.AddHistory(RunHost::History::Rep, in.repText);
    }
    host.AddHistory(RunHost::History::StartDir, in.startDir);
    host.AddHistory(RunHost::History::Filter, in.filter);
}

}  // namespace

QString EscapeRegexChars(const QString& Text) {
    static const QString kSpecial = QStringLiteral("\\^*$+?.{}()][|");
    QString out;
    out.reserve(Text.size() * 2);
    for (const QChar ch : Text) {
        if (kSpecial.contains(ch)) out.append(QLatin1Char('\\'));
        out.append(ch);
    }
    return out;
}

void RunFindReplace(RunHost& host, bool ReplaceMode, bool MarkedOnly, bool ExtractMode) {
    AppState& s = App();
    bool busy = false;
    try {
        s.StopRequested = false;
        RunInputs in;
        in.queueMode = host.QueueMode();
        in.regexMode = host.RegexModeChecked();
        in.wholeWords = host.WholeWordsChecked();
        in.caseSensitive = host.CaseSensitiveChecked();
        in.findText = host.FindBoxText();
        in.repText = host.RepBoxText();
        in.startDir = host.StartDirText();
        in.filter = host.FilterText();
        if (in.queueMode) {
            in.finds = s.BatchFinds;
            in.reps = s.BatchReps;
            while (in.reps.size() < in.finds.size()) in.reps.append(QString());
        } else {
            in.finds = QStringList{in.findText};
            in.reps = QStringList{in.repText};
        }
        if (!PrepareAndCheck(in, ReplaceMode)) return;

        host.EnterBusyState(MarkedOnly);
        busy = true;
        FileList list;
        if (!MarkedOnly) {
            BuildFileList(in.startDir, list, s.ScanSub, in.filter, host);
        } else {
            list = MarkedFileList(host);
            host.ClearResults();
        }
        const int32_t ignoreCase = in.caseSensitive ? 0 : 1;
        RunPassesAndReport(host, in, list, ReplaceMode, MarkedOnly, ExtractMode, ignoreCase);
        host.BeginIdleState();
        host.FinishIdleState();
    } catch (const std::exception& e) {
        host.BeginIdleState();
        MsgBox(QStringLiteral("Error in Find/Replace process!\r\n") + ErrorDescription(e), MsgIcon::Exclamation);
        host.FinishIdleState();
        if (busy && MarkedOnly && host.ResultCount() >= 1) host.EnableMarkedChk();
    }
}
