/*
 * Shows text in mixed fonts and colours that the user can select and copy but not type into. The
 * text is one string; beside it, runs give each stretch a format index and a sorted list gives the
 * line starts, and every edit must keep the three in step. Appended text is measured at once,
 * while a replacement elsewhere marks the widths dirty for a full measurement later. Edits post a
 * sync event, which updates the scroll bars and repaints. Painting, hit testing and the caret find
 * x positions by walking a line with the same advances.
 */
#include "platform/rich_text_box.h"
#include "platform/twips.h"
#include "platform/vb_error.h"
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVarLengthArray>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {
constexpr int kMargin = 2;  // pixels between the frame and the text
constexpr int kCaretWidth = 1;
// Registered with Qt so that event() can tell the posted sync from every other event.
const QEvent::Type kSyncEvent = QEvent::Type(QEvent::registerEventType());

// Widths are counted in 1/64 pixel, the unit of the font engine's advances, so that sums are exact
// and cheap.
constexpr qint64 kUnit = 64;
const qint64 kTabStop = TwipsToPx(720) * kUnit;  // a tab stop every half inch
// The first stop strictly after x, so a tab has a width even when x is on a stop. With stops every
// 3072 units, 3000 goes to 3072 and 3072 goes to 6144.
qint64 NextTab(qint64 x) {
    return (x / kTabStop + 1) * kTabStop;
}
// Rounds once for each character: 7.3 pixels are 467.2 units and become 467. Measuring and drawing
// both add these rounded values, so they agree on every position.
qint32 ToUnits(qreal px) {
    return qint32(std::lround(px * kUnit));
}

// Sizes are kept in twentieths of a point, from 1 to 1638 points.
double NormalSize(double points) {
    // Written as a negation so that NaN also ends up as 1. Rounding makes near-equal sizes one
    // format: 8.27 * 20 is 165.4, which rounds to 165 and gives 8.25.
    if (!(points > 1)) return 1;
    return std::min(std::round(points * 20) / 20, 1638.0);
}

QFont MakeFont(const RunFormat& format) {
    QFont font(format.fontName);
    font.setPointSizeF(format.fontSize);
    font.setBold(format.bold);
    // Unshaped, unkerned text: every character has a fixed advance, so a line can be measured one
    // character at a time and drawn in pieces at the measured places.
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}
}  // namespace

// Lets a format be a hash key in formatIds_. rgb() leaves out the alpha, so formats that differ in
// alpha alone share a hash value and rely on the equality test.
size_t qHash(const RunFormat& format, size_t seed) noexcept {
    return qHashMulti(seed, format.color.rgb(), format.bold, format.fontName, format.fontSize);
}

// A format with its font and the advances of its characters.
struct RichTextBox::FormatEntry {
    RunFormat format;
    // The order of these members matters: metrics is built from font, and ascent and descent from
    // metrics.
    QFont font;
    QFontMetricsF metrics;
    qreal ascent, descent;
    qint32 latin[256];                     // advances of U+0000 to U+00FF, in units
    // Mutable because the const walks for painting and hit testing also fill it.
    mutable QHash<char32_t, qint32> wide;  // the other characters met so far
    // The formats that differ from this one in boldness or colour only, as far as looked up.
    int withBold[2] = {-1, -1};
    // Searched from front to back, which suits a small number of colours.
    std::vector<std::pair<QRgb, int>> withColor;

    // The device is the viewport, so the advances are those of the surface that is painted on.
    FormatEntry(const RunFormat& f, const QPaintDevice* device)
        : format(f), font(MakeFont(f)), metrics(font, device), ascent(metrics.ascent()), descent(metrics.descent()) {
        for (int c = 0; c < 256; ++c) latin[c] = ToUnits(metrics.horizontalAdvance(QString(QChar(char16_t(c)))));
    }

    // The advance of the character at s[i], which is not in latin; a surrogate pair is one
    // character of two units.
    qint32 Wide(const QChar* s, int i, int end, int* units) const {
        char32_t code = s[i].unicode();
        *units = 1;
        // A pair counts as one character only if both halves lie before `end`; a lone half is
        // measured and cached under its own code.
        if (s[i].isHighSurrogate() && i + 1 < end && s[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(s[i], s[i + 1]);
            *units = 2;
        }
        const auto it = wide.constFind(code);
        if (it != wide.cend()) return *it;
        return *wide.insert(code, ToUnits(metrics.horizontalAdvance(QString(s + i, *units))));
    }
};

RichTextBox::RichTextBox(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);  // the vertical bar counts lines
    insertIndex_ = Intern(BoxFormat());
    lineStarts_.push_back(0);
    // Gives lineHeight_ a value of at least 1 before anything divides by it.
    Remeasure();
}

// Defined here because destroying the entries that formats_ owns needs the complete FormatEntry.
RichTextBox::~RichTextBox() = default;

// ---- Formats ----

int RichTextBox::Intern(const RunFormat& format) {
    // formats_ never shrinks: indices stay valid for the runs and the derivation caches.
    const auto it = formatIds_.constFind(format);
    // Equal formats share one index, so runs can be compared and merged by index alone.
    if (it != formatIds_.cend()) return *it;
    // Each entry has its own heap block, so references into an entry stay valid when the vector
    // grows.
    formats_.push_back(std::make_unique<FormatEntry>(format, viewport()));
    const int id = int(formats_.size()) - 1;
    formatIds_.insert(format, id);
    return id;
}

