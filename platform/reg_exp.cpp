#include "platform/reg_exp.h"
#include "platform/pattern_translator.h"
#include "platform/vb_error.h"
#include <QHash>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <pcre2.h>
#include <vector>

// Compiled patterns (with their JIT code) are built once and shared by every thread; PCRE2 only
// reads them while matching. What a match writes (match data, JIT stack, the match context and
// its callout data) belongs to one thread.

namespace {

constexpr qsizetype kCacheLimit = 64;
constexpr uint32_t kHeapLimitKiB = 1024 * 1024;               // interpreter's backtracking memory
constexpr PCRE2_SIZE kSmallJitStack = 8 * 1024 * 1024;        // kept by each thread that matches
constexpr PCRE2_SIZE kBigJitStacks[] = {PCRE2_SIZE(1) << 30,  // virtual; only touched pages count
                                        PCRE2_SIZE(256) << 20};

std::atomic<bool> g_simulateFailure = false;
std::atomic<qsizetype> g_maxResultLength = RegExp::kMaxResultLength;
std::atomic<uint32_t> g_matchLimit = RegExp::kDefaultMatchLimit;
thread_local const std::atomic<bool>* t_abandon = nullptr;

// One form of a translated pattern, compiled, with its JIT code when there is some.
struct Form {
    pcre2_code* code = nullptr;
    bool jit = false;
    Form() = default;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    Form& operator=(Form&& other) noexcept {
        std::swap(code, other.code);
        std::swap(jit, other.jit);
        return *this;
    }
    ~Form() { pcre2_code_free(code); }
};

// A compiled pattern; nothing in it changes once it is built. `plain` serves texts without
// white space or line terminators beyond ASCII, `unicode` (only for a pattern whose forms
// differ) the others.
struct Compiled {
    Form plain;
    Form unicode;
    // A literal too long for one compiled pattern: `plain` is its first piece, these the others,
    // each to be matched where the one before it ended.
    std::vector<std::unique_ptr<Form>> pieces;
    TranslatedPattern shape;         // the user's groups and how they map onto PCRE2's
    QHash<QString, uint32_t> names;  // named groups: the user's group number
    const Form& For(QStringView text) const {
        return unicode.code && HoldsUnicodeSpaceOrLineEnd(text) ? unicode : plain;
    }
};

// The compile contexts, never changed after they are made, so every thread may compile with them.
struct CompileContexts {
    pcre2_compile_context* plain = pcre2_compile_context_create(nullptr);
    pcre2_compile_context* unicode = pcre2_compile_context_create(nullptr);

    CompileContexts() {
        if (!plain || !unicode) throw std::bad_alloc();
        // CR, LF and CR LF end lines; in the form for any text also U+2028 and U+2029 (the
        // translated pattern excludes the other characters ANY counts). PCRE2's search for line
        // starts is much faster under ANYCRLF.
        pcre2_set_newline(plain, PCRE2_NEWLINE_ANYCRLF);
        pcre2_set_newline(unicode, PCRE2_NEWLINE_ANY);
    }
    ~CompileContexts() {
        pcre2_compile_context_free(plain);
        pcre2_compile_context_free(unicode);
    }
};

const CompileContexts& TheCompileContexts() {
    static const CompileContexts contexts;
    return contexts;
}

// The compiled patterns by flags and pattern. A lookup happens once per operation, not per match.
struct PatternCache {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<const Compiled>> entries;
};

PatternCache& ThePatternCache() {
    static PatternCache cache;
    return cache;
}

// A match context and the match limit it holds. The limit is applied again when SetMatchLimit
// has changed it since.
struct MatchContext {
    pcre2_match_context* context = nullptr;
    uint32_t limit = 0;

    void Apply(uint32_t matchLimit) {
        pcre2_set_match_limit(context, matchLimit);
        pcre2_set_depth_limit(context, matchLimit);
        pcre2_set_heap_limit(context, kHeapLimitKiB);
        limit = matchLimit;
    }
    pcre2_match_context* Current() {
        if (const uint32_t wanted = g_matchLimit.load(std::memory_order_relaxed); wanted != limit) Apply(wanted);
        return context;
    }
};

// What one thread's matches write: its match context (with the callout data of the pattern
// running) and its JIT stack, kept for the thread's life.
struct ThreadMatchState {
    MatchContext match{pcre2_match_context_create(nullptr)};
    pcre2_jit_stack* stack = pcre2_jit_stack_create(32 * 1024, kSmallJitStack, nullptr);

