/*
 * Turns RTF bytes into UTF-16 text, a list of distinct looks and the spans that use them, in one
 * forward pass. Braces push and pop a stack of group states, a backslash leads to a control word
 * or symbol, and other bytes go as text to the current group's destination. Font and colour
 * numbers are resolved just before a character is appended, so a look change with no text after it
 * leaves no span. Bytes gathered for a code page decoder have to be flushed before the group, its
 * destination or the decoder changes.
 */
#include "platform/rtf_reader.h"
#include "platform/ansi_codec.h"
#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

enum class Dest : unsigned char { Text, FontTable, ColorTable, Skip };

// What a group carries: its destination and the character look in force.
struct GroupState {
    Dest dest = Dest::Text;
    bool bold = false;
    int font = -1;  // -1: the document's default font
    int halfPoints = 24;
    int color = 0;
    int skipAfterUnicode = 1;  // \uc
};

// Destinations that hold no text of the document.
bool IsSkippedDestination(QByteArrayView word) {
    static const QByteArrayView kSkipped[] = {"stylesheet",   "info",
                                              "pict",         "header",
                                              "headerl",      "headerr",
                                              "headerf",      "footer",
                                              "footerl",      "footerr",
                                              "footerf",      "footnote",
                                              "annotation",   "object",
                                              "objdata",      "fldinst",
                                              "themedata",    "colorschememapping",
                                              "latentstyles", "datastore",
                                              "listtable",    "listoverridetable",
                                              "rsidtbl",      "generator",
                                              "filetbl",      "revtbl",
                                              "xmlnstbl",     "mmathPr",
                                              "pgdsctbl",     "template",
                                              "docvar",       "userprops",
                                              "private",      "shp",
                                              "nonshppict",   "bkmkstart",
                                              "bkmkend",      "xe",
                                              "tc",           "txe",
                                              "atnauthor",    "atnid",
                                              "atndate",      "atnref",
                                              "ftnsep",       "ftnsepc",
                                              "ftncn",        "aftnsep",
                                              "aftnsepc",     "aftncn",
                                              "fontemb",      "fontfile",
                                              "comment",      "title",
                                              "subject",      "author",
                                              "operator",     "keywords",
                                              "doccomm",      "panose",
                                              "falt"};
    return std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped);
}

