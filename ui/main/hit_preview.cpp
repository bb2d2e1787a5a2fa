#include "ui/main/hit_preview.h"
#include "app/app_state.h"
#include "engine/file_scan.h"
#include "platform/message_box.h"
#include "platform/click_label.h"
#include "platform/control_geometry.h"
#include "platform/events.h"
#include "platform/reg_exp.h"
#include "platform/rich_text_box.h"
#include "platform/twips.h"
#include "platform/vb_color.h"
#include "platform/vb_error.h"
#include "platform/vb_math.h"
#include "ui/main/rep_form.h"
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QTreeWidget>
#include <algorithm>
#include <limits>

namespace {

const QString kUnableToShow = QStringLiteral("Unable to show file.");
const QString kNotice = QStringLiteral("Preview will not be updated until the search is performed again.");

// The looks of the pieces (colours in blue-green-red order).
struct Look {
    QColor color;
    bool bold;
};
const Look kHeader{VbColor(0x808080), true};
const Look kLineNumber{VbColor(0xFF0000), true};
const Look kPlain{VbColor(0x000000), false};
const Look kGapMarker{VbColor(0xFF0000), true};
const Look kMatch{VbColor(0x0000FF), true};

// The line-break sequence that line numbers count.
enum class LineBreak { CrLf, Cr, Lf };

// CR LF if the text holds one, else CR if it holds one, else LF. Pairs are looked for block by
// block with a test that the compiler vectorises; a text of lone CRs is scanned once.
LineBreak LineBreakOf(QStringView text) {
    const qsizetype first = text.indexOf(u'\r');
    if (first < 0) return LineBreak::Lf;
    const char16_t* s = text.utf16();
    const qsizetype last = text.size() - 1;  // a pair starts before the last character
    for (qsizetype from = first; from < last; from += 4096) {
        const qsizetype end = std::min<qsizetype>(last, from + 4096);
        uint16_t pair = 0;
        for (qsizetype j = from; j < end; ++j) pair |= (s[j] == u'\r') & (s[j + 1] == u'\n');
        if (pair) return LineBreak::CrLf;
    }
    return LineBreak::Cr;
}

// The positions j in [from, to) for which hit(j) holds. Counted in 16-bit steps, which the
// compiler turns into wide vector compares.
template <class Hit>
int64_t CountWhere(qsizetype from, qsizetype to, Hit hit) {
    int64_t n = 0;
    while (from < to) {
        const qsizetype end = std::min<qsizetype>(to, from + 0xFFFF);
        uint16_t part = 0;
        for (qsizetype j = from; j < end; ++j) part += hit(j);
        n += part;
        from = end;
    }
    return n;
}

// How many more sequences the first `to` characters hold than the first `from`. A CR LF pair
// counts where its LF stands, so a pair split by `from` is counted once, here.
int64_t BreaksBetween(QStringView text, qsizetype from, qsizetype to, LineBreak seq) {
    const char16_t* s = text.utf16();
    switch (seq) {
    case LineBreak::CrLf:
        return CountWhere(
            std::max<qsizetype>(from, 1), to, [s](qsizetype j) { return (s[j] == u'\n') & (s[j - 1] == u'\r'); });
    case LineBreak::Cr:
        return CountWhere(from, to, [s](qsizetype j) { return s[j] == u'\r'; });
    case LineBreak::Lf:
        break;
    }
    return CountWhere(from, to, [s](qsizetype j) { return s[j] == u'\n'; });
}

// `count` characters from `from` on (fewer at the end of the text); a negative count fails as it
// would in any text operation.
QStringView Chars(QStringView text, qsizetype from, qsizetype count) {
    if (count < 0) throw VbError(VbErr::InvalidProcedureCall);
    from = std::min(from, text.size());
    return text.sliced(from, std::min(count, text.size() - from));
}

// The `count` characters just before `at`, or all of them when there are fewer.
QStringView CharsBefore(QStringView text, qsizetype at, qsizetype count) {
    if (count < 0) throw VbError(VbErr::InvalidProcedureCall);
    const qsizetype from = std::max<qsizetype>(0, at - count);
    return text.sliced(from, at - from);
}

// Appends one piece at the caret in its look. The piece is handed over without a copy; the box
// copies it into its own buffer.
void Insert(RichTextBox* box, QStringView piece, const Look& look) {
    box->SetSelColor(look.color);
    box->SetSelBold(look.bold);
    box->SetSelText(QString::fromRawData(piece.data(), piece.size()));
}

// Two pieces of one look, inserted as one.
void Insert(RichTextBox* box, QStringView piece, QStringView more, const Look& look) {
    static QString joined;  // keeps its buffer from call to call
    joined.resize(piece.size() + more.size());
    QChar* out = joined.data();
    std::copy(piece.begin(), piece.end(), out);
    std::copy(more.begin(), more.end(), out + piece.size());
    Insert(box, joined, look);
}

// The line number with leading zeros to six digits, a longer number whole, then " | ".
void InsertLineNumber(RichTextBox* box, int64_t line) {
    char16_t buffer[32];
    char16_t* end = buffer + std::size(buffer);
    char16_t* p = end;
    for (const char16_t c : {u' ', u'|', u' '}) *--p = c;  // written backwards: " | "
    char16_t* digitsEnd = p;
    do {
        *--p = char16_t(u'0' + line % 10);
        line /= 10;
    } while (line > 0);
    while (digitsEnd - p < 6) *--p = u'0';
    Insert(box, QStringView(p, end), kLineNumber);
}

int32_t ClampToInt32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The current row: the selected row that holds the focus, else the first selected one.
QTreeWidgetItem* SelectedRow(QTreeWidget* list) {
    QTreeWidgetItem* item = list->currentItem();
    if (item && item->isSelected()) return item;
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

}  // namespace

QStringView ClipToLine(QStringView Text, bool FromEnd) {
    // Characters above CR (13) are never line breaks, which settles most with one test.
    const auto isBreak = [](char16_t c) { return c <= u'\r' && (c == u'\r' || c == u'\n'); };
    const char16_t* s = Text.utf16();
    if (FromEnd) {
        qsizetype i = Text.size();
        while (i > 0 && !isBreak(s[i - 1])) --i;
        return Text.sliced(i);
    }
    qsizetype i = 0;
    while (i < Text.size() && !isBreak(s[i])) ++i;
    return Text.first(i);
}

void HitPreview::ShowPreview() {
    // Every request wins over a drawing that is yielding, also one that then draws nothing.
    const uint64_t mine = ++drawing_;
    const AppState& s = App();
    QTreeWidgetItem* row = SelectedRow(form_.ListView1);
    if (!row || s.LastPattern.isEmpty()) return;
    RichTextBox* box = form_.RTB1;
    try {
        box->SetFontName(s.Fname);
        box->SetFontSize(s.Fsize);
        box->Clear();
        form_.PreviewLbl->setText(QString());
        form_.PreviewLbl->setToolTip(QString());
        if (row->text(2).toLongLong() == 0) return;
        const QString path = row->text(1) + row->text(0);
        QString failure;
        const QString content = ReadWholeFile(path, &failure);
        if (!failure.isEmpty()) MsgBox(failure);
        if (drawing_ != mine) return;
        box->setEnabled(false);
        // Drawings nest: one that took over during this one's yield has ended by the time this
        // one returns from its yield, so the box is enabled again on every way out.
        const bool drawn = Draw(content, path, s.LastPattern, false, !form_.CaseSensChk->isChecked(), mine);
        box->setEnabled(true);
        if (drawn) box->SetSelStart(0);
    } catch (const std::exception&) {
        box->setEnabled(true);
        if (drawing_ != mine) return;
        box->SetText(kUnableToShow);
    }
}

void HitPreview::RenderPreview(const QString& Content, const QString& Path, const QString& Pattern, bool Combined,
                               std::optional<bool> IgnoreCase) {
    Draw(Content, Path, Pattern, Combined, IgnoreCase.value_or(!form_.CaseSensChk->isChecked()), ++drawing_);
}

void HitPreview::RenderCombinedBlock(const QString& Content, const QString& Path, const QString& Pattern,
                                     bool IgnoreCase, const MatchSpans& Matches) {
    Draw(Content, Path, Pattern, true, IgnoreCase, ++drawing_, &Matches);
}

bool HitPreview::Draw(const QString& Content, const QString& Path, const QString& Pattern, bool Combined,
                      bool IgnoreCase, uint64_t mine, const MatchSpans* known) {
    const AppState& s = App();
    RichTextBox* box = form_.RTB1;
    RegExp re;
    re.Pattern = Pattern;
    re.Multiline = true;
    re.Global = true;
    re.IgnoreCase = IgnoreCase;

    // The page bounds are read once: a request that comes in during a yield may move the shared
    // ones, and this drawing keeps to its own.
    const int64_t first = Combined ? 1 : form_.PageFirstHit;
    const int64_t wantLast = Combined ? s.LinePrev : form_.PageLastHit;
    // One scan counts every match and keeps those that the page or block can show.
    std::vector<Hit> hits;
    hits.reserve(size_t(std::clamp<int64_t>(wantLast - first + 1, 0, 1024)));
    int64_t count = 0;
    // Known matches serve when they hold every hit the block shows.
    if (known && first == 1 && int64_t(known->first.size()) >= std::min(known->count, wantLast)) {
        count = known->count;
        hits.assign(known->first.begin(), known->first.begin() + size_t(std::clamp<int64_t>(wantLast, 0, count)));
    } else {
        re.ForEachMatch(Content, [&](int start, int length) {
            ++count;
            if (count >= first && count <= wantLast) hits.push_back({start, length});
            return true;
        });
    }

    const int64_t last = std::min(wantLast, count);
    if (Combined) {
        form_.PageFirstHit = 1;
        QString header;
        if (count > s.LinePrev) {
            form_.PageLastHit = s.LinePrev;
            header = QStringLiteral("  (%1 Found - %2 Shown)\r\n").arg(count).arg(s.LinePrev);
        } else {
            form_.PageLastHit = ClampToInt32(count);
            header = QStringLiteral("  (%1 Found)\r\n").arg(count);
        }
        Insert(box, QString(Path + header), kHeader);
    } else {
        if (count > wantLast) {
            form_.LineFwdButton->setEnabled(true);
        } else {
            form_.PageLastHit = ClampToInt32(count);
            form_.LineFwdButton->setEnabled(false);
        }
        form_.LineBackButton->setEnabled(first != 1);
        form_.PreviewTitle = QStringLiteral(" Results %1-%2: ").arg(first).arg(last) + Path;
        const int32_t width = CInt32(TwipsWidth(form_.PreviewLbl) / kTwipsPerPixelX * 0.96);
        form_.PreviewLbl->setText(
            RepForm::CompactPathToWidth(form_.PreviewTitle, form_.PreviewLbl->fontMetrics(), width));
        form_.PreviewLbl->setToolTip(form_.PreviewTitle);
        YieldThrottled();
        if (drawing_ != mine) return false;
    }

    const QStringView text(Content);
    const LineBreak seq = LineBreakOf(text);
    const int32_t endPrev = s.EndPrev;
    const int32_t midPrev = s.MidPrev;
    int64_t lastLine = 0;
    qsizetype prevEnd = 0;    // just after the previous hit
    qsizetype countedTo = 0;  // the line breaks before this position are counted in `breaks`
    int64_t breaks = 0;
    for (int64_t h = first; h <= last; ++h) {
        if (h < 1) throw VbError(VbErr::InvalidProcedureCall);
        const Hit hit = hits[size_t(h - first)];
        // The lines above the hit, counted on from the previous hit rather than from the start.
        breaks += BreaksBetween(text, countedTo, hit.start, seq);
        countedTo = hit.start;
        const int64_t line = 1 + breaks;
        if (line > lastLine) {
            if (h != first) {
                Insert(box, ClipToLine(Chars(text, prevEnd, endPrev), false), u"\r\n", kPlain);
            }
            if (s.ShowLineNos) InsertLineNumber(box, line);
            Insert(box, ClipToLine(CharsBefore(text, hit.start, endPrev), true), kPlain);
        } else {
            const QStringView gap = text.sliced(prevEnd, hit.start - prevEnd);
            if (gap.size() <= midPrev) {
                Insert(box, ClipToLine(gap, true), kPlain);
            } else {
                const qsizetype half = CInt32(midPrev / 2.0);
                Insert(box, ClipToLine(Chars(gap, 0, half), true), kPlain);
                Insert(box, u" ... ", kGapMarker);
                Insert(box, ClipToLine(CharsBefore(gap, gap.size(), half), false), kPlain);
            }
        }
        Insert(box, text.sliced(hit.start, hit.length), kMatch);
        lastLine = line;
        prevEnd = hit.start + hit.length;
        if (Combined && s.StopRequested) break;
        YieldThrottled();
        if (!Combined && drawing_ != mine) return false;
    }
    Insert(box, ClipToLine(Chars(text, prevEnd, endPrev), false), u"\r\n\r\n", kPlain);
    return true;
}

void HitPreview::TurnPage(int64_t step) {
    const AppState& s = App();
    if (form_.ListView1->topLevelItemCount() < 1 || s.PreviewAll) return;
    form_.PageFirstHit = ClampToInt32(int64_t(form_.PageFirstHit) + step);
    form_.PageLastHit = ClampToInt32(int64_t(form_.PageFirstHit) + s.LinePrev - 1);
    ShowPreview();
}

void HitPreview::LineBackButton_Click() {
    TurnPage(-int64_t(App().LinePrev));
}

void HitPreview::LineFwdButton_Click() {
    TurnPage(App().LinePrev);
}

void HitPreview::mAllFound_Click() {
    AppState& s = App();
    s.PreviewAll = !s.PreviewAll;
    form_.mAllFound->setChecked(s.PreviewAll);
    if (!s.PreviewAll) {
        ShowPreview();
        return;
    }
    ++drawing_;
    RichTextBox* box = form_.RTB1;
    form_.PreviewLbl->setText(QString());
    box->Clear();
    box->SetSelFontSize(s.Fsize);
    box->SetSelFontName(s.Fname);
    // Inserted in the selection font just set, with the caret left at the start.
    box->SetSelText(kNotice);
    box->SetSelStart(0);
}
