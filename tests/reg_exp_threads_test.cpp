#include "engine/find_replace.h"
#include "platform/reg_exp.h"
#include "platform/vb_error.h"
#include <QRandomGenerator>
#include <barrier>
#include <functional>
#include <gtest/gtest.h>
#include <latch>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

// Several threads match at once, each checking its results against the ones the same calls gave
// on one thread before. The thread sanitizer build runs this suite.

namespace {

constexpr int kThreads = 8;

RegExp Make(const QString& pattern, bool ignoreCase = false, bool multiline = false) {
    return {.Pattern = pattern, .IgnoreCase = ignoreCase, .Global = true, .Multiline = multiline};
}

// Everything the matching operations report for one pattern on one text.
struct Outcome {
    int count = 0;
    std::vector<std::pair<int, int>> visits;  // ForEachMatch's starts and lengths
    QStringList subMatches;                   // Execute's groups, match after match
    QString replaced;
    bool operator==(const Outcome&) const = default;
};

Outcome Observe(const RegExp& re, const QString& text, const QString& replacement) {
    Outcome o;
    o.count = re.CountMatches(text);
    re.ForEachMatch(text, [&](int start, int length) {
        o.visits.emplace_back(start, length);
        return true;
    });
    for (const RegMatch& m : re.Execute(text)) o.subMatches += m.SubMatches;
    o.replaced = re.Replace(text, replacement);
    return o;
}

std::string Describe(const RegExp& re, const Outcome& got, const Outcome& want) {
    return "pattern " + re.Pattern.toStdString() + ": " + std::to_string(got.count) + " matches, " +
           std::to_string(want.count) + " expected; replaced text " + (got.replaced == want.replaced ? "" : "not ") +
           "as expected";
}

// Runs `body(thread)` on `threads` threads that start together. Each body returns its first
// mismatch, or nothing; a failure that escapes a body counts as its mismatch.
std::vector<std::string> RunTogether(int threads, const std::function<std::string(int)>& body) {
    std::vector<std::string> mismatches(threads);
    std::latch start(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            start.arrive_and_wait();
            try {
                mismatches[t] = body(t);
            } catch (const VbError& e) {
                mismatches[t] = "failure " + std::to_string(e.Number) + ": " + e.Description.toStdString();
            } catch (const std::exception& e) {
                mismatches[t] = std::string("failure: ") + e.what();
            }
        });
    for (std::thread& thread : pool) thread.join();
    return mismatches;
}

void ExpectNoMismatches(const std::vector<std::string>& mismatches) {
    for (size_t t = 0; t < mismatches.size(); ++t) EXPECT_EQ(mismatches[t], "") << "thread " << t;
}

// A text of its own for each thread, from letters the patterns below care about; odd threads
// also get U+2028, which selects a pattern's form for texts beyond ASCII line ends.
QString ThreadText(int thread, int length) {
    QRandomGenerator rng{quint32(1000 + thread)};
    const QString alphabet = thread % 2 ? u"aabbsSk\u212a\u017f -\r\n\u2028"_s : u"aabbsSkK -\r\n"_s;
    QString text;
    for (int i = 0; i < length; ++i) text += alphabet.at(rng.bounded(int(alphabet.size())));
    return text;
}

struct Job {
    RegExp re;
    QString replacement;
};

// Each thread's text with what every job gave on it on one thread.
struct Baseline {
    const std::vector<Job>& jobs;
    std::vector<QString> texts;
    std::vector<std::vector<Outcome>> expected;

    Baseline(const std::vector<Job>& all, const std::function<QString(int)>& textOf) : jobs(all) {
        for (int t = 0; t < kThreads; ++t) {
            texts.push_back(textOf(t));
            expected.emplace_back();
            for (const Job& job : jobs) expected[t].push_back(Observe(job.re, texts[t], job.replacement));
        }
    }
    // Job k run again on thread t's text: its mismatch, or nothing.
    std::string Check(int t, size_t k) const {
        const Outcome got = Observe(jobs[k].re, texts[t], jobs[k].replacement);
        return got == expected[t][k] ? std::string() : Describe(jobs[k].re, got, expected[t][k]);
    }
};

// Patterns over the callouts (backreferences inside repeated groups, caseless backreferences,
// an iteration that must not be empty), named groups, line starts and plain runs.
const std::vector<Job>& Jobs() {
    static const std::vector<Job> jobs = {
        {Make(u"\\w+"_s), u"<$&>"_s},
        {Make(u"(?:(a)|b\\1)+"_s), u"[$1]"_s},
        {Make(u"(?:(\\w)\\1|-)+"_s), u"[$1]"_s},
        {Make(u"(a|b\\1)+"_s), u"[$1]"_s},
        {Make(u"(s)\\1"_s, true), u"_"_s},
        {Make(u"(?<x>k)\\k<x>"_s, true), u"<$<x>>"_s},
        {Make(u"([a-z]\\1)*"_s, true), u"[$1]"_s},
        {Make(u"(?:a?)*b"_s), u"#"_s},
        {Make(u"^\\S"_s, false, true), u"#"_s},
        {Make(u"\\s+$"_s, false, true), QString()},
    };
    return jobs;
}

// Restores the default match limit when a test ends, however it ends.
struct LowMatchLimit {
    explicit LowMatchLimit(uint32_t limit) { RegExp::SetMatchLimit(limit); }
    ~LowMatchLimit() { RegExp::SetMatchLimit(RegExp::kDefaultMatchLimit); }
};

// 2^18 ways to split the a's: beyond a limit of 100,000 steps, well within the default one.
const QString kBacktrackingText = QString(18, u'a') + u"b"_s;