    ThreadMatchState() {
        if (!match.context) {
            pcre2_jit_stack_free(stack);
            throw std::bad_alloc();
        }
        if (stack) pcre2_jit_stack_assign(match.context, nullptr, stack);
        match.Apply(g_matchLimit);
    }
    ~ThreadMatchState() {
        pcre2_match_context_free(match.context);
        pcre2_jit_stack_free(stack);
    }
    ThreadMatchState(const ThreadMatchState&) = delete;
    ThreadMatchState& operator=(const ThreadMatchState&) = delete;
};

ThreadMatchState& ThisThreadsMatchState() {
    thread_local ThreadMatchState state;
    return state;
}

QString Pcre2Message(int code) {
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, 256);
    return n > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), n) : QString();
}

[[noreturn]] void ThrowMatchFailure(int rc) {
    QString what;
    switch (rc) {
    case PCRE2_ERROR_MATCHLIMIT:
        what = QStringLiteral("match limit (too much backtracking)");
        break;
    case PCRE2_ERROR_DEPTHLIMIT:
        what = QStringLiteral("depth limit (backtracking too deep)");
        break;
    case PCRE2_ERROR_HEAPLIMIT:
        what = QStringLiteral("heap limit (backtracking memory)");
        break;
    case PCRE2_ERROR_JIT_STACKLIMIT:
        what = QStringLiteral("JIT stack limit");
        break;
    case PCRE2_ERROR_NOMEMORY:
        what = QStringLiteral("available memory");
        break;
    default:
        throw VbError(VbErr::InvalidProcedureCall,
                      QStringLiteral("Regular expression engine failure: %1").arg(Pcre2Message(rc)));
    }
    throw VbError(VbErr::RegexResourceLimit,
                  QStringLiteral("The regular expression exceeded the engine's %1.").arg(what));
}

// A group captured in an earlier iteration of a repeated group around it: it began before that
// group's last iteration did. ECMAScript resets such a group at each iteration, so it is unset.
// `top` is the number of ovector pairs that may be read.
bool IsStale(const Compiled& c, uint32_t user, const PCRE2_SIZE* ovector, uint32_t top) {
    const uint32_t g = c.shape.groupNumber[user - 1];
    if (g >= top || ovector[2 * g] == PCRE2_UNSET) return false;
    for (const TranslatedPattern::Reset& r : c.shape.markers[user - 1]) {
        if (r.marker >= top || ovector[2 * r.marker] == PCRE2_UNSET) continue;
        const PCRE2_SIZE at = r.at < top ? ovector[2 * r.at] : PCRE2_UNSET;
        if (at == PCRE2_UNSET || at < ovector[2 * r.marker]) return true;
    }
    return false;
}

// The check of one iteration of a repeat (see TranslatedPattern::EmptyCheck): at its end, or
// (`atStart`, a repeat with phases) before it begins. 1 fails the iteration.
int IterationCheck(const TranslatedPattern::EmptyCheck& check, const pcre2_callout_block* block, bool atStart) {
    const PCRE2_SIZE* ov = block->offset_vector;
    const uint32_t top = block->capture_top;
    auto at = [&](uint32_t g) { return g && g < top ? ov[2 * g] : PCRE2_UNSET; };
    const bool empty = !atStart && at(check.marker) == block->current_position;
    if (!check.outer) return empty ? 1 : 0;
    // An iteration that a call runs, before the loop starts, is one of the least count.
    if (at(check.callMarker) != PCRE2_UNSET) return 0;
    const PCRE2_SIZE start = at(check.loopStart ? check.loopStart : check.outer);
    // Whether an iteration was taken before this one: the one taken last closed its `accepted`
    // group after everything else it set.
    const bool again = block->capture_last == check.accepted;
    if (!check.phase) {
        // Only the first iteration may be empty: `notFirst` is set at the start of the others.
        if (atStart) return again ? 0 : 1;
        return empty && at(check.notFirst) == at(check.marker) ? 1 : 0;
    }
    const bool firstPhase = at(check.phase) != PCRE2_UNSET && at(check.phase) == start;
    // In the second phase one iteration is taken, and it is empty.
    if (atStart) return !firstPhase && again ? 1 : 0;
    return empty == firstPhase ? 1 : 0;
}