const RunFormat& RichTextBox::FormatOfIndex(int index) const {
    return formats_[size_t(index)]->format;
}

// The format of new text after a reset: the widget's font in black, not bold. A font set in pixels
// reports no positive point size, so QFontInfo supplies the size in points.
RunFormat RichTextBox::BoxFormat() const {
    const QFont f = font();
    const double size = f.pointSizeF() > 0 ? f.pointSizeF() : QFontInfo(f).pointSizeF();
    return {QColor(Qt::black), false, f.family(), NormalSize(size)};
}

int RichTextBox::WithBold(int index, bool bold) {
    // This reference is still used after Intern may have added an entry. That works because it
    // points into the heap entry and not into the vector's own storage.
    int& cached = formats_[size_t(index)]->withBold[bold];
    if (cached < 0) {
        RunFormat format = formats_[size_t(index)]->format;
        format.bold = bold;
        cached = Intern(format);
    }
    return cached;
}

// Looks in the entry's own list before it builds a format. fromRgb ignores alpha, so two values
// that differ only there get separate list items but the same index from Intern.
int RichTextBox::WithColor(int index, QRgb rgb) {
    for (const auto& [known, id] : formats_[size_t(index)]->withColor)
        if (known == rgb) return id;
    RunFormat format = formats_[size_t(index)]->format;
    format.color = QColor::fromRgb(rgb);
    const int id = Intern(format);
    formats_[size_t(index)]->withColor.emplace_back(rgb, id);
    return id;
}

// The uncached way to derive a format: it copies, changes and interns each time, at the cost of a
// hash lookup for each run.
template <class Change>
int RichTextBox::WithChange(int index, Change change) {
    RunFormat format = formats_[size_t(index)]->format;
    change(format);
    return Intern(format);
}

// Applies `derive` (format index to format index) to the selected text, or with an empty
// selection to the insertion format.
template <class Derive>
void RichTextBox::ChangeFormat(Derive derive, bool affectsWidth) {
    // The insertion format changes even when text is selected, so text inserted next has the new
    // look too.
    insertIndex_ = derive(insertIndex_);
    if (anchor_ == caret_) return;
    const int from = SelStart(), to = from + SelLength();
    // Cutting at both ends leaves whole runs inside the selection. With one run over 0 to 10 and a
    // selection of 3 to 6, the starts become 0, 3 and 6, and just the run at 3 is changed.
    SplitRunAt(from);
    SplitRunAt(to);
    const size_t first = size_t(RunIndexAt(from));
    size_t last = first;
    for (; last < runs_.size() && runs_[last].start < to; ++last) runs_[last].format = derive(runs_[last].format);
    // Goes from the back, since a merge erases a run and would shift the indices still to be
    // visited. It begins with the run behind the selection, which may now equal the last selected
    // one.
    for (size_t i = last; i > first; --i) MergeWithPrevious(i);
    MergeWithPrevious(first);
    // A colour change leaves the advances as they are, so it needs a repaint but no new
    // measurement.
    if (affectsWidth) widthsDirty_ = true;
    RequestSync(false);
}

void RichTextBox::SetSelColor(const QColor& color) {
    const QRgb rgb = color.rgb();
    ChangeFormat([&](int f) { return WithColor(f, rgb); }, false);
}

void RichTextBox::SetSelBold(bool bold) {
    ChangeFormat([&](int f) { return WithBold(f, bold); }, true);
}

void RichTextBox::SetSelFontName(const QString& name) {
    ChangeFormat([&](int f) { return WithChange(f, [&](RunFormat& r) { r.fontName = name; }); }, true);
}

void RichTextBox::SetSelFontSize(double points) {
    // Normalised before it is stored, so that sizes that round alike lead to the same format
    // index.
    const double size = NormalSize(points);
    ChangeFormat([&](int f) { return WithChange(f, [&](RunFormat& r) { r.fontSize = size; }); }, true);
}

// Changes the widget's font, not the selection; changeEvent then carries the new name over to the
// insertion format.
void RichTextBox::SetFontName(const QString& name) {
    QFont f = font();
    f.setFamily(name);
    setFont(f);
}

void RichTextBox::SetFontSize(double points) {
    QFont f = font();
    f.setPointSizeF(NormalSize(points));
    setFont(f);
}

// A position outside the text is clamped, so the end of the text gives the last character's
// format. With no text the insertion format is the answer.
RunFormat RichTextBox::FormatAt(int pos) const {
    if (runs_.empty()) return formats_[size_t(insertIndex_)]->format;
    return formats_[size_t(runs_[size_t(RunIndexAt(std::clamp(pos, 0, Length() - 1)))].format)]->format;
}

// A run stores only its start; its end is the next run's start or the end of the text. The index
// must be that of an existing run.
TextRun RichTextBox::RunAt(int index) const {
    const size_t i = size_t(index);
    const int end = i + 1 < runs_.size() ? runs_[i + 1].start : Length();
    return {runs_[i].start, end - runs_[i].start, formats_[size_t(runs_[i].format)]->format};
}

