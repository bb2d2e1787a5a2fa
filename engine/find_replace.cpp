#include "engine/find_replace.h"
#include "engine/extract_sink.h"
#include "platform/reg_exp.h"
#include "platform/vb_error.h"
#include <cstring>

namespace {

RegExp PrimitiveRegExp(const QString& Pattern, bool IgnoreCase, bool Global) {
    RegExp re;
    re.Pattern = Pattern;
    re.Multiline = true;
    re.IgnoreCase = IgnoreCase;
    re.Global = Global;
    return re;
}

// The literal replace's state, one per thread. It lives as long as its thread: WorkBuffer is
// only ever enlarged, so calls on texts of similar size allocate no new buffer. Positions are
// 0-based.
struct ReplaceState {
    qsizetype SourceLen = 0;
    qsizetype FindLen = 0;
    qsizetype ReplLen = 0;
    qsizetype SourcePos = 0;  // first source character not yet copied
    qsizetype OutPos = 0;     // where the next piece goes in WorkBuffer
    qsizetype GapLen = 0;     // source characters between SourcePos and the occurrence found
    QString WorkBuffer;
    qsizetype WorkBufferLen = 0;
    qsizetype ReplPos = 0;     // where the current replacement goes
    qsizetype NextOutPos = 0;  // just after the current replacement
};

thread_local ReplaceState g_replace;

void PutInWorkBuffer(qsizetype at, QStringView piece) {
    if (!piece.isEmpty())
        std::memcpy(g_replace.WorkBuffer.data() + at, piece.data(), size_t(piece.size()) * sizeof(QChar));
}

// Replaces up to `Count` occurrences of Find in Source, the first one at `pos`.
void ReplaceCore(QString& result, const QString& Source, Qt::CaseSensitivity cs, const QString& Find,
                 const QString& Replacement, qsizetype pos, int32_t Count) {
    ReplaceState& s = g_replace;
    s.SourceLen = Source.size();
    s.FindLen = Find.size();
    s.ReplLen = Replacement.size();
    auto next = [&](int32_t done, qsizetype from) {
        return done < Count ? Source.indexOf(Find, from, cs) : qsizetype(-1);
    };

    if (s.ReplLen == s.FindLen) {
        result = Source;
        QChar* out = result.data();
        for (int32_t done = 1; pos >= 0; ++done) {
            std::memcpy(out + pos, Replacement.constData(), size_t(s.ReplLen) * sizeof(QChar));
            pos = next(done, pos + s.FindLen);
        }
        return;
    }

    if (s.ReplLen < s.FindLen) {
        if (s.WorkBufferLen < s.SourceLen) {
            s.WorkBuffer = Source;
            s.WorkBufferLen = s.SourceLen;
        }
    } else if (s.WorkBufferLen < s.SourceLen + s.ReplLen) {
        s.WorkBufferLen = 2 * (s.SourceLen + s.ReplLen);
        s.WorkBuffer = QString(s.WorkBufferLen, u' ');
    }
    s.SourcePos = 0;
    s.OutPos = 0;
    const QStringView source(Source);
    for (int32_t done = 1; pos >= 0; ++done) {
        s.GapLen = pos - s.SourcePos;
        s.ReplPos = s.OutPos + s.GapLen;
        s.NextOutPos = s.ReplPos + s.ReplLen;
        if (s.NextOutPos > s.WorkBufferLen) {
            s.WorkBuffer.append(QString(2 * s.NextOutPos, u' '));
            s.WorkBufferLen = s.WorkBuffer.size();
        }
        PutInWorkBuffer(s.OutPos, source.mid(s.SourcePos, s.GapLen));
        PutInWorkBuffer(s.ReplPos, Replacement);
        s.OutPos = s.NextOutPos;
        s.SourcePos = pos + s.FindLen;
        pos = next(done, s.SourcePos);
    }
    const QStringView rest = source.mid(s.SourcePos);
    if (s.OutPos + rest.size() <= s.WorkBufferLen) {
        PutInWorkBuffer(s.OutPos, rest);
        result = s.WorkBuffer.left(s.OutPos + rest.size());
    } else {
        result = s.WorkBuffer.left(s.OutPos);
        result += rest;
    }
}

}  // namespace

int32_t CountMatches(const QString& Text, const QString& Pattern, bool IgnoreCase) {
    try {
        return PrimitiveRegExp(Pattern, IgnoreCase, true).CountMatches(Text);
    } catch (const VbError& e) {
        if (e.Number == VbErr::RegexResourceLimit) throw;
        return 0;
    }
}

int32_t CollectMatches(const QString& Text, const QString& Pattern, bool IgnoreCase, QString* Block,
                       std::vector<MatchSpan>* Spans, int32_t Keep) {
    const QStringView text(Text);
    int32_t count = 0;
    PrimitiveRegExp(Pattern, IgnoreCase, true).ForEachMatch(Text, [&](int start, int length) {
        if (Block) {
            *Block += text.mid(start, length);
            *Block += u"\r\n";
        }
        if (Spans && count < Keep) Spans->push_back({start, length});
        ++count;
        return true;
    });
    return count;
}

int32_t ExtractMatches(const QString& Text, const QString& Pattern, bool IgnoreCase) {
    QString block;
    const int32_t count = CollectMatches(Text, Pattern, IgnoreCase, &block, nullptr, 0);
    if (count > 0) CurrentExtractSink()->AppendAtEnd(block);
    return count;
}

QString RegexReplace(const QString& Text, const QString& Replacement, const QString& Pattern, bool IgnoreCase) {
    return PrimitiveRegExp(Pattern, IgnoreCase, true).Replace(Text, Replacement);
}

QString LiteralReplacement(const QString& Text) {
    QString out = Text;
    return out.replace(QLatin1Char('$'), QStringLiteral("$$"));
}

void PrepareRegex(const QString& Pattern, bool IgnoreCase) {
    try {
        (void)PrimitiveRegExp(Pattern, IgnoreCase, true).CountMatches(QString());
    } catch (const std::exception&) {}
}

bool IsValidRegex(const QString& Pattern) {
    try {
        (void)PrimitiveRegExp(Pattern, true, false).Execute(QStringLiteral("test string"));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QString ReplaceText(const QString& Text, const QString& Find, const QString& Replacement, int32_t Start, int32_t Count,
                    int32_t Compare) {
    if (Find.isEmpty() || Count < 1) return Text;
    const Qt::CaseSensitivity cs = Compare != 0 ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const qsizetype first = Text.indexOf(Find, Start < 2 ? 0 : qsizetype(Start) - 1, cs);
    if (first < 0) return Text;
    QString result;
    ReplaceCore(result, Text, cs, Find, Replacement, first, Count);
    return result;
}

QString DecodeReplacementEscapes(const QString& Replacement) {
    // One pass from left to right: a pair of backslashes is one backslash and protects the
    // character after it; "\r", "\n" and "\t" (either case) are CR, LF and TAB; any other
    // backslash stays as typed. No character stands in for anything, so every typed character
    // other than these escapes comes back unchanged.
    QString out;
    out.reserve(Replacement.size());
    const qsizetype n = Replacement.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Replacement.at(i);
        char16_t next = i + 1 < n ? Replacement.at(i + 1).unicode() : 0;
        if (next >= u'A' && next <= u'Z') next += u'a' - u'A';
        if (c != u'\\' || (next != u'\\' && next != u'r' && next != u'n' && next != u't')) {
            out += c;
            continue;
        }
        out += next == u'r' ? u'\r' : next == u'n' ? u'\n' : next == u't' ? u'\t' : u'\\';
        ++i;
    }
    return out;
}
