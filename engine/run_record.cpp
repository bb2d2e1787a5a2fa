/*
 * Tallies the files a writing pass leaves unchanged and words the report's warning lines.
 * LeftUnchanged fills one slot per reason during the pass; UnchangedLines later reads the slots in
 * enum order. FileDone and DoneAs keep a separate map keyed by the file, not its path, so a
 * further name finds the earlier outcome.
 */
#include "engine/run_record.h"

namespace {

// Indexed by UnchangedReason, so the order must follow the enum; the assert below checks only the
// number of texts, not their order.
constexpr const char16_t* kReasonTexts[] = {
    u"the backup could not be made",
    u"the backup name was already used in this run",
    u"its backup name is a file this run searches",
    u"the file was changed by another program during the run",
    u"the same file was already replaced under another name",
    u"the file could not be written",
    u"could not hold the replacement text in its encoding",
};
static_assert(std::size(kReasonTexts) == size_t(UnchangedReason::Count), "one text per reason");

// CR LF before each of the first paths.
QString NamedPaths(const QStringList& paths) {
    QString out;
    for (const QString& p : paths.mid(0, RunRecord::kPathsNamed)) out += QStringLiteral("\r\n") + p;
    return out;
}

}  // namespace

QString UnchangedReasonText(UnchangedReason why) {
    return QString::fromUtf16(kReasonTexts[size_t(why)]);
}

void RunRecord::LeftUnchanged(UnchangedReason why, const QString& path, const QString& detail) {
    Reason& r = unchanged_[size_t(why)];
    ++r.count;
    // The count has no cap but the names do: with 12 files the line says 12 and names 10.
    if (r.named.size() < kPathsNamed)
        r.named.append(detail.isEmpty() ? path : path + QStringLiteral(" (") + detail + QLatin1Char(')'));
}

int RunRecord::UnchangedCount(UnchangedReason why) const {
    return unchanged_[size_t(why)].count;
}

void RunRecord::FileDone(const CountedFiles::Counted& c, std::optional<UnchangedReason> why) {
    done_.insert(CountedFiles::FileOf(c), why);
}

const std::optional<UnchangedReason>* RunRecord::DoneAs(const CountedFiles::Counted& c) const {
    const auto it = done_.constFind(CountedFiles::FileOf(c));
    // A pointer to an empty optional means saved. It points into done_, so use it before the next
    // FileDone, which may move the entries.
    return it == done_.constEnd() ? nullptr : &*it;
}

QString RunRecord::UnchangedLines() const {
    QString out;
    for (size_t i = 0; i < unchanged_.size(); ++i) {
        const Reason& r = unchanged_[i];
        if (r.count == 0) continue;
        out += QStringLiteral("\r\nWarning! %1 of the above file(s) were left unchanged: ").arg(r.count) +
               UnchangedReasonText(UnchangedReason(i)) + NamedPaths(r.named);
    }
    return out;
}

QString UnsearchedLines(const QStringList& paths) {
    if (paths.isEmpty()) return {};
    return QStringLiteral("\r\nWarning! %1 folder(s) or file(s) could not be searched:").arg(paths.size()) +
           NamedPaths(paths);
}

QString LeftoverLines(const QList<FileList::Leftover>& leftovers) {
    QString out;
    // Both places are filled in one arg() call, so a "%2" within a file name stays as it is.
    for (const FileList::Leftover& l : leftovers)
        out += (l.oldContent ? QStringLiteral("\r\nWarning! an interrupted rewrite left the old content of %1 in %2")
                             : QStringLiteral("\r\nWarning! an interrupted rewrite left the new content of %1 in %2"))
                   .arg(l.file, l.copy);
    return out;
}