// The callouts the translated pattern holds (see TranslatedPattern). From 192 they follow a
// backreference without regard to case; from 128 they end an iteration and fail it when it is
// empty. Below 128 they come before a backreference to a group inside a repeated group: an odd
// number lets the reference match the group's text only when the group is current, the even one
// lets it match the empty text only when the group is stale.
int PatternCallout(pcre2_callout_block* block, void* data) {
    const Compiled& c = *static_cast<const Compiled*>(data);
    const uint32_t n = block->callout_number;
    if (n >= 192) {
        if (n - 192 >= c.shape.caselessBackrefGroup.size()) return 0;
        const uint32_t g = c.shape.groupNumber[c.shape.caselessBackrefGroup[n - 192] - 1];
        const PCRE2_SIZE* ov = block->offset_vector;
        if (g >= block->capture_top || ov[2 * g] == PCRE2_UNSET) return 0;
        const PCRE2_SIZE length = ov[2 * g + 1] - ov[2 * g];
        if (length > block->current_position) return 0;
        const PCRE2_SPTR group = block->subject + ov[2 * g];
        const PCRE2_SPTR matched = block->subject + block->current_position - length;
        for (PCRE2_SIZE k = 0; k < length; ++k)
            if ((group[k] < 128) != (matched[k] < 128)) return 1;
        return 0;
    }
    if (n >= 128 && n - 128 < c.shape.emptyChecks.size())
        return IterationCheck(c.shape.emptyChecks[n - 128], block, false);
    if (n == 0 && block->callout_string_length > 0) {
        const size_t k = size_t(QStringView(block->callout_string, qsizetype(block->callout_string_length)).toUInt());
        return k < c.shape.emptyChecks.size() ? IterationCheck(c.shape.emptyChecks[k], block, true) : 0;
    }
    if (n == 0 || n > 2 * c.shape.backrefGroup.size()) return 0;
    const bool stale = IsStale(c, c.shape.backrefGroup[(n - 1) / 2], block->offset_vector, block->capture_top);
    return stale == (n % 2 == 0) ? 0 : 1;
}

// The named groups, by the user's group numbers.
void ReadGroupNames(Compiled& c) {
    uint32_t count = 0, entrySize = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(c.plain.code, PCRE2_INFO_NAMECOUNT, &count);
    pcre2_pattern_info(c.plain.code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info(c.plain.code, PCRE2_INFO_NAMETABLE, &table);
    const std::vector<uint32_t>& numbers = c.shape.groupNumber;
    for (uint32_t k = 0; k < count; ++k) {
        PCRE2_SPTR entry = table + size_t(k) * entrySize;
        const auto user = std::find(numbers.begin(), numbers.end(), uint32_t(entry[0]));
        if (user == numbers.end()) continue;
        c.names.insert(QString::fromUtf16(reinterpret_cast<const char16_t*>(entry + 1)),
                       uint32_t(user - numbers.begin()) + 1);
    }
}

pcre2_code* CompileSource(const QString& source, uint32_t options, pcre2_compile_context* context, int& error,
                          PCRE2_SIZE& errorOffset) {
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.utf16()),
                         PCRE2_SIZE(source.size()),
                         options,
                         &error,
                         &errorOffset,
                         context);
}

// Under the CRLF-aware conventions PCRE2 moves a start on from a CR that failed past the LF
// after it, unless the pattern holds an explicit CR or LF. A pattern whose every match starts at
// a line start or with a known character other than LF loses nothing by that; any other pattern
// ("\B", a lookbehind, "\s"...) is given an explicit LF that never matches.
bool MaySkipBetweenCrAndLf(const pcre2_code* code) {
    uint32_t flags = 0, firstType = 0, firstUnit = 0;
    const uint8_t* bitmap = nullptr;
    if (pcre2_pattern_info(code, PCRE2_INFO_HASCRORLF, &flags) == 0 && flags) return false;
    pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODETYPE, &firstType);
    pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODEUNIT, &firstUnit);
    pcre2_pattern_info(code, PCRE2_INFO_FIRSTBITMAP, &bitmap);
    if (firstType == 2 || (firstType == 1 && firstUnit != u'\n')) return false;
    return !(bitmap && !(bitmap[u'\n' / 8] & (1u << (u'\n' % 8))));
}

