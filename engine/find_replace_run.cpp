#include "engine/find_replace_run.h"
#include "engine/find_replace.h"
#include "engine/process_file.h"
#include "engine/read_ahead.h"
#include "engine/run_record.h"
#include "engine/worker_thread.h"
#include "platform/file_functions.h"
#include "platform/path_logger.h"
#include "platform/vb_error.h"
#include "platform/vb_math.h"
#include <atomic>

namespace {

constexpr uint32_t kSearchColor = 0xFF0000;   // blue
constexpr uint32_t kReplaceColor = 0x0000FF;  // red

std::atomic<qsizetype> g_keptTextBytes{0};

struct PassCounters {
    int32_t filesVisited = 0;
    int32_t totalHits = 0;
    int32_t filesWithHits = 0;
};

// One run, from the input checks to the reports. Everything it keeps lives here, for its length.
class FindReplaceRun {
public:
    FindReplaceRun(RunHost& host, const RunRequest& request) : host_(host), request_(request) {}
    RunOutcome Run();

private:
    bool PrepareAndCheck();
    FileList MarkedFileList() const;
    void RunPasses();
    void RunPass(bool writingPass, PassCounters& c);
    void Report(const PassCounters& c, bool replaceMode);
    ScanOptions OptionsFor(bool writingPass) const;