bool HitsTheMatchLimit(const QString& pattern) {
    try {
        (void)CountMatches(kBacktrackingText, pattern, false);
    } catch (const VbError& e) {
        return e.Number == VbErr::RegexResourceLimit;
    }
    return false;
}

}  // namespace

TEST(RegExpThreads, TheSamePatternsOnDifferentTextsGiveTheirSingleThreadedResults) {
    const Baseline baseline(Jobs(), [](int t) { return ThreadText(t, 3000 + 100 * t); });
    ExpectNoMismatches(RunTogether(kThreads, [&](int t) -> std::string {
        for (int round = 0; round < 5; ++round)
            for (size_t k = 0; k < baseline.jobs.size(); ++k)
                if (std::string mismatch = baseline.Check(t, k); !mismatch.empty()) return mismatch;
        return {};
    }));
}

// More distinct patterns than the cache holds, so that it is emptied again and again while other
// threads still match with the patterns it held.
TEST(RegExpThreads, DifferentPatternsWhileTheCacheOverflowsGiveTheirSingleThreadedResults) {
    std::vector<Job> jobs;
    for (int k = 0; k < 150; ++k)
        jobs.push_back(
            {Make(QStringLiteral("(\\w)\\1{%1}|(k)?-{%2}").arg(k % 3).arg(k / 3 + 1), k % 2 == 1), u"[$1$2]"_s});
    const Baseline baseline(jobs, [](int t) { return ThreadText(t, 600).replace(u'b', u'-'); });
    ExpectNoMismatches(RunTogether(kThreads, [&](int t) -> std::string {
        for (size_t i = 0; i < 2 * jobs.size(); ++i) {
            const size_t k = (i + 37 * size_t(t)) % jobs.size();  // each thread at another pattern
            if (std::string mismatch = baseline.Check(t, k); !mismatch.empty()) return mismatch;
        }
        return {};
    }));
}

TEST(RegExpThreads, AMatchLimitHitInOneThreadLeavesTheOthersMatching) {
    const Baseline baseline(Jobs(), [](int t) { return ThreadText(t, 2000); });
    const LowMatchLimit limit(100000);
    ExpectNoMismatches(RunTogether(kThreads, [&](int t) -> std::string {
        for (int round = 0; round < 20; ++round) {
            if (t == 0) {
                if (!HitsTheMatchLimit(u"(a+)+$"_s)) return "round " + std::to_string(round) + ": no limit failure";
                continue;
            }
            for (size_t k = 0; k < baseline.jobs.size(); ++k)
                if (std::string mismatch = baseline.Check(t, k); !mismatch.empty()) return mismatch;
        }
        return {};
    }));
}

// A thread that has matched keeps its match context; a limit set afterwards must still reach it.
TEST(RegExpThreads, ANewMatchLimitReachesAThreadThatMatchedBefore) {
    std::barrier sync(2);
    std::vector<bool> limited;
    std::thread worker([&] {
        for (int step = 0; step < 3; ++step) {
            limited.push_back(HitsTheMatchLimit(u"(a+)+$"_s));
            sync.arrive_and_wait();  // the main thread changes the limit
            sync.arrive_and_wait();
        }
    });
    for (const uint32_t next : {100000u, RegExp::kDefaultMatchLimit, RegExp::kDefaultMatchLimit}) {
        sync.arrive_and_wait();
        RegExp::SetMatchLimit(next);
        sync.arrive_and_wait();
    }
    worker.join();
    EXPECT_EQ(limited, std::vector<bool>({false, true, false}));
}

// Each of these matches needs more JIT stack than a thread keeps, so each thread retries it with
// a big stack of its own while the others match as well.
TEST(RegExpThreads, DeepMatchesInSeveralThreadsAtOnceComplete) {
    const RegExp re = Make(u"(?:a|b)*"_s);
    ExpectNoMismatches(RunTogether(4, [&](int t) -> std::string {
        QString text;
        for (int i = 0; i < 200'000 + t; ++i) text += u"ab"_s;
        std::vector<std::pair<int, int>> visits;
        re.ForEachMatch(text, [&](int start, int length) {
            visits.emplace_back(start, length);
            return true;
        });
        const int n = int(text.size());
        if (visits != std::vector<std::pair<int, int>>{{0, n}, {n, 0}}) return "wrong matches";
        return {};
    }));
}

// The literal replace keeps a work buffer between calls; threads must not share it.
TEST(RegExpThreads, ReplaceTextFromSeveralThreadsGivesItsSingleThreadedResults) {
    struct Call {
        QString text, find, replacement;
        QString result;
    };
    std::vector<std::vector<Call>> calls(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        QRandomGenerator rng{quint32(t)};
        for (int k = 0; k < 60; ++k) {
            Call c;
            c.text = ThreadText(t * 100 + k, k % 3 == 0 ? 4000 : 40 + k);
            c.find = k % 2 ? u"a"_s : u"ab"_s;
            c.replacement = QString(int(rng.bounded(5)), QChar(u'0' + t));  // shorter, as long, longer
            c.result = ReplaceText(c.text, c.find, c.replacement, 1, 2147483647, 0);
            calls[t].push_back(std::move(c));
        }
    }
    ExpectNoMismatches(RunTogether(kThreads, [&](int t) -> std::string {
        for (int round = 0; round < 5; ++round)
            for (const Call& c : calls[t])
                if (ReplaceText(c.text, c.find, c.replacement, 1, 2147483647, 0) != c.result)
                    return "replacing " + c.find.toStdString() + " by " + c.replacement.toStdString();
        return {};
    }));
}