// ---- Text, runs and lines ----

void RichTextBox::SetText(const QString& text) {
    text_.clear();
    runs_.clear();
    lineStarts_.assign(1, 0);
    anchor_ = caret_ = 0;
    insertIndex_ = Intern(BoxFormat());
    // With the runs gone this drops the old widths and line height, so a large font in the
    // previous text does not keep the new lines tall.
    Remeasure();
    SetSelText(text);
    // SetSelText left the caret at the end and asked for a scroll to it. The sync runs later and
    // reads the caret then, so the view goes to the start.
    anchor_ = caret_ = 0;
    column_ = -1;
}

void RichTextBox::Clear() {
    SetText(QString());
}

QString RichTextBox::SelText() const {
    return text_.mid(SelStart(), SelLength());
}

void RichTextBox::SetSelText(const QString& text) {
    const int from = SelStart(), to = from + SelLength();
    // Positions are int, so the new length is computed in the wider type first. The throw comes
    // before any change, which leaves the text as it was.
    if (qsizetype(Length()) - (to - from) + text.size() > INT_MAX) throw VbError(VbErr::OutOfMemory);
    const int length = int(text.size());
    if (from == to && to == Length()) {
        Append(text);
    } else {
        // Must come before the text changes, because splitting runs compares positions with the
        // old length.
        ReplaceRuns(from, to, length, insertIndex_);
        text_.replace(from, to - from, text);
        // Must come after the text changes, because it reads the new characters to find the
        // breaks.
        UpdateLineIndex(from, to, length);
        widthsDirty_ = true;
    }
    anchor_ = caret_ = from + length;
    column_ = -1;
    RequestSync(true);
}

void RichTextBox::AppendStyled(const QString& text, const std::vector<StyledRun>& runs) {
    // Each run ends where the next one starts, so the runs must be in order and the first must
    // start at 0; text ahead of it would not be measured.
    auto endOf = [&](size_t r) { return r + 1 < runs.size() ? runs[r + 1].start : int(text.size()); };
    // Away from the end, each run goes through the ordinary setters. The first insertion replaces
    // the selection and leaves the caret behind it, so the later runs follow on.
    if (anchor_ != caret_ || caret_ != Length()) {
        for (size_t r = 0; r < runs.size(); ++r) {
            SetSelColor(QColor::fromRgb(runs[r].color));
            SetSelBold(runs[r].bold);
            SetSelText(text.mid(runs[r].start, endOf(r) - runs[r].start));
        }
        return;
    }
    if (qsizetype(Length()) + text.size() > INT_MAX) throw VbError(VbErr::OutOfMemory);
    const int base = Length();
    // The whole text goes in before any run is measured, so Scan can look past the end of a run.
    // If one run ends with CR and the next begins with LF, the pair then counts as one break.
    CopyToEnd(text);
    // Every run sets both colour and weight, so a look's format is the same wherever it recurs.
    struct Derived {
        QRgb color;
        bool bold;
        int index;
    };
    // Remembers the looks met in this call, so a repeated one needs no derivation; up to eight fit
    // without a heap allocation.
    QVarLengthArray<Derived, 8> looks;
    for (size_t r = 0; r < runs.size(); ++r) {
        const auto known = std::find_if(looks.begin(), looks.end(), [&](const Derived& d) {
            return d.color == runs[r].color && d.bold == runs[r].bold;
        });
        if (known != looks.end()) {
            insertIndex_ = known->index;
        } else {
            // Font name and size come from the current insertion format; just the colour and the
            // weight are replaced.
            insertIndex_ = WithBold(WithColor(insertIndex_, runs[r].color), runs[r].bold);
            looks.push_back({runs[r].color, runs[r].bold, insertIndex_});
        }
        // An empty run adds no text but still leaves its look as the insertion format.
        const int from = base + runs[r].start, to = base + endOf(r);
        if (from != to) MeasureAppended(from, to, insertIndex_);
    }
    anchor_ = caret_ = Length();
    column_ = -1;
    RequestSync(true);
}

// Appending, the common case: nothing before the end is touched.
void RichTextBox::Append(const QString& text) {
    if (text.isEmpty()) return;
    const int from = Length();
    CopyToEnd(text);
    MeasureAppended(from, Length(), insertIndex_);
}

// Puts the text after the end, before it is measured.
void RichTextBox::CopyToEnd(const QString& text) {
    if (text.isEmpty()) return;
    const int from = Length();
    // Copied, never shared: the caller's text may be raw data that it owns. Growing by resize
    // keeps the buffer's geometric growth at a fraction of append's cost per call.
    text_.resize(from + text.size());
    std::memcpy(text_.data() + from, text.constData(), size_t(text.size()) * sizeof(QChar));
    const QChar* s = text_.constData();
    // A CR at the very end counts as a break until its LF arrives. "a\r" has the starts 0 and 2;
    // when "\nb" is appended, 2 is removed here and Scan adds 3.
    if (lineStarts_.back() == from && from > 0 && s[from - 1] == u'\r' && s[from] == u'\n')
        lineStarts_.pop_back();  // the CR at the old end now has its LF
}