    RunHost& host_;
    const RunRequest& request_;
    RunOutcome outcome_;
    QStringList finds_;       // the prepared patterns
    QStringList reps_;        // the prepared replacements
    QStringList engineReps_;  // what the engine is given to insert each of `reps_` exactly
    FileList list_;
    RunRecord record_;
    TextBuffers buffers_;         // the run thread's own, for the files it scans itself
    bool abandonedFile_ = false;  // Stop left a file of the writing pass unwritten
};

// Prepares each queued pair and asks the questions, in order. False ends the run quietly (a
// message, if any, has been shown).
bool FindReplaceRun::PrepareAndCheck() {
    const RunRequest& in = request_;
    if (in.queueMode) {
        finds_ = in.batchFinds;
        reps_ = in.batchReps;
        while (reps_.size() < finds_.size()) reps_.append(QString());
    } else {
        finds_ = QStringList{in.findText};
        reps_ = QStringList{in.repText};
    }
    for (int i = 0; i < finds_.size(); ++i) {
        QString& find = finds_[i];
        QString& rep = reps_[i];
        if (!in.regexMode) {
            find = EscapeRegexChars(find);
            // An empty find text stays empty, which never counts a hit; "\b\b" would hit at every
            // word's edges.
            if (in.wholeWords && !find.isEmpty()) find = QStringLiteral("\\b") + find + QStringLiteral("\\b");
            // Literal mode inserts the replacement as typed: "$" substitutes nothing.
            engineReps_.append(LiteralReplacement(rep));
        } else {
            rep = DecodeReplacementEscapes(rep);
            engineReps_.append(rep);
        }
        if (!IsValidRegex(find)) {
            host_.Message(QStringLiteral("Regular Expression is invalid - please check syntax."), MsgIcon::Information);
            return false;
        }
        if (in.replaceMode && rep.isEmpty()) {
            const MsgResult r =
                host_.Message(find + QStringLiteral("\r\n\r\nYou have chosen to replace this with nothing. Sure?"),
                              MsgIcon::Question,
                              MsgButtons::YesNo);
            if (r != MsgResult::Yes) return false;
        }
    }
    if (in.filter.isEmpty()) {
        host_.Message(QStringLiteral("Please enter a valid file type filter (eg. *.txt)"), MsgIcon::Information);
        return false;
    }
    if (in.startDir.isEmpty() || !FolderExists(in.startDir)) {
        host_.Message(QStringLiteral("Missing or invalid start location"), MsgIcon::Information);
        return false;
    }
    return true;
}

FileList FindReplaceRun::MarkedFileList() const {
    FileList list;
    const QList<RunRequest::MarkedFile>& marked = request_.marked;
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
    list.Count = int32_t(marked.size());
    return list;
}

ScanOptions FindReplaceRun::OptionsFor(bool writingPass) const {
    ScanOptions o;
    o.finds = finds_;
    o.reps = engineReps_;
    o.ignoreCase = !request_.caseSensitive;
    o.replace = writingPass;
    o.extract = request_.extractMode;
    const bool combined = request_.previewAll && !writingPass;
    o.blocks = combined;
    o.blockHits = request_.previewHits;
    o.layout = request_.previewLayout;
    return o;
}

// What the writing pass's worker works out a file's new text with. Shared with the job, which
// may outlive its pass when Stop abandons it.
struct NewTextJob {
    explicit NewTextJob(const ScanOptions& o) : options(o) {}
    const ScanOptions options;
    TextBuffers buffers;
    FileScan scan;
};

// One pass over the file list. Entries without hits are marked "." so that later passes skip
// them. A searching pass has its files scanned ahead by the read-ahead workers; the writing pass
// reads each file afresh just before it rewrites it, and works out its new text on a worker while
// this thread keeps taking events. A file that Stop finds in hand is abandoned, never written.
void FindReplaceRun::RunPass(bool writingPass, PassCounters& c) {
    FileList& list = list_;
    if (list.Names.value(0).isEmpty()) return;
    const int lastIndex = int(list.Names.size()) - 1;
    const QString verb = writingPass ? QStringLiteral("Replacing:") : QStringLiteral("Searching:");
    const ScanOptions options = OptionsFor(writingPass);
    const int workers = writingPass ? 0 : ReadAheadWorkerCount();
    std::unique_ptr<ReadAhead> ahead;
    if (workers > 0) {
        // Each pattern is compiled once, here, and its compiled form shared by the workers.
        for (const QString& find : finds_)
            if (!find.isEmpty()) PrepareRegex(find, options.ignoreCase);
        ahead = std::make_unique<ReadAhead>(list, options, workers);
    }
    auto keepWaiting = [this] {
        host_.Yield();
        return !host_.StopRequested();
    };
    std::unique_ptr<WorkerThread> writer;
    std::shared_ptr<NewTextJob> newText;
    if (writingPass) {
        writer = std::make_unique<WorkerThread>();
        newText = std::make_shared<NewTextJob>(options);
    }
    FileRun run{host_, request_, record_};
    FileScan scan;
    for (int i = 0; i <= lastIndex && !host_.StopRequested(); ++i) {
        QString& name = list.Names[i];
        if (name != QLatin1String(".")) {
            const QString path = list.Dirs[list.DirIdx[i]] + name;
            const int32_t percent = lastIndex == 0 ? 100 : CInt32(double(i) / lastIndex * 100.0);
            host_.SetStatusText(verb + name);
            host_.DrawRunProgress(percent, writingPass ? kReplaceColor : kSearchColor);
            if (ahead) {
                if (!ahead->Take(i, scan, keepWaiting)) break;
            } else if (writer) {
                const bool done = writer->Run(
                    [job = newText, path] { ScanFile(path, job->options, job->buffers, job->scan); }, keepWaiting);
                if (!done) {
                    abandonedFile_ = true;
                    break;
                }
                std::swap(scan, newText->scan);  // the worker reuses the last file's memory
            } else {
                ScanFile(path, options, buffers_, scan);
            }
            const int32_t hits = ProcessFile(run, path, scan, writingPass);
            // The text goes back to the buffer it came from, for the next file.
            if (!ahead && !writer && !scan.content.isNull() && buffers_.Keeps(scan.content))
                buffers_.text = std::move(scan.content);
            host_.AfterFile();
            c.totalHits += hits;
            if (hits >= 1) ++c.filesWithHits;
            else name = QStringLiteral(".");
        }
        c.filesVisited = i + 1;
    }
    outcome_.readOnlySkipped = run.readOnlySkipped;
}

void FindReplaceRun::RunPasses() {
    bool replaceMode = request_.replaceMode;
    int passesLeft = replaceMode ? 2 : 1;
    PassCounters c;
    while (passesLeft > 0) {
        if (host_.StopRequested()) {
            replaceMode = false;
            break;
        }
        --passesLeft;
        c = PassCounters{};
        outcome_.readOnlySkipped = 0;
        const bool writingPass = replaceMode && passesLeft == 0;
        RunPass(writingPass, c);
        host_.PassDone();
        if (replaceMode && passesLeft == 1 && c.totalHits >= 1 && !host_.StopRequested()) {
            host_.SetStatusText(QStringLiteral("Replace Files?"));
            const MsgResult r = host_.Message(
                QStringLiteral("Replace %1 occurences in %2 file(s) ?").arg(c.totalHits).arg(c.filesWithHits),
                MsgIcon::Question,
                MsgButtons::YesNo);
            if (r == MsgResult::Yes) {
                host_.ClearResults();
            } else {
                passesLeft = 0;
                replaceMode = false;
            }
        }
    }
    Report(c, replaceMode);
}

void FindReplaceRun::Report(const PassCounters& c, bool replaceMode) {
    const RunRequest& in = request_;
    const bool stopped = host_.StopRequested();
    const QString status =
        QStringLiteral("%1 files processed, %2").arg(c.filesVisited).arg(c.totalHits) +
        (replaceMode ? QStringLiteral(" occurences changed in ") : QStringLiteral(" occurences found in ")) +
        QStringLiteral("%1 file(s)").arg(c.filesWithHits);
    host_.SetStatusText(status);
    // What could not be searched, and what interrupted rewrites left, goes into the run's report:
    // the replace's complete box, or the box a search shows anyway, or else a box of its own.
    const QString unsearched =
        UnsearchedLines(list_.Unsearched + record_.Unsearched()) + LeftoverLines(list_.Leftovers);
    QString lastPattern;
    if (replaceMode) {
        lastPattern = EscapeRegexChars(reps_.value(0));
        if (stopped)
            host_.Message(
                QStringLiteral("Replace operation stopped. Any replacements already made will not be undone."));
        QString text = status;
        if (outcome_.readOnlySkipped.value_or(0) > 0)
            text += QStringLiteral(
                        "\r\nWarning! %1 of the above file(s) were Read-Only and their "
                        "replacements were not saved.")
                        .arg(*outcome_.readOnlySkipped);
        text += record_.UnchangedLines() + unsearched;
        host_.Message(text, MsgIcon::Information, MsgButtons::Ok, QStringLiteral("Replace Operation Complete"));
    } else {
        lastPattern = finds_.value(0);
        if (stopped) host_.Message(QStringLiteral("Search operation stopped."));
    }
    if (in.queueMode) lastPattern.clear();
    outcome_.lastPattern = lastPattern;
    const QString searchLines = replaceMode ? QString() : unsearched;
    // A replace stopped at a file it had found hits in has found files and hits, whatever the
    // counts of its writing pass say.
    const bool countsTellAll = !abandonedFile_;
    if (countsTellAll && c.filesVisited == 0)
        host_.Message(QStringLiteral("No files found in search path matching filter.") + searchLines,
                      MsgIcon::Information,
                      MsgButtons::Ok,
                      QStringLiteral("Search Complete"));
    else if (countsTellAll && c.totalHits == 0)
        host_.Message(QStringLiteral("No matches found in files.") + searchLines,
                      MsgIcon::Information,
                      MsgButtons::Ok,
                      QStringLiteral("Search Complete"));
    else if (!searchLines.isEmpty())
        host_.Message(status + searchLines, MsgIcon::Information, MsgButtons::Ok, QStringLiteral("Search Complete"));
    if (in.extractMode && c.totalHits >= 1) host_.ShowExtractWindow();
    if (in.markedOnly && host_.ResultCount() >= 1) host_.EnableMarkedChk();
    if (!in.queueMode) {
        host_.AddHistory(RunHost::History::Find, in.findText);
        if (replaceMode) host_.AddHistory(RunHost::History::Rep, in.repText);
    }
    host_.AddHistory(RunHost::History::StartDir, in.startDir);
    host_.AddHistory(RunHost::History::Filter, in.filter);
}

RunOutcome FindReplaceRun::Run() {
    bool busy = false;
    try {
        if (!PrepareAndCheck()) return outcome_;
        host_.EnterBusyState(request_.markedOnly);
        busy = true;
        if (!request_.markedOnly) {
            BuildFileList(request_.startDir, list_, request_.scanSub, request_.filter, host_);
            outcome_.fileListCount = list_.Count;
        } else {
            list_ = MarkedFileList();
            host_.ClearResults();
        }
        RunPasses();
        host_.BeginIdleState();
        host_.FinishIdleState();
    } catch (const std::exception& e) {
        // The run did not end where the status bar says it is ("Searching:" a file).
        if (busy) host_.SetStatusText(QString());
        host_.BeginIdleState();
        host_.Message(QStringLiteral("Error in Find/Replace process!\r\n") + ErrorDescription(e), MsgIcon::Exclamation);
        host_.FinishIdleState();
        if (busy && request_.markedOnly && host_.ResultCount() >= 1) host_.EnableMarkedChk();
    }
    g_keptTextBytes = buffers_.KeptBytes();
    return outcome_;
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

RunOutcome RunFindReplace(RunHost& host, const RunRequest& request) {
    return FindReplaceRun(host, request).Run();
}

qsizetype KeptTextBytesForTest() {
    return g_keptTextBytes;
}
