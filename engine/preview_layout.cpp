#include "engine/preview_layout.h"
#include "platform/vb_error.h"
#include "platform/vb_math.h"
#include <algorithm>

namespace {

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

// Two pieces of one look, put as one.
void PutJoined(PieceSink& sink, QStringView piece, QStringView more, PieceLook look) {
    thread_local QString joined;  // keeps its buffer from call to call
    joined.resize(piece.size() + more.size());
    QChar* out = joined.data();
    std::copy(piece.begin(), piece.end(), out);
    std::copy(more.begin(), more.end(), out + piece.size());
    sink.Put(joined, look);
}

// The line number with leading zeros to six digits, a longer number whole, then " | ".
void PutLineNumber(PieceSink& sink, int64_t line) {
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
    sink.Put(QStringView(p, end), PieceLook::LineNumber);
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

bool LayOutHits(QStringView text, const std::vector<MatchSpan>& hits, int64_t first, int64_t last,
                const PreviewLayout& layout, PieceSink& sink) {
    const LineBreak seq = LineBreakOf(text);
    // A negative setting shows no context, as 0 does; the setting itself stays as the user typed it.
    const int32_t endPrev = std::max(0, layout.endPrev);
    const int32_t midPrev = std::max(0, layout.midPrev);
    int64_t lastLine = 0;
    qsizetype prevEnd = 0;    // just after the previous hit
    qsizetype countedTo = 0;  // the line breaks before this position are counted in `breaks`
    int64_t breaks = 0;
    for (int64_t h = first; h <= last; ++h) {
        if (h < 1) throw VbError(VbErr::InvalidProcedureCall);
        const MatchSpan hit = hits[size_t(h - first)];
        // The lines above the hit, counted on from the previous hit rather than from the start.
        breaks += BreaksBetween(text, countedTo, hit.start, seq);
        countedTo = hit.start;
        const int64_t line = 1 + breaks;
        if (line > lastLine) {
            if (h != first)
                PutJoined(sink, ClipToLine(Chars(text, prevEnd, endPrev), false), u"\r\n", PieceLook::Plain);
            if (layout.lineNumbers) PutLineNumber(sink, line);
            sink.Put(ClipToLine(CharsBefore(text, hit.start, endPrev), true), PieceLook::Plain);
        } else {
            const QStringView gap = text.sliced(prevEnd, hit.start - prevEnd);
            if (gap.size() <= midPrev) {
                sink.Put(ClipToLine(gap, true), PieceLook::Plain);
            } else {
                const qsizetype half = CInt32(midPrev / 2.0);
                sink.Put(ClipToLine(Chars(gap, 0, half), true), PieceLook::Plain);
                sink.Put(u" ... ", PieceLook::GapMarker);
                sink.Put(ClipToLine(CharsBefore(gap, gap.size(), half), false), PieceLook::Plain);
            }
        }
        sink.Put(text.sliced(hit.start, hit.length), PieceLook::Match);
        lastLine = line;
        prevEnd = hit.start + hit.length;
        const PieceSink::Next next = sink.AfterHit();
        if (next == PieceSink::Next::Abandon) return false;
        if (next == PieceSink::Next::Stop) break;
    }
    PutJoined(sink, ClipToLine(Chars(text, prevEnd, endPrev), false), u"\r\n\r\n", PieceLook::Plain);
    return true;
}

QString CombinedHeader(const QString& path, int64_t count, int32_t shown) {
    if (count > shown) return path + QStringLiteral("  (%1 Found - %2 Shown)\r\n").arg(count).arg(shown);
    return path + QStringLiteral("  (%1 Found)\r\n").arg(count);
}

void BlockSink::Put(QStringView piece, PieceLook look) {
    if (piece.isEmpty()) return;
    if (block_.runs.empty() || block_.runs.back().second != look)
        block_.runs.emplace_back(int(block_.text.size()), look);
    block_.text += piece;
}