// The errors of a pattern too big for one compiled pattern: its compiled size, or more than
// 1,000 lookbehinds (without regard to case each "s" and "k" holds one).
bool IsSizeLimit(int error) {
    return error == PCRE2_ERROR_PATTERN_TOO_LARGE || error == PCRE2_ERROR_LOOKBEHIND_TOO_COMPLICATED;
}
// The errors that come from PCRE2's own limits (size, depth of nesting), not from the pattern's
// syntax.
bool IsEngineLimit(int error) {
    return IsSizeLimit(error) || error == PCRE2_ERROR_PARENTHESES_NEST_TOO_DEEP ||
           error == PCRE2_ERROR_TOO_MANY_CAPTURES || error == PCRE2_ERROR_PATTERN_STRING_TOO_LONG ||
           error == PCRE2_ERROR_HEAP_FAILED;
}

[[noreturn]] void ThrowCompileFailure(const TranslatedPattern& shape, int error, PCRE2_SIZE errorOffset) {
    if (IsEngineLimit(error))
        throw VbError(
            VbErr::RegexSyntax,
            QStringLiteral("The regular expression is too large for the engine (%1).").arg(Pcre2Message(error)));
    const int at = shape.origin[std::min<size_t>(errorOffset, shape.origin.size() - 1)];
    throw VbError(
        VbErr::RegexSyntax,
        QStringLiteral("Syntax error in regular expression at offset %1: %2").arg(at).arg(Pcre2Message(error)));
}

// Compiles one form; 0, or PCRE2's error code and offset.
int CompileForm(Form& form, const TranslatedPattern& shape, uint32_t options, pcre2_compile_context* context,
                PCRE2_SIZE& errorOffset) {
    int error = 0;
    form.code = CompileSource(shape.source, options, context, error, errorOffset);
    if (!form.code) return error;
    // The groups are read by the numbers the translation gave them. A pattern whose groups PCRE2
    // numbers otherwise (a construct beyond ECMAScript, such as "(?|" or "(?x)" comments) is
    // refused rather than read at the wrong places.
    uint32_t captures = 0;
    pcre2_pattern_info(form.code, PCRE2_INFO_CAPTURECOUNT, &captures);
    if (captures != shape.pcreGroups) {
        pcre2_code_free(form.code);
        form.code = nullptr;
        throw VbError(VbErr::RegexSyntax,
                      QStringLiteral("Syntax error in regular expression at offset 0: its groups cannot be numbered "
                                     "as ECMAScript numbers them."));
    }
    if (MaySkipBetweenCrAndLf(form.code)) {
        if (pcre2_code* code =
                CompileSource(shape.source + QStringLiteral("(?:(?!)\\n)?"), options, context, error, errorOffset)) {
            pcre2_code_free(form.code);
            form.code = code;
        }
    }
    form.jit = pcre2_jit_compile(form.code, PCRE2_JIT_COMPLETE) == 0;
    return 0;
}

// The items of a pattern that is a plain run of literal characters ("\b" allowed at either
// end, as whole-word searching adds it), each a character, a surrogate pair or a backslash and
// a punctuation character: the offset where each starts, and the pattern's length last. Empty
// for any other pattern.
std::vector<qsizetype> LiteralItems(const QString& pattern) {
    static constexpr QStringView kSyntax = u"^$.|?*+()[]{}";
    std::vector<qsizetype> items;
    const qsizetype n = pattern.size();
    const bool wordAtStart = pattern.startsWith(u"\\b");
    qsizetype slashes = 0;  // the backslashes before a final "b": an odd number ends in "\b"
    while (n >= 1 && slashes < n - 1 && pattern.at(n - 2 - slashes) == u'\\') ++slashes;
    const bool wordAtEnd = n >= 2 && pattern.endsWith(u'b') && slashes % 2 == 1 && n - 2 >= (wordAtStart ? 2 : 0);
    qsizetype i = wordAtStart ? 2 : 0;
    const qsizetype end = wordAtEnd ? n - 2 : n;
    items.push_back(0);
    while (i < end) {
        const QChar c = pattern.at(i);
        if (c == u'\\') {
            if (i + 1 >= end) return {};
            const QChar e = pattern.at(i + 1);
            if (e.unicode() >= 128 || e.isLetterOrNumber() || e.isSpace()) return {};
            i += 2;
        } else if (kSyntax.contains(c)) {
            return {};
        } else {
            i += c.isHighSurrogate() && i + 1 < end && pattern.at(i + 1).isLowSurrogate() ? 2 : 1;
        }
        if (i < end) items.push_back(i);
    }
    items.push_back(n);
    return items;
}