// Gives the copied stretch [from, to) at the end its format (a run of its own unless the last
// one has it) and measures it, indexing its lines.
void RichTextBox::MeasureAppended(int from, int to, int format) {
    const FormatEntry& entry = *formats_[size_t(format)];
    if (runs_.empty() || runs_.back().format != format) {
        runs_.push_back({from, format});
        // A run that is merely extended has had its metrics included already.
        IncludeMetrics(entry);
    }
    // Continues from lastLineX_. If the widths are dirty the sums may be out of date, but the
    // pending Remeasure replaces them.
    Scan(from, to, entry, true);
}

// The last run that starts at or before `pos`. With starts 0, 3 and 6, both 3 and 5 give 1.
// Without runs the result is -1, so callers that use it as an index must rule that out.
int RichTextBox::RunIndexAt(int pos) const {
    const auto it =
        std::upper_bound(runs_.begin(), runs_.end(), pos, [](int p, const Run& run) { return p < run.start; });
    return int(it - runs_.begin()) - 1;
}

// Makes a run start at `pos`, unless it is an end of the text. The two halves have equal formats
// for the moment, and the callers merge what stays equal.
void RichTextBox::SplitRunAt(int pos) {
    if (pos <= 0 || pos >= Length()) return;
    const size_t i = size_t(RunIndexAt(pos));
    if (runs_[i].start != pos) runs_.insert(runs_.begin() + qsizetype(i) + 1, Run{pos, runs_[i].format});
}

// An index of 0 or one past the last run does nothing, so callers need not check the ends.
void RichTextBox::MergeWithPrevious(size_t index) {
    if (index > 0 && index < runs_.size() && runs_[index - 1].format == runs_[index].format)
        runs_.erase(runs_.begin() + qsizetype(index));
}

// Runs for the text [from, to) becoming `length` characters in `format`; called before the text
// itself changes.
void RichTextBox::ReplaceRuns(int from, int to, int length, int format) {
    SplitRunAt(from);
    SplitRunAt(to);
    const auto byStart = [](const Run& run, int p) { return run.start < p; };
    const auto first = std::lower_bound(runs_.begin(), runs_.end(), from, byStart);
    // After the splits, the runs from `first` up to `last` cover exactly the replaced text.
    const auto last = std::lower_bound(first, runs_.end(), to, byStart);
    const int delta = length - (to - from);
    // With starts 0, 3 and 6, replacing 3 to 6 by five characters gives a delta of 2, so the run
    // at 6 moves to 8.
    for (auto it = last; it != runs_.end(); ++it) it->start += delta;
    const size_t at = size_t(first - runs_.begin());
    runs_.erase(first, last);
    if (length > 0) {
        runs_.insert(runs_.begin() + qsizetype(at), Run{from, format});
        // The follower is merged first, while `at` still names the new run.
        MergeWithPrevious(at + 1);
    }
    // Joins the new run to the one before it or, after a plain deletion, the two sides of the gap.
    MergeWithPrevious(at);
}

// Whether a line starts at `pos` (1 to the length): after a LF, or after a CR not followed by a LF.
bool RichTextBox::IsLineStart(int pos) const {
    const QChar* s = text_.constData();
    const QChar c = s[pos - 1];
    return c == u'\n' || (c == u'\r' && (pos == Length() || s[pos] != u'\n'));
}

// The line index after the text [from, oldTo) became `length` characters. Whether a line starts
// at p depends on the characters at p - 1 and p, so only the old starts in [from, oldTo] and the
// new ones in [from, from + length] change; the starts after them move.
void RichTextBox::UpdateLineIndex(int from, int oldTo, int length) {
    const int low = std::max(from, 1), high = from + length;
    const auto first = std::lower_bound(lineStarts_.begin() + 1, lineStarts_.end(), low);
    const auto last = std::upper_bound(first, lineStarts_.end(), oldTo);
    const int delta = length - (oldTo - from);
    for (auto it = last; it != lineStarts_.end(); ++it) *it += delta;
    std::vector<int> fresh;
    for (int p = low; p <= high; ++p)
        if (IsLineStart(p)) fresh.push_back(p);
    lineStarts_.insert(lineStarts_.erase(first, last), fresh.begin(), fresh.end());
}

// A position right after a break belongs to the next line, so the end of a text that ends in a
// break is on the empty last line.
int RichTextBox::GetLineFromChar(int pos) const {
    pos = std::clamp(pos, 0, Length());
    return int(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), pos) - lineStarts_.begin()) - 1;
}

// The position before the line's break, or the end of the text on the last line. For "ab\r\n" the
// next start is 4, and the LF and the CR take it back to 2.
int RichTextBox::LineEnd(int line) const {
    if (line + 1 >= LineCount()) return Length();
    const QChar* s = text_.constData();
    int end = lineStarts_[size_t(line) + 1];
    if (s[end - 1] == u'\n') --end;
    // The comparison with the line's start keeps a text that begins with LF from being read at
    // index -1.
    if (end > LineStart(line) && s[end - 1] == u'\r') --end;
    return end;
}

// ---- Measuring ----

