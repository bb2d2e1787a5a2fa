// Times the expression tester's Dynamic Update: one keystroke in the pattern, the replacement or
// the test text of a 1 MB test text with 100,000 matches (count, list of 100, replaced text); then
// the engine alone on patterns that once took it seconds.
#include "bench/tester_bench.h"
#include "platform/reg_exp.h"
#include "platform/rich_text_box.h"
#include "ui/tools/reg_ex_test_frm.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Figures {
    double median, worst;
};

// Runs `keystroke` `rounds` times, each after an untimed `prepare` and followed by the window's
// repaint, and gives the median and the slowest time in milliseconds.
Figures Time(int rounds, const std::function<void()>& prepare, const std::function<void(int)>& keystroke) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        prepare();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        keystroke(i);
        QApplication::processEvents();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

int RunTesterBench() {
    QString text;
    text.reserve(1000000);
    for (int i = 0; i < 100000; ++i) text += QStringLiteral("val=%1\n").arg(i, 5, 10, QLatin1Char('0'));

    RegExTestFrm* tester = RegExTestFrm::Instance();
    tester->ShowModeless();
    tester->SetTestText(text);
    tester->RText->setText(QStringLiteral("[$&]"));
    tester->FText->setText(QStringLiteral("val=\\d"));
    QApplication::processEvents();

    constexpr int kRounds = 20;
    // The last keystroke of the pattern: "val=\d" becomes "val=\d+" (and back, untimed).
    const Figures pattern = Time(
        kRounds,
        [&] { tester->FText->setText(QStringLiteral("val=\\d")); },
        [&](int) { tester->FText->insert(QStringLiteral("+")); });
    const QString count = tester->foundlbl->text();
    const qsizetype listed = tester->FRes->Text().size();
    const qsizetype replaced = tester->RRes->Text().size();
    const Figures replacement = Time(
        kRounds, [] {}, [&](int i) { tester->RText->insert(i % 2 ? QStringLiteral("x") : QStringLiteral("y")); });
    // A character typed at the end of the test text.
    const Figures typed = Time(
        kRounds,
        [] {},
        [&](int) {
            QTextCursor cursor(tester->InText->document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QStringLiteral("v"));
        });

    // A pattern that backtracks without end meets the engine's limit: one failure, then the window
    // answers again.
    tester->FText->clear();
    tester->SetTestText(QString(40, QLatin1Char('a')) + QLatin1Char('!'));
    const Figures limit = Time(
        3,
        [&] { tester->FText->setText(QStringLiteral("(a+)+")); },
        [&](int) { tester->FText->insert(QStringLiteral("$")); });
    const QString failure = tester->FRes->Text();

    std::printf("test text %lld chars, count %s, match list %lld chars, replaced text %lld chars\n",
                static_cast<long long>(text.size()),
                qPrintable(count),
                static_cast<long long>(listed),
                static_cast<long long>(replaced));
    std::printf("keystroke in the pattern:     median %.1f ms, slowest %.1f ms\n", pattern.median, pattern.worst);
    std::printf(
        "keystroke in the replacement: median %.1f ms, slowest %.1f ms\n", replacement.median, replacement.worst);
    std::printf("keystroke in the test text:   median %.1f ms, slowest %.1f ms\n", typed.median, typed.worst);
    std::printf("pattern at the engine's limit:  median %.1f ms, slowest %.1f ms (match pane: %s)\n",
                limit.median,
                limit.worst,
                qPrintable(failure));
    // Patterns whose empty iterations once made the engine try every count of them: each
    // match of the whole text, as the tester's match list takes it (a JavaScript engine: tens of
    // microseconds).
    const struct {
        const char* pattern;
        QString text;
    } slow[] = {{"(?:a?){2,30}b", QString(20, QLatin1Char('a')) + QStringLiteral(" b")},
                {"(z\\1{0,20}){0,5}\\b", QString(192, QLatin1Char('z'))},
                {"(z\\1{0,20}){0,5}\\b", QStringLiteral("zzzzzzz ").repeated(24)}};
    for (const auto& c : slow) {
        RegExp re;
        re.Pattern = QString::fromLatin1(c.pattern);
        re.Global = true;
        re.Multiline = true;
        int matches = 0;
        const Figures f = Time(20, [] {}, [&](int) { matches = re.CountMatches(c.text); });
        std::printf("%-24s on %3lld chars: %d matches, median %.3f ms, slowest %.3f ms\n",
                    c.pattern,
                    static_cast<long long>(c.text.size()),
                    matches,
                    f.median,
                    f.worst);
    }
    std::fflush(stdout);
    return 0;
}