// A literal too long for one compiled pattern, compiled as consecutive pieces: the first is
// searched for, each next one must follow at once. A literal matches in one way at a place, so
// the pieces together match where the whole would. False when the pattern is not such a literal.
bool CompileInPieces(Compiled& c, const QString& pattern, bool ignoreCase, uint32_t options,
                     pcre2_compile_context* context) {
    const std::vector<qsizetype> items = LiteralItems(pattern);
    if (items.size() < 3) return false;
    const size_t count = items.size() - 1;  // items, the last one running to the pattern's end
    size_t perPiece = 8192;
    for (;;) {
        std::vector<std::unique_ptr<Form>> pieces;
        int error = 0;
        for (size_t first = 0; first < count && !error; first += perPiece) {
            const size_t last = std::min(count, first + perPiece);
            const QString part = pattern.mid(items[first], items[last] - items[first]);
            auto form = std::make_unique<Form>();
            PCRE2_SIZE offset = 0;
            // The pieces after the first are matched only where the one before ended.
            error = CompileForm(*form,
                                TranslatePattern(part, false, ignoreCase, false),
                                options | (first ? PCRE2_ANCHORED : 0),
                                context,
                                offset);
            pieces.push_back(std::move(form));
        }
        if (!error) {
            c.plain = std::move(*pieces.front());
            for (size_t k = 1; k < pieces.size(); ++k) c.pieces.push_back(std::move(pieces[k]));
            return true;
        }
        if (!IsSizeLimit(error) || perPiece < 64) return false;
        perPiece /= 2;
    }
}

std::shared_ptr<const Compiled> CompileShared(const QString& pattern, bool ignoreCase, bool multiline, int flags) {
    const QString key = QChar(u'0' + flags) + pattern;
    PatternCache& cache = ThePatternCache();
    {
        const std::lock_guard lock(cache.mutex);
        if (auto hit = cache.entries.constFind(key); hit != cache.entries.constEnd()) return hit.value();
    }

    // Compiled outside the lock, so that a long compile holds up no other thread's lookups.
    uint32_t options =
        PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (ignoreCase) options |= PCRE2_CASELESS;
    options |= multiline ? PCRE2_MULTILINE | PCRE2_ALT_CIRCUMFLEX : PCRE2_DOLLAR_ENDONLY;
    const CompileContexts& contexts = TheCompileContexts();
    auto compiled = std::make_shared<Compiled>();
    compiled->shape = TranslatePattern(pattern, multiline, ignoreCase, false);
    if (compiled->shape.noStartOptimize) options |= PCRE2_NO_START_OPTIMIZE;
    PCRE2_SIZE errorOffset = 0;
    if (const int error = CompileForm(compiled->plain, compiled->shape, options, contexts.plain, errorOffset)) {
        if (!IsSizeLimit(error) || !CompileInPieces(*compiled, pattern, ignoreCase, options, contexts.plain))
            ThrowCompileFailure(compiled->shape, error, errorOffset);
    }
    if (compiled->shape.textSensitive) {
        const TranslatedPattern shape = TranslatePattern(pattern, multiline, ignoreCase, true);
        if (const int error = CompileForm(compiled->unicode, shape, options, contexts.unicode, errorOffset))
            ThrowCompileFailure(shape, error, errorOffset);
    }
    ReadGroupNames(*compiled);

    // Patterns in use stay alive through their shared pointers when the cache is emptied. When
    // another thread compiled the same pattern meanwhile, its copy is the one kept.
    const std::lock_guard lock(cache.mutex);
    if (auto hit = cache.entries.constFind(key); hit != cache.entries.constEnd()) return hit.value();
    if (cache.entries.size() >= kCacheLimit) cache.entries.clear();
    cache.entries.insert(key, compiled);
    return compiled;
}

// The patterns a thread used last. A run matches the same few patterns file after file, on many
// threads at once: they are found here without the shared cache's lock.
struct RecentPatterns {
    static constexpr int kSize = 4;
    struct Entry {
        int flags = -1;
        QString pattern;
        std::shared_ptr<const Compiled> compiled;
    };
    std::array<Entry, kSize> entries;
    int next = 0;

    const std::shared_ptr<const Compiled>* Find(const QString& pattern, int flags) const {
        for (const Entry& e : entries)
            if (e.flags == flags && e.pattern == pattern) return &e.compiled;
        return nullptr;
    }
    void Keep(const QString& pattern, int flags, const std::shared_ptr<const Compiled>& compiled) {
        entries[size_t(next)] = {flags, pattern, compiled};
        next = (next + 1) % kSize;
    }
};