void RichTextBox::IncludeMetrics(const FormatEntry& format) {
    // Every line has the same height, made of the largest ascent and the largest descent, which
    // may come from different formats: 12.2 and 4 give 17. The values only grow here; Remeasure is
    // what resets them.
    if (format.ascent <= ascent_ && format.descent <= descent_) return;
    ascent_ = std::max(ascent_, format.ascent);
    descent_ = std::max(descent_, format.descent);
    lineHeight_ = std::max(1, int(std::ceil(ascent_ + descent_)));
}

// Measures [from, to), all in `format`, carrying the width of the last line on; with `indexLines`
// also records the line starts that follow breaks in it.
void RichTextBox::Scan(int from, int to, const FormatEntry& format, bool indexLines) {
    const QChar* text = text_.constData();
    const char16_t* s = reinterpret_cast<const char16_t*>(text);
    const int length = Length();
    const qint32* latin = format.latin;
    qint64 x = lastLineX_, widest = maxWidth_;
    int p = from;
    while (p < to) {
        // Eight characters from U+000E to U+00FF, the bulk of any text, are summed without tests.
        while (p + 8 <= to) {
            bool plain = true;
            // One unsigned comparison tests both bounds: codes below 14 wrap round to large values
            // and 256 becomes 242, so both fail. That keeps tab, LF and CR out of the fast path.
            for (int k = 0; k < 8; ++k) plain &= char16_t(s[p + k] - 14) < 242;
            if (!plain) break;
            qint32 sum = 0;
            for (int k = 0; k < 8; ++k) sum += latin[s[p + k]];
            x += sum;
            p += 8;
        }
        if (p >= to) break;
        const char16_t c = s[p];
        if (c >= 256) {
            int units;
            x += format.Wide(text, p, to, &units);
            p += units;
            continue;
        }
        if (c == u'\n' || c == u'\r') {
            // The CR of a CR LF pair records nothing, as its LF does so on the next step.
            // Remeasure passes false because the line index is already up to date.
            if (indexLines && (c == u'\n' || p + 1 == length || s[p + 1] != u'\n')) lineStarts_.push_back(p + 1);
            widest = std::max(widest, x);
            x = 0;
        } else {
            x = c == u'\t' ? NextTab(x) : x + latin[c];
        }
        ++p;
    }
    // The last line has no break to close it, so its width is counted here and also kept for the
    // next append to continue.
    maxWidth_ = std::max(widest, x);
    lastLineX_ = x;
}

// Measures everything anew from the runs, which also lets the width and the line height shrink.
void RichTextBox::Remeasure() {
    maxWidth_ = lastLineX_ = 0;
    ascent_ = descent_ = 0;
    widthsDirty_ = false;
    // An empty box takes its line height from the widget's font.
    if (runs_.empty()) {
        IncludeMetrics(*formats_[size_t(Intern(BoxFormat()))]);
        return;
    }
    for (size_t r = 0; r < runs_.size(); ++r) {
        const FormatEntry& format = *formats_[size_t(runs_[r].format)];
        IncludeMetrics(format);
        Scan(runs_[r].start, r + 1 < runs_.size() ? runs_[r + 1].start : Length(), format, false);
    }
}

// Visits the characters of `line` before `to` with visit(pos, units, x, advance, format), x
// counted from the line's start; stops when visit returns false. Returns the x reached.
template <class Visit>
qreal RichTextBox::WalkLine(int line, int to, Visit&& visit) const {
    const int start = LineStart(line);
    // Ends before the line break, so visitors do not see CR or LF.
    to = std::min(to, LineEnd(line));
    qint64 x = 0;
    const QChar* s = text_.constData();
    int p = start;
    // The run is looked up only if there is something to visit, since an empty text has no runs.
    for (size_t r = p < to ? size_t(RunIndexAt(start)) : 0; p < to; ++r) {
        const int format = runs_[r].format;
        const FormatEntry& f = *formats_[size_t(format)];
        const int end = std::min(to, r + 1 < runs_.size() ? runs_[r + 1].start : Length());
        while (p < end) {
            const char16_t c = s[p].unicode();
            int units = 1;
            // A tab's advance depends on x, so it is worked out here and not read from a table.
            // Wide sets `units` to 2 for a surrogate pair.
            const qint64 advance = c == u'\t' ? NextTab(x) - x : c < 256 ? f.latin[c] : f.Wide(s, p, end, &units);
            // A refused character is not added, so the result is its left edge.
            if (!visit(p, units, qreal(x) / kUnit, qreal(advance) / kUnit, format)) return qreal(x) / kUnit;
            x += advance;
            p += units;
        }
    }
    return qreal(x) / kUnit;
}

qreal RichTextBox::XAt(int pos) const {
    return WalkLine(GetLineFromChar(pos), pos, [](int, int, qreal, qreal, int) { return true; });
}

// The position in `line` nearest to x.
int RichTextBox::PosAtX(int line, qreal x) const {
    int found = -1;
    WalkLine(line, INT_MAX, [&](int pos, int, qreal cx, qreal advance, int) {
        // The middle of a character decides. For one at 10 that is 8 wide, an x of 13 gives the
        // position before it, while 14 moves on. Past the last character the line's end is
        // returned.
        if (x >= cx + advance / 2) return true;
        found = pos;
        return false;
    });
    return found >= 0 ? found : LineEnd(line);
}