// Named characters and breaks.
const char16_t* NamedText(QByteArrayView word) {
    struct Named {
        QByteArrayView word;
        const char16_t* text;
    };
    static const Named kNamed[] = {{"par", u"\r\n"},
                                   {"sect", u"\r\n"},
                                   {"page", u"\r\n"},
                                   {"row", u"\r\n"},
                                   {"line", u"\n"},
                                   {"tab", u"\t"},
                                   {"cell", u"\t"},
                                   {"emdash", u"\u2014"},
                                   {"endash", u"\u2013"},
                                   {"emspace", u"\u2003"},
                                   {"enspace", u"\u2002"},
                                   {"qmspace", u"\u2005"},
                                   {"bullet", u"\u2022"},
                                   {"lquote", u"\u2018"},
                                   {"rquote", u"\u2019"},
                                   {"ldblquote", u"\u201C"},
                                   {"rdblquote", u"\u201D"}};
    for (const Named& n : kNamed)
        if (n.word == word) return n.text;
    return nullptr;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

class Reader {
public:
    Reader(QByteArrayView in, const RunFormat& base) : p_(in.data()), end_(in.data() + in.size()), base_(base) {
        // Decodes each byte value once, so that a byte from 0x80 up later costs one lookup in
        // ansi_.
        char bytes[256];
        for (int i = 0; i < 256; ++i) bytes[i] = char(i);
        DecodeAnsiInto(bytes, 256, ansi_.data());
    }

    std::optional<RtfDocument> Read() {
        if (end_ - p_ < 5 || std::memcmp(p_, "{\\rtf", 5) != 0) return std::nullopt;
        while (p_ < end_) {
            const char c = *p_++;
            switch (c) {
            case '{':
                // Pending bytes belong to the group they were read in, so they are decoded before
                // the stack changes.
                Flush();
                if (stack_.size() >= size_t(kMaxRtfDepth)) return std::nullopt;
                stack_.push_back(stack_.empty() ? GroupState() : stack_.back());
                skipping_ = 0;
                break;
            case '}':
                Flush();
                skipping_ = 0;
                if (stack_.empty()) return Finish();  // a stray brace after the document
                CloseGroup();
                if (stack_.empty()) return Finish();
                break;
            case '\\':
                Control();
                break;
            // A raw line break adds no text, uses up no fallback character and does not separate
            // code page bytes that belong together.
            case '\r':
            case '\n':
                break;
            default:
                if (stack_.empty()) return Finish();
                TextByte(static_cast<unsigned char>(c), false);
                break;
            }
        }
        Flush();
        return Finish();  // an unclosed document keeps what it holds
    }

private:
    GroupState& State() {
        if (stack_.empty()) stack_.push_back(GroupState());
        return stack_.back();
    }

    std::optional<RtfDocument> Finish() {
        if (tooManyLooks_) return std::nullopt;
        doc_.text.squeeze();
        return std::move(doc_);
    }

    void CloseGroup() {
        const Dest dest = stack_.back().dest;
        stack_.pop_back();
        if (dest == Dest::FontTable) CommitFont();  // an entry may end without ";"
        // The enclosing group's look is in force again and may differ from that of the last
        // character; UpdateSpan finds out.
        lookChanged_ = true;
    }

    // ---- Text ----

    // A byte of text, raw or written as \'hh (`escaped`), which a table takes literally.
    void TextByte(unsigned char byte, bool escaped) {
        GroupState& s = State();
        if (skipping_ > 0) {
            --skipping_;
            return;
        }
        if (byte < 0x20 && byte != '\t' && !escaped) return;  // raw control characters carry nothing
        if (s.dest == Dest::Skip) return;
        // A plain ';' ends a table entry, while one written as \'3b stays in a font name.
        if (byte == ';' && !escaped && s.dest != Dest::Text) return TableEnd(s.dest);
        // Bytes from 0x80 up wait in pending_, since a character may take several: in UTF-8,
        // \'c3\'a9 has to reach the decoder as a pair to give one letter.
        if (decoder_ && byte >= 0x80) {
            pending_.append(char(byte));
            return;
        }
        // Bytes gathered earlier come before this character in the text, so they are decoded
        // first.
        Flush();
        Char(byte < 0x80 ? char16_t(byte) : ansi_[byte]);
    }

    // One character of the current destination.
    void Char(char16_t c) {
        // In a colour table or a skipped group the character is dropped.
        const Dest dest = State().dest;
        if (dest == Dest::Text) {
            // The span is opened right before its first character is appended, so its start is the
            // current text size and no span is empty.
            if (lookChanged_) UpdateSpan();
            doc_.text.append(QChar(c));
        } else if (dest == Dest::FontTable) {
            fontName_.append(QChar(c));
        }
    }

    void Chars(const char16_t* text) {
        for (; *text; ++text) Char(*text);
    }

    // Decodes the bytes gathered for a code page other than Windows-1252.
    void Flush() {
        // pending_ fills only while decoder_ is set, and Control flushes before a code page
        // change, so decoder_ is not null past this line.
        if (pending_.isEmpty()) return;
        const QString decoded = decoder_->decode(pending_);
        pending_.clear();
        for (QChar c : decoded) Char(c.unicode());
    }

    // Starts a new span when the look differs from the last span's.
    void UpdateSpan() {
        lookChanged_ = false;
        const GroupState& s = State();
        // Gives 1 to 1638 points; the upper bound also keeps size and the bold bit within the low
        // 16 bits of the key, below the colour.
        const int size = std::clamp(s.halfPoints, 2, 3276);
        const int color = s.color > 0 && s.color < colors_.size() ? s.color : 0;
        // Colour 2, 24 half-points and bold give (2 << 16) | (24 << 1) | 1 = 131121 as the second
        // number.
        const std::pair<qint64, qint64> key{s.font, (qint64(color) << 16) | (size << 1) | int(s.bold)};
        int format;
        const auto known = lookIds_.constFind(key);
        if (known != lookIds_.cend()) {
            format = *known;
        } else {
            RunFormat look;
            look.bold = s.bold;
            look.fontSize = size / 2.0;
            // An entry without components, or a missing table, yields an invalid colour, which
            // becomes black.
            const QColor rgb = colors_.value(color);
            look.color = rgb.isValid() ? rgb : QColor(Qt::black);
            // A font number that is not in the table falls back to the default font, and an empty
            // name to the base format's font.
            QString name = fonts_.value(s.font < 0 ? defaultFont_ : s.font, fonts_.value(defaultFont_));
            look.fontName = name.isEmpty() ? base_.fontName : name;
            // Different numbers can mean the same look, for example two font numbers with one
            // name; this second lookup, by resolved values, keeps doc_.formats free of duplicates.
            const std::pair<qint64, QString> id{(qint64(look.color.rgb() & 0xFFFFFF) << 16) | (size << 1) | int(s.bold),
                                                look.fontName};
            const auto same = formatIds_.constFind(id);
            if (same != formatIds_.cend()) {
                format = *same;
            } else {
                format = int(doc_.formats.size());
                // Parsing goes on with the flag set, and Finish then returns nothing.
                if (format >= kMaxRtfLooks) tooManyLooks_ = true;
                doc_.formats.push_back(look);
                formatIds_.insert(id, format);
            }
            lookIds_.insert(key, format);
        }
        // A look switched and switched back before any text, as by \b\b0, continues the last span.
        if (doc_.spans.empty() || doc_.spans.back().format != format)
            doc_.spans.push_back({int(doc_.text.size()), format});
    }

    // ---- Tables ----

    void TableEnd(Dest dest) {
        if (dest == Dest::FontTable) {
            CommitFont();
        } else {
            // In {\colortbl;\red255;} the first ';' stores an invalid colour as entry 0 and the
            // second stores red as entry 1, since components not named stay 0.
            colors_.append(colorSet_ ? QColor(red_, green_, blue_) : QColor());
            // Cached looks were resolved against the shorter table, where an index now valid may
            // have fallen back to 0.
            lookIds_.clear();
            red_ = green_ = blue_ = 0;
            colorSet_ = false;
        }
    }

    void CommitFont() {
        // The first entry for a font number wins; -1 means that no entry is open, so a second call
        // for the same entry stores nothing.
        if (fontNumber_ >= 0 && !fonts_.contains(fontNumber_)) {
            fonts_.insert(fontNumber_, fontName_.trimmed());
            lookIds_.clear();
        }
        fontName_.clear();
        fontNumber_ = -1;
    }

    // ---- Control words and symbols ----

    void Control() {
        if (p_ >= end_) return;
        if (!IsLetter(*p_)) return Symbol(*p_++);
        const char* start = p_;
        while (p_ < end_ && IsLetter(*p_)) ++p_;
        // The words compared against are all shorter than 32 letters, so a word cut here matches
        // none of them.
        const QByteArrayView word(start, std::min<qsizetype>(p_ - start, 32));
        bool hasNumber = false;
        long long number = 0;
        // A '-' belongs to the number only when a digit follows; otherwise it stays in the input
        // as text.
        const bool negative = p_ + 1 < end_ && *p_ == '-' && p_[1] >= '0' && p_[1] <= '9';
        if (negative) ++p_;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
            hasNumber = true;
            // Capping at each digit keeps a long run of digits from overflowing.
            number = std::min<long long>(number * 10 + (*p_ - '0'), 1LL << 32);
            ++p_;
        }
        if (negative) number = -number;
        // One space ends the control word and is not text; a second one is.
        if (p_ < end_ && *p_ == ' ') ++p_;
        const int n = int(std::clamp<long long>(number, INT32_MIN, INT32_MAX));
        Flush();
        // Handled ahead of the fallback and destination checks, because the raw bytes may contain
        // braces and backslashes that must not be parsed.
        if (word == "bin") return SkipBinary(hasNumber ? number : 0);
        // A whole control word, with its number, counts as one fallback character.
        if (skipping_ > 0) {
            --skipping_;
            return;
        }
        Word(word, hasNumber, n);
    }

    void Symbol(char c) {
        if (c == '\'') {
            const int high = p_ < end_ ? HexValue(p_[0]) : -1;
            const int low = p_ + 1 < end_ ? HexValue(p_[1]) : -1;
            // Without two hex digits only the \' is dropped, and what follows is read as ordinary
            // input.
            if (high < 0 || low < 0) return;
            p_ += 2;
            return TextByte(static_cast<unsigned char>(high * 16 + low), true);
        }
        // Placed after the \'hh case, which must not flush, or the bytes of one character would be
        // decoded apart.
        Flush();
        if (skipping_ > 0) {
            --skipping_;
            return;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}':
            return Char(char16_t(c));
        case '~':
            return Char(u'\u00A0');
        case '_':
            return Char(u'\u2011');
        case '*':
            // The destination word after \* is then ignored too, as Word returns early in a
            // skipped group.
            State().dest = Dest::Skip;
            return;
        case '\r':
        case '\n':
            // For a backslash before CR LF, the CR gives this break and Read passes over the LF.
            return Chars(u"\r\n");
        default:
            return;  // \- and the other symbols add nothing
        }
    }

    void SkipBinary(long long count) { p_ += std::clamp<long long>(count, 0, end_ - p_); }

    void Word(QByteArrayView word, bool hasNumber, int n) {
        GroupState& s = State();
        // \b and \b1 turn bold on, \b0 turns it off.
        const bool on = !hasNumber || n != 0;
        if (word == "u" && hasNumber) {
            // The number is one UTF-16 unit, negative from 0x8000 up when written as signed 16
            // bits: -10179 + 65536 = 55357, or 0xD83D, the first half of a surrogate pair.
            Char(char16_t(n < 0 ? n + 0x10000 : std::min(n, 0xFFFF)));
            skipping_ = s.skipAfterUnicode;
            return;
        }
        if (s.dest == Dest::Skip) return;
        if (const char16_t* text = NamedText(word)) return Chars(text);
        if (word == "b") return SetLook(s.bold, on);
        if (word == "f") {
            if (s.dest == Dest::FontTable) {
                // The previous entry may lack its ';', so it is stored before the new number
                // replaces it.
                CommitFont();
                fontNumber_ = n;
                return;
            }
            return SetLook(s.font, n);
        }
        if (word == "fs") return SetLook(s.halfPoints, n > 0 ? n : 24);
        if (word == "cf") return SetLook(s.color, n);
        if (word == "plain") {
            SetLook(s.bold, false);
            SetLook(s.font, -1);
            SetLook(s.halfPoints, 24);
            return SetLook(s.color, 0);
        }
        if (word == "uc") {
            s.skipAfterUnicode = std::clamp(n, 0, 16);
            return;
        }
        if (s.dest == Dest::ColorTable) {
            if (word == "red") red_ = std::clamp(n, 0, 255);
            else if (word == "green") green_ = std::clamp(n, 0, 255);
            else if (word == "blue") blue_ = std::clamp(n, 0, 255);
            else return;
            colorSet_ = true;
            return;
        }
        if (word == "fonttbl") {
            s.dest = Dest::FontTable;
            return;
        }
        if (word == "colortbl") {
            s.dest = Dest::ColorTable;
            return;
        }
        if (word == "deff") {
            // Font -1 now means another font, so cached looks are dropped and the next character
            // resolves its look again.
            defaultFont_ = n;
            lookIds_.clear();
            lookChanged_ = true;
            return;
        }
        if (word == "ansicpg") return SetCodePage(n);
        // Groups opened inside inherit the skipping; the closing brace brings back the enclosing
        // group's destination.
        if (IsSkippedDestination(word)) s.dest = Dest::Skip;
        // Everything else (\i, \ul, paragraph and page layout...) leaves the text as it is.
    }

    template <class T>
    void SetLook(T& field, T value) {
        // Leaving lookChanged_ alone for an unchanged value spares the next character a lookup.
        if (field == value) return;
        field = value;
        lookChanged_ = true;
    }

    void SetCodePage(int page) {
        if (page == codePage_) return;
        codePage_ = page;
        decoder_.reset();
        // Without a decoder, bytes from 0x80 up go through ansi_; a page for which no decoder is
        // found below ends up there as well.
        if (page == 1252 || page <= 0) return;
        if (page == 65001) {
            decoder_ = std::make_unique<QStringDecoder>(QStringDecoder::Utf8);
            return;
        }
        auto decoder = std::make_unique<QStringDecoder>(QByteArray("windows-") + QByteArray::number(page));
        if (!decoder->isValid())
            decoder = std::make_unique<QStringDecoder>(QByteArray("cp") + QByteArray::number(page));
        if (decoder->isValid()) decoder_ = std::move(decoder);
    }

    const char* p_;
    const char* end_;
    RunFormat base_;
    std::array<char16_t, 256> ansi_{};
    std::vector<GroupState> stack_;
    RtfDocument doc_;
    // Starts true so that the first character opens a span at 0.
    bool lookChanged_ = true;
    QHash<std::pair<qint64, qint64>, int> lookIds_;     // look in force -> format
    QHash<std::pair<qint64, QString>, int> formatIds_;  // colour, size and bold; font name -> format
    bool tooManyLooks_ = false;
    int skipping_ = 0;  // fallback characters still to skip after \u

    int codePage_ = 1252;
    std::unique_ptr<QStringDecoder> decoder_;  // null for Windows-1252
    QByteArray pending_;

    QHash<int, QString> fonts_;
    int defaultFont_ = 0;
    int fontNumber_ = -1;
    QString fontName_;
    QList<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSet_ = false;
};

}  // namespace

std::optional<RtfDocument> ReadRtf(QByteArrayView rtf, const RunFormat& base) {
    // Text positions are int, so input of more than about a thousand million bytes is refused
    // before parsing.
    if (rtf.size() > qsizetype(INT32_MAX) / 2) return std::nullopt;
    return Reader(rtf, base).Read();
}