std::shared_ptr<const Compiled> Compile(const QString& pattern, bool ignoreCase, bool multiline) {
    const int flags = (ignoreCase ? 1 : 0) | (multiline ? 2 : 0);
    thread_local RecentPatterns recent;
    if (const std::shared_ptr<const Compiled>* hit = recent.Find(pattern, flags)) return *hit;
    std::shared_ptr<const Compiled> compiled = CompileShared(pattern, ignoreCase, multiline, flags);
    recent.Keep(pattern, flags, compiled);
    return compiled;
}

// One operation's matching of one compiled pattern against one text, with match data of its
// own and the thread's match context. A match that needs more JIT stack than the thread keeps is
// retried once with a big stack, held until the operation ends, so that a single huge match does
// not keep its memory for the rest of the session.
class Matcher {
public:
    Matcher(std::shared_ptr<const Compiled> compiled, const QString& text)
        : compiled_(std::move(compiled)),
          form_(compiled_->For(text)),
          subject_(reinterpret_cast<PCRE2_SPTR>(text.utf16())),
          length_(PCRE2_SIZE(text.size())),
          context_(&ThisThreadsMatchState().match),
          data_(pcre2_match_data_create_from_pattern(compiled_->plain.code, nullptr)) {
        if (!data_) throw std::bad_alloc();
    }
    ~Matcher() {
        pcre2_match_data_free(data_);
        pcre2_match_context_free(own_.context);
        pcre2_jit_stack_free(bigStack_);
    }
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    // Looks for the first match that starts at or after `from`.
    bool Find(qsizetype from) {
        if (t_abandon && t_abandon->load(std::memory_order_relaxed))
            throw VbError(VbErr::RegexResourceLimit, QStringLiteral("The matching was abandoned."));
        for (;;) {
            if (!FindIn(form_, PCRE2_SIZE(from))) return false;
            start_ = qsizetype(ovector_[0]);
            end_ = qsizetype(ovector_[1]);
            // A literal in pieces: each next piece where the one before ended, else the search
            // goes on from the character after this start.
            bool whole = true;
            for (const std::unique_ptr<Form>& piece : compiled_->pieces) {
                if (!(whole = FindIn(*piece, PCRE2_SIZE(end_)))) break;
                end_ = qsizetype(ovector_[1]);
            }
            if (whole) return true;
            from = start_ + 1;
            if (from < qsizetype(length_) && QChar::isLowSurrogate(subject_[from]) &&
                QChar::isHighSurrogate(subject_[from - 1]))
                ++from;
        }
    }
    qsizetype Start() const { return start_; }
    qsizetype End() const { return end_; }
    uint32_t Groups() const { return compiled_->shape.userGroups; }
    const QHash<QString, uint32_t>& Names() const { return compiled_->names; }
    // The range of the pattern's group g (from 1); false when the group did not take part in the
    // match, or took part only in an earlier iteration of a repeated group around it.
    bool Group(uint32_t g, qsizetype& start, qsizetype& end) const {
        const uint32_t n = compiled_->shape.groupNumber[g - 1];
        if (n >= pcre2_get_ovector_count(data_) || ovector_[2 * n] == PCRE2_UNSET) return false;
        if (!compiled_->shape.markers[g - 1].empty() &&
            IsStale(*compiled_, g, ovector_, pcre2_get_ovector_count(data_)))
            return false;
        start = qsizetype(ovector_[2 * n]);
        end = qsizetype(ovector_[2 * n + 1]);
        return true;
    }

private:
    // Looks for the first match of `form` at or after `from`.
    bool FindIn(const Form& form, PCRE2_SIZE from) {
        int rc = Run(form, from);
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT && !bigStack_ && UseBigStack()) rc = Run(form, from);
        if (rc == PCRE2_ERROR_NOMATCH) return false;
        if (rc < 0) ThrowMatchFailure(rc);
        ovector_ = pcre2_get_ovector_pointer(data_);
        return true;
    }
    int Run(const Form& form, PCRE2_SIZE from) {
        pcre2_match_context* context = context_->Current();
        // The thread's context serves every pattern it matches, nested ones too: its callout
        // data must be this one's. The callout only reads it.
        pcre2_set_callout(context, PatternCallout, const_cast<Compiled*>(compiled_.get()));
        return form.jit ? pcre2_jit_match(form.code, subject_, length_, from, 0, data_, context)
                        : pcre2_match(form.code, subject_, length_, from, 0, data_, context);
    }
    bool UseBigStack() {
        for (PCRE2_SIZE size : kBigJitStacks)
            if ((bigStack_ = pcre2_jit_stack_create(1024 * 1024, size, nullptr))) break;
        if (!bigStack_ || !(own_.context = pcre2_match_context_copy(context_->context))) return false;
        own_.limit = context_->limit;
        pcre2_jit_stack_assign(own_.context, nullptr, bigStack_);
        context_ = &own_;
        return true;
    }

    std::shared_ptr<const Compiled> compiled_;  // keeps the pattern alive while this operation runs
    const Form& form_;
    PCRE2_SPTR subject_;
    PCRE2_SIZE length_;
    MatchContext* context_;  // the thread's, or own_ once the big stack is in use
    pcre2_match_data* data_;
    MatchContext own_;
    pcre2_jit_stack* bigStack_ = nullptr;
    const PCRE2_SIZE* ovector_ = nullptr;
    qsizetype start_ = 0;  // the match found last
    qsizetype end_ = 0;
};