int RichTextBox::PosAt(const QPointF& point) const {
    // floor and not truncation, so a point just above the view gives row -1 and a drag there can
    // scroll up.
    const int row = int(std::floor(point.y() / lineHeight_));
    const int line = std::clamp(verticalScrollBar()->value() + row, 0, LineCount() - 1);
    return PosAtX(line, point.x() - kMargin + horizontalScrollBar()->value());
}

// Counts whole rows only, but at least one, so paging and scrolling still move in a very low view.
int RichTextBox::VisibleRows() const {
    return std::max(1, viewport()->height() / lineHeight_);
}

QRect RichTextBox::CaretRect() const {
    const int row = GetLineFromChar(caret_) - verticalScrollBar()->value();
    const int x = kMargin - horizontalScrollBar()->value() + int(std::lround(XAt(caret_)));
    return QRect(x, row * lineHeight_, kCaretWidth, lineHeight_);
}

// ---- Selection and caret ----

void RichTextBox::SetSelStart(int pos) {
    pos = std::clamp(pos, 0, Length());
    SetSelection(pos, pos);
    EnsureCaretVisible();
}

void RichTextBox::SetSelLength(int length) {
    const int from = SelStart();
    SetSelection(from, from + std::clamp(length, 0, Length() - from));
    EnsureCaretVisible();
}

// The anchor stays put while the caret moves, and either may come first in the text. `keepColumn`
// is for vertical moves; other changes forget the remembered column.
void RichTextBox::SetSelection(int anchor, int caret, bool keepColumn) {
    anchor_ = std::clamp(anchor, 0, Length());
    caret_ = std::clamp(caret, 0, Length());
    if (!keepColumn) column_ = -1;
    PickUpFormat();
    RestartBlink();
    viewport()->update();
}

// The insertion format follows the selection: the first selected character, or the one before
// the caret.
void RichTextBox::PickUpFormat() {
    // With no text there is nothing to follow, so a format chosen beforehand survives.
    if (runs_.empty()) return;
    const int pos = anchor_ != caret_ || caret_ == 0 ? SelStart() : caret_ - 1;
    insertIndex_ = runs_[size_t(RunIndexAt(std::min(pos, Length() - 1)))].format;
}

// Steps over CR LF and over a surrogate pair as a whole, so the caret does not stop inside either.
// PrevPos mirrors this.
int RichTextBox::NextPos(int pos) const {
    if (pos >= Length()) return Length();
    const QChar* s = text_.constData();
    const bool pair = pos + 1 < Length() && ((s[pos] == u'\r' && s[pos + 1] == u'\n') ||
                                             (s[pos].isHighSurrogate() && s[pos + 1].isLowSurrogate()));
    return pos + (pair ? 2 : 1);
}

int RichTextBox::PrevPos(int pos) const {
    if (pos <= 0) return 0;
    const QChar* s = text_.constData();
    const bool pair = pos >= 2 && ((s[pos - 2] == u'\r' && s[pos - 1] == u'\n') ||
                                   (s[pos - 2].isHighSurrogate() && s[pos - 1].isLowSurrogate()));
    return pos - (pair ? 2 : 1);
}

bool RichTextBox::IsWordChar(int pos) const {
    const QChar c = text_.constData()[pos];
    return c.isLetterOrNumber() || c == u'_';
}

void RichTextBox::MoveCaret(Move move, bool extend) {
    const int line = GetLineFromChar(caret_);
    // Without extending, a step left or right from a selection goes to its edge and no further.
    const bool collapse = !extend && anchor_ != caret_;
    int pos = caret_;
    int lines = 0;
    switch (move) {
    case Move::NextChar:
        pos = collapse ? SelStart() + SelLength() : NextPos(caret_);
        break;
    case Move::PrevChar:
        pos = collapse ? SelStart() : PrevPos(caret_);
        break;
    // Passes the rest of the word and then the gap: in "foo bar", 1 goes to 4. PrevWord does it in
    // reverse and goes from 4 to 0.
    case Move::NextWord:
        while (pos < Length() && IsWordChar(pos)) ++pos;
        while (pos < Length() && !IsWordChar(pos)) ++pos;
        break;
    case Move::PrevWord:
        while (pos > 0 && !IsWordChar(pos - 1)) --pos;
        while (pos > 0 && IsWordChar(pos - 1)) --pos;
        break;
    case Move::NextLine:
        lines = 1;
        break;
    case Move::PrevLine:
        lines = -1;
        break;
    case Move::NextPage:
        lines = VisibleRows();
        break;
    case Move::PrevPage:
        lines = -VisibleRows();
        break;
    case Move::LineStart:
        pos = LineStart(line);
        break;
    case Move::LineEnd:
        pos = LineEnd(line);
        break;
    case Move::DocStart:
        pos = 0;
        break;
    case Move::DocEnd:
        pos = Length();
        break;
    }
    if (lines != 0) {
        // The column is taken at the first vertical move and kept for those that follow, so
        // passing a short line does not pull the caret to the left for good.
        if (column_ < 0) column_ = XAt(caret_);
        if (move == Move::NextPage || move == Move::PrevPage)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + lines);
        pos = PosAtX(std::clamp(line + lines, 0, LineCount() - 1), column_);
    }
    SetSelection(extend ? anchor_ : pos, pos, lines != 0);
    EnsureCaretVisible();
}

// ---- View ----

void RichTextBox::RequestSync(bool scrollToCaret) {
    // A wish to scroll to the caret is kept until it is met, even if a later request does not ask
    // for it. One posted event serves all the edits made before it is handled, so a burst of
    // appends costs one update.
    scrollPending_ = scrollPending_ || scrollToCaret;
    if (syncPosted_) return;
    syncPosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(kSyncEvent));
}

void RichTextBox::SyncScrollBars() {
    if (widthsDirty_) Remeasure();
    const int rows = VisibleRows();
    QScrollBar* v = verticalScrollBar();
    // The value is the first visible line: 100 lines in 30 rows give a maximum of 70.
    v->setRange(0, std::max(0, LineCount() - rows));
    v->setPageStep(rows);
    QScrollBar* h = horizontalScrollBar();
    const int width = viewport()->width();
    // Capped so that the conversion to int below stays in range for extremely long lines.
    const qreal content = std::min<qreal>(qreal(maxWidth_) / kUnit + 2 * kMargin + kCaretWidth, INT_MAX / 2);
    h->setRange(0, std::max(0, int(std::ceil(content)) - width));
    h->setPageStep(std::max(1, width));
    h->setSingleStep(lineHeight_);
}

void RichTextBox::EnsureCaretVisible() {
    scrollPending_ = false;
    // Must come before the values are set, because a scroll bar clamps its value to its range and
    // new text may have widened that.
    SyncScrollBars();
    QScrollBar* v = verticalScrollBar();
    const int line = GetLineFromChar(caret_), rows = VisibleRows();
    if (line < v->value()) v->setValue(line);
    else if (line >= v->value() + rows) v->setValue(line - rows + 1);
    QScrollBar* h = horizontalScrollBar();
    const qreal x = XAt(caret_);
    // The width left for the text between the margins, less the caret itself.
    const int room = viewport()->width() - 2 * kMargin - kCaretWidth;
    if (x < h->value()) h->setValue(int(std::floor(x)));
    else if (x > h->value() + room) h->setValue(int(std::ceil(x)) - room);
}

// Shows the caret at once after each move. The flash time covers on and off together, hence the
// half; with a time of zero or less the caret stays lit.
void RichTextBox::RestartBlink() {
    caretOn_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && isEnabled() && flash > 0) blinkTimer_.start(flash / 2, this);
    else blinkTimer_.stop();
}

bool RichTextBox::event(QEvent* event) {
    if (event->type() != kSyncEvent) return QAbstractScrollArea::event(event);
    // Cleared before the work, so that a change made during it can post another sync.
    syncPosted_ = false;
    if (scrollPending_) EnsureCaretVisible();
    else SyncScrollBars();
    viewport()->update();
    return true;
}

void RichTextBox::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        const RunFormat box = BoxFormat();
        // The insertion format takes the new name and size but keeps its colour and weight. Runs
        // already in the text keep their own fonts.
        insertIndex_ = WithChange(insertIndex_, [&](RunFormat& r) {
            r.fontName = box.fontName;
            r.fontSize = box.fontSize;
        });
        if (runs_.empty()) {
            Remeasure();
            RequestSync(false);
        }
    } else if (event->type() == QEvent::EnabledChange) {
        RestartBlink();
    }
    viewport()->update();
}

void RichTextBox::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The ranges depend on the view's size; the view is not moved to the caret here.
    SyncScrollBars();
}

void RichTextBox::scrollContentsBy(int, int) {
    // Painting reads the scroll bars itself and the vertical one counts lines, so everything is
    // drawn again instead of shifting pixels.
    viewport()->update();
}