void CheckEngine() {
    if (g_simulateFailure)
        throw VbError(VbErr::CantCreateObject, QStringLiteral("The regular expression engine is not available."));
}

// Visits the matches as ECMAScript finds them: a search resumes at the end of the last match,
// or one character after an empty one (a surrogate pair counts as one character), with no
// second try at the same position. `visit(matcher, start, end)` returns false to stop.
template <class Visit>
void Scan(const RegExp& re, std::shared_ptr<const Compiled> compiled, const QString& text, Visit&& visit) {
    Matcher matcher(std::move(compiled), text);
    const qsizetype n = text.size();
    qsizetype from = 0;
    while (from <= n && matcher.Find(from)) {
        const qsizetype start = matcher.Start();
        const qsizetype end = matcher.End();
        if (!visit(matcher, start, end) || !re.Global) return;
        from = end;
        if (end == start) {
            ++from;
            if (from < n && text.at(from - 1).isHighSurrogate() && text.at(from).isLowSurrogate()) ++from;
        }
    }
}

template <class Visit>
void Scan(const RegExp& re, const QString& text, Visit&& visit) {
    CheckEngine();
    Scan(re, Compile(re.Pattern, re.IgnoreCase, re.Multiline), text, std::forward<Visit>(visit));
}

// A replacement text split once into literal runs and "$" substitutions.
struct ReplacementPiece {
    enum Kind { Literal, Group, Match, Before, After } kind;
    qsizetype start = 0;  // Literal: range in the replacement; Group: the group number
    qsizetype length = 0;
};

std::vector<ReplacementPiece> ParseReplacement(const QString& replacement, const Compiled& compiled) {
    const uint32_t groups = compiled.shape.userGroups;
    std::vector<ReplacementPiece> pieces;
    auto literal = [&](qsizetype at, qsizetype len) {
        if (!pieces.empty() && pieces.back().kind == ReplacementPiece::Literal &&
            pieces.back().start + pieces.back().length == at)
            pieces.back().length += len;
        else pieces.push_back({ReplacementPiece::Literal, at, len});
    };
    auto digit = [&](qsizetype at) {
        return at < replacement.size() && replacement.at(at).isDigit() && replacement.at(at).unicode() < 128
                   ? replacement.at(at).unicode() - u'0'
                   : -1;
    };
    const qsizetype n = replacement.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (replacement.at(i) != u'$' || i + 1 == n) {
            literal(i, 1);
            continue;
        }
        const QChar next = replacement.at(i + 1);
        if (next == u'$') {
            literal(i + 1, 1);
        } else if (next == u'&') {
            pieces.push_back({ReplacementPiece::Match});
        } else if (next == u'`') {
            pieces.push_back({ReplacementPiece::Before});
        } else if (next == u'\'') {
            pieces.push_back({ReplacementPiece::After});
        } else if (const qsizetype close = replacement.indexOf(u'>', i + 2);
                   next == u'<' && !compiled.names.isEmpty() && close > 0) {
            // "$<name>" inserts the named group; a name the pattern does not have inserts nothing.
            if (const uint32_t g = compiled.names.value(replacement.mid(i + 2, close - i - 2)))
                pieces.push_back({ReplacementPiece::Group, g});
            i = close;
            continue;
        } else if (const int d1 = digit(i + 1); d1 >= 0) {
            const int d2 = digit(i + 2);
            if (d2 >= 0 && d1 * 10 + d2 >= 1 && uint32_t(d1 * 10 + d2) <= groups) {
                pieces.push_back({ReplacementPiece::Group, d1 * 10 + d2});
                i += 2;
            } else if (d1 >= 1 && uint32_t(d1) <= groups) {
                pieces.push_back({ReplacementPiece::Group, d1});
                ++i;
            } else {
                literal(i, 1);
            }
            continue;
        } else {
            literal(i, 1);
            continue;
        }
        ++i;
    }
    return pieces;
}

}  // namespace