void RichTextBox::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QPalette& pal = palette();
    const bool enabled = isEnabled();
    const QPalette::ColorGroup group = !enabled           ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    const QRect area = event->rect();
    const int first = verticalScrollBar()->value();
    const qreal shift = kMargin - horizontalScrollBar()->value();
    // The damaged area in text coordinates, which the positions from WalkLine are compared with.
    const qreal left = area.left() - shift, right = area.right() + 1 - shift;
    const int selFrom = SelStart(), selTo = selFrom + SelLength();
    const qreal breakWidth = lineHeight_ / 3.0;  // shows a selected line break
    const QChar* s = text_.constData();
    // A stretch with one format and one selection state, drawn in a single call.
    struct Piece {
        int from, to;
        qreal x;
        int format;
        bool selected;
    };
    std::vector<Piece> pieces;
    for (int row = std::max(0, area.top() / lineHeight_); row * lineHeight_ <= area.bottom(); ++row) {
        const int line = first + row;
        if (line >= LineCount()) break;
        const int top = row * lineHeight_;
        const int lineStart = LineStart(line), lineEnd = LineEnd(line);
        // -1 means not met yet. A selection that began on an earlier line starts at 0 in this one.
        qreal selX0 = selFrom <= lineStart ? 0 : -1, selX1 = -1;
        pieces.clear();
        const qreal end = WalkLine(line, lineEnd, [&](int pos, int units, qreal x, qreal advance, int format) {
            // The edges are noted before the tests below, so they are found even at characters
            // that are not drawn.
            if (pos == selFrom) selX0 = x;
            if (pos == selTo) selX1 = x;
            if (x > right) return false;
            // Tabs have no glyph to draw. Skipping one also ends the current piece, so the text
            // after it starts at its own x.
            if (x + advance < left || s[pos] == u'\t') return true;
            const bool selected = pos >= selFrom && pos < selTo;
            Piece* last = pieces.empty() ? nullptr : &pieces.back();
            if (last && last->to == pos && last->format == format && last->selected == selected) last->to = pos + units;
            else pieces.push_back({pos, pos + units, x, format, selected});
            return true;
        });
        if (enabled && selFrom < selTo && selFrom <= lineEnd && selTo > lineStart) {
            // If the selection's start was not met, it lies at the line's end or past the right
            // edge, where the walk stopped.
            const qreal x0 = selX0 >= 0 ? selX0 : end;
            // A selection that goes beyond the line's end includes the break, shown as an extra
            // strip a third of a line high in width.
            const qreal x1 = selTo > lineEnd ? end + breakWidth : selX1 >= 0 ? selX1 : end;
            painter.fillRect(QRectF(shift + x0, top, x1 - x0, lineHeight_), pal.color(group, QPalette::Highlight));
        }
        // All formats in a line stand on one baseline, set by the largest ascent of the whole
        // text.
        const qreal baseline = top + std::round(ascent_);
        for (const Piece& piece : pieces) {
            const FormatEntry& f = *formats_[size_t(piece.format)];
            painter.setFont(f.font);
            painter.setPen(!enabled         ? pal.color(QPalette::Disabled, QPalette::Text)
                           : piece.selected ? pal.color(group, QPalette::HighlightedText)
                                            : f.format.color);
            painter.drawText(QPointF(shift + piece.x, baseline),
                             QString::fromRawData(s + piece.from, piece.to - piece.from));
        }
    }
    if (caretOn_ && enabled && hasFocus() && anchor_ == caret_)
        painter.fillRect(CaretRect(), pal.color(group, QPalette::Text));
}

// ---- Input ----

void RichTextBox::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::SelectAll) {
        // The view stays where it is, although the caret goes to the end.
        SetSelection(0, Length());
        return;
    }
    if (event == QKeySequence::Copy) {
        // With nothing selected the clipboard keeps its content.
        if (anchor_ != caret_) QGuiApplication::clipboard()->setText(SelText());
        return;
    }
    struct Binding {
        QKeySequence::StandardKey move, select;
        Move what;
    };
    static const Binding kBindings[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Move::NextChar},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Move::PrevChar},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Move::NextWord},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Move::PrevWord},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Move::NextLine},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Move::PrevLine},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Move::NextPage},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Move::PrevPage},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Move::LineStart},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Move::LineEnd},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Move::DocStart},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Move::DocEnd},
    };
    for (const Binding& b : kBindings) {
        // Both sequences lead to the same move; a match with the selecting one makes it extend the
        // selection.
        if (event->matches(b.move) || event->matches(b.select)) {
            MoveCaret(b.what, event->matches(b.select));
            return;
        }
    }
    // Other keys, typed characters included, are left for the parent widget.
    event->ignore();
}

void RichTextBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int pos = PosAt(event->position());
    // With Shift the old anchor is kept, so the click extends the selection.
    SetSelection(event->modifiers() & Qt::ShiftModifier ? anchor_ : pos, pos);
    EnsureCaretVisible();
    dragging_ = true;
    // Kept for the drag timer, whose ticks bring no mouse position.
    dragPoint_ = event->position();
}

void RichTextBox::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    dragPoint_ = event->position();
    SetSelection(anchor_, PosAt(dragPoint_));
    EnsureCaretVisible();
    // Outside the view the selection keeps growing and the view keeps scrolling.
    if (viewport()->rect().contains(dragPoint_.toPoint())) dragTimer_.stop();
    else if (!dragTimer_.isActive()) dragTimer_.start(50, this);
}

void RichTextBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = false;
    dragTimer_.stop();
}

void RichTextBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int pos = PosAt(event->position());
    // Grows both ways from the click, so a click at either edge of a word selects it: in "foo
    // bar", position 3 gives 0 to 3. Where no word touches the position, the selection is left
    // alone.
    int from = pos, to = pos;
    while (from > 0 && IsWordChar(from - 1)) --from;
    while (to < Length() && IsWordChar(to)) ++to;
    if (from < to) SetSelection(from, to);
}

void RichTextBox::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
    viewport()->update();
}

void RichTextBox::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    blinkTimer_.stop();
    viewport()->update();
}

void RichTextBox::timerEvent(QTimerEvent* event) {
    if (event->timerId() == blinkTimer_.timerId()) {
        caretOn_ = !caretOn_;
        // Repaints just the caret's strip, not the whole view.
        viewport()->update(CaretRect());
    } else if (event->timerId() == dragTimer_.timerId()) {
        // The pointer may be at rest, but the view has scrolled since the last tick, so the same
        // point now lies over further text.
        SetSelection(anchor_, PosAt(dragPoint_));
        EnsureCaretVisible();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}