QList<RegMatch> RegExp::Execute(const QString& text) const {
    QList<RegMatch> matches;
    Scan(*this, text, [&](const Matcher& m, qsizetype start, qsizetype end) {
        RegMatch match;
        match.FirstIndex = int(start);
        match.Length = int(end - start);
        match.Value = text.mid(start, end - start);
        for (uint32_t g = 1; g <= m.Groups(); ++g) {
            qsizetype s = 0, e = 0;
            match.SubMatches.append(m.Group(g, s, e) ? text.mid(s, e - s) : QString());
        }
        matches.append(std::move(match));
        return true;
    });
    return matches;
}

int RegExp::CountMatches(const QString& text) const {
    int count = 0;
    Scan(*this, text, [&](const Matcher&, qsizetype, qsizetype) {
        ++count;
        return true;
    });
    return count;
}

void RegExp::ForEachMatch(const QString& text, const std::function<bool(int, int)>& visit) const {
    Scan(*this, text, [&](const Matcher&, qsizetype start, qsizetype end) {
        return visit(int(start), int(end - start));
    });
}

QString RegExp::Replace(const QString& text, const QString& replacement) const {
    CheckEngine();
    const std::shared_ptr<const Compiled> compiled = Compile(Pattern, IgnoreCase, Multiline);
    const std::vector<ReplacementPiece> pieces = ParseReplacement(replacement, *compiled);
    const QStringView source(text);
    const qsizetype maxLength = g_maxResultLength;
    // Hands every piece of the result to `put`, in order; false when nothing matched.
    auto walk = [&](auto&& put) {
        qsizetype copied = 0;
        bool matched = false;
        Scan(*this, compiled, text, [&](const Matcher& m, qsizetype start, qsizetype end) {
            matched = true;
            put(source.mid(copied, start - copied));
            for (const ReplacementPiece& p : pieces) {
                switch (p.kind) {
                case ReplacementPiece::Literal:
                    put(QStringView(replacement).mid(p.start, p.length));
                    break;
                case ReplacementPiece::Match:
                    put(source.mid(start, end - start));
                    break;
                case ReplacementPiece::Before:
                    put(source.left(start));
                    break;
                case ReplacementPiece::After:
                    put(source.mid(end));
                    break;
                case ReplacementPiece::Group: {
                    qsizetype s = 0, e = 0;
                    if (m.Group(uint32_t(p.start), s, e)) put(source.mid(s, e - s));
                    break;
                }
                }
            }
            copied = end;
            return true;
        });
        if (matched) put(source.mid(copied));
        return matched;
    };
    auto tooLarge = [maxLength] {
        throw VbError(VbErr::OutOfStringSpace,
                      QStringLiteral("The replaced text would be too large (more than %1 characters).").arg(maxLength));
    };

    // "$`" and "$'" copy a part of the whole text per match, so their result can grow with the
    // square of the text: its length is summed before anything is built.
    const bool wholeTextPieces = std::any_of(pieces.begin(), pieces.end(), [](const ReplacementPiece& p) {
        return p.kind == ReplacementPiece::Before || p.kind == ReplacementPiece::After;
    });
    qsizetype total = 0;
    if (wholeTextPieces && !walk([&](QStringView piece) {
            if ((total += piece.size()) > maxLength) tooLarge();
        }))
        return text;

    QString out;
    try {
        out.reserve(wholeTextPieces ? total : text.size());
        if (!walk([&](QStringView piece) {
                if (out.size() + piece.size() > maxLength) tooLarge();
                out += piece;
            }))
            return text;
    } catch (const std::bad_alloc&) {
        throw VbError(VbErr::OutOfStringSpace,
                      QStringLiteral("The replaced text is too large for the memory available."));
    }
    return out;
}

void RegExp::SetMaxResultLength(qsizetype length) {
    g_maxResultLength = length;
}

void RegExp::SimulateEngineFailure(bool on) {
    g_simulateFailure = on;
}

void RegExp::SetThreadAbandonFlag(const std::atomic<bool>* flag) {
    t_abandon = flag;
}

void RegExp::SetMatchLimit(uint32_t limit) {
    g_matchLimit = limit;
}
