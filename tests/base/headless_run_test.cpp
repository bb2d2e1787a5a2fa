/*
 * Runs whole find and replace passes without a window, over a small tree in a temporary folder. A
 * test adjusts a request built by the fixture, hands it to RunFindReplace with a RecordingHost,
 * and then checks what the host noted, the files on disk or the returned outcome. The worker count
 * and the read fault are settings outside the fixture, so a test that needs them sets them before
 * the run and TearDown puts them back. The host's callbacks let a test raise Stop at a chosen
 * moment.
 */
#include "engine/read_ahead.h"
#include "platform/reg_exp.h"
#include "tests/base/recording_host.h"
#include "tests/base/worker_latch.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class HeadlessRun : public ::testing::Test {
protected:
    // The expected counts rest on these texts: "cat" occurs 4 times in the .txt files when case is
    // ignored and 3 times when it matters. The .csv holds a hit that the filter must keep out.
    void SetUp() override {
        root = tmp.path() + QStringLiteral("/tree/");
        Write("a.txt", "one cat\r\ntwo cats\r\n");
        Write("sub/b.txt", "no dog here\n");
        Write("sub/c.txt", "Cat and cat\n");
        Write("skip.csv", "cat\n");
    }
    void TearDown() override {
        SetReadAheadWorkersForTest(-1);
        SetReadFaultForTest({});
    }

    // An existing file is truncated, so writing the tree again restores it. A failed assertion
    // here leaves only this helper, not the calling test.
    void Write(const QString& rel, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(root + rel).path());
        QFile f(root + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The marker tells a file that can't be opened from an empty one.
    QByteArray Read(const QString& rel) {
        QFile f(root + rel);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Subfolders are included and case sensitivity is left at the request's default, under which
    // "cat" also finds "Cat".
    RunRequest Request(const QString& find, const QString& rep = {}) const {
        RunRequest r;
        r.findText = find;
        r.repText = rep;
        r.startDir = root;
        r.filter = QStringLiteral("*.txt");
        r.scanSub = true;
        r.previewHits = 100;
        r.previewLayout = {25, 50, false};
        return r;
    }

    QTemporaryDir tmp;
    QString root;
};

TEST_F(HeadlessRun, FindListsTheFilesWithHitsAndReportsThroughTheHost) {
    // The same results must come with no workers and with three.
    for (int workers : {0, 3}) {
        SetReadAheadWorkersForTest(workers);
        RecordingHost host;
        RunRequest r = Request("cat");
        r.previewAll = true;
        const RunOutcome o = RunFindReplace(host, r);
        QStringList rows = host.RowTexts();
        // Sorted, so this test does not depend on the order in which the rows were added.
        rows.sort();
        // A row is the path, the hits and the size in bytes: a.txt has 9 + 10 = 19, counting each
        // CR LF as two.
        EXPECT_EQ(rows, QStringList({root + "a.txt 2 19", root + "sub/c.txt 2 12"})) << workers;
        EXPECT_EQ(host.statuses.last(), "3 files processed, 4 occurences found in 2 file(s)");
        EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("\n").toStdString();
        EXPECT_TRUE(host.preview.contains(root + "a.txt  (2 Found)\r\none [cat]\r\ntwo [cat]s\r\n\r\n"))
            << host.preview.toStdString();
        EXPECT_EQ(o.lastPattern, QString("cat"));
        EXPECT_EQ(o.fileListCount, 3);
    }
}

TEST_F(HeadlessRun, ReplaceAsksThenRewritesAndReports) {
    RecordingHost host;
    RunRequest r = Request("cat", "dog");
    r.replaceMode = true;
    r.caseSensitive = true;
    const RunOutcome o = RunFindReplace(host, r);
    // Fatal on a wrong count, since the lines below index the list.
    ASSERT_EQ(host.messages.size(), 2) << host.messages.join("\n").toStdString();
    EXPECT_EQ(host.messages[0], "Scrivelmoor|Replace 3 occurences in 2 file(s) ?");
    EXPECT_EQ(host.messages[1], "Replace Operation Complete|3 files processed, 3 occurences changed in 2 file(s)");
    EXPECT_EQ(Read("a.txt"), "one dog\r\ntwo dogs\r\n");
    EXPECT_EQ(Read("sub/c.txt"), "Cat and dog\n");
    EXPECT_EQ(Read("skip.csv"), "cat\n");
    // After a replace the last pattern is the replacement text, not the text searched for.
    EXPECT_EQ(o.lastPattern, QString("dog"));
    EXPECT_EQ(o.readOnlySkipped, 0);

    // Answering No leaves every file as it is.
    RecordingHost no;
    no.answers = {MsgResult::No};
    // The search now finds 4 hits in 3 files: two in a.txt, one in sub/c.txt, and the "dog" that
    // sub/b.txt had from the start.
    RunRequest back = Request("dog", "cat");
    back.replaceMode = true;
    RunFindReplace(no, back);
    EXPECT_EQ(Read("a.txt"), "one dog\r\ntwo dogs\r\n");
    EXPECT_EQ(no.statuses.last(), "3 files processed, 4 occurences found in 3 file(s)");
}

TEST_F(HeadlessRun, ExtractCollectsTheMatchedTextsInListOrder) {
    SetReadAheadWorkersForTest(2);
    RecordingHost host;
    RunRequest r = Request("c[a-z]+");
    r.regexMode = true;
    r.extractMode = true;
    RunFindReplace(host, r);
    // One line break per match: "cat", "cats", "Cat" and "cat".
    EXPECT_EQ(host.extracted.count("\r\n"), 4);
    EXPECT_TRUE(host.histories.contains("extract window"));
}

TEST_F(HeadlessRun, StopEndsTheRunAtTheNextFile) {
    for (int i = 0; i < 50; ++i) Write(QString("many/f%1.txt").arg(i), "cat\n");
    SetReadAheadWorkersForTest(4);
    RecordingHost host;
    int files = 0;
    host.onFile = [&] {
        // Stop is raised in the fifth call, and exactly five rows must follow even though four
        // workers may have read further ahead.
        if (++files == 5) host.stop = true;
    };
    RunRequest r = Request("cat");
    r.startDir = root + "many/";
    RunFindReplace(host, r);
    EXPECT_EQ(host.rows.size(), 5);
    EXPECT_TRUE(host.messages.contains("Scrivelmoor|Search operation stopped."));
}

// Stop while a file's new text is being worked out: the run gives up waiting for it, never
// writes it, and reports the stopped replace with what was written before; the boxes of a run
// that found nothing do not come, since the counting pass found files and hits.
TEST_F(HeadlessRun, StopDuringAFilesReplaceAbandonsTheFile) {
    struct Case {
        QString held;  // the file whose replace Stop comes in
        QString complete;
        QByteArray a, c;  // the two files with hits afterwards
        QStringList rows;
    };
    // In the first case a.txt is already rewritten and sub/b.txt passed without a hit when
    // sub/c.txt is held, hence 2 files processed but 1 changed. In the second the very first file
    // is held, so nothing is written and no row appears.
    const Case cases[] = {
        {"sub/c.txt",
         "2 files processed, 2 occurences changed in 1 file(s)",
         "one dog\r\ntwo dogs\r\n",
         "Cat and cat\n",
         {"a.txt 2 19"}},
        {"/a.txt",
         "0 files processed, 0 occurences changed in 0 file(s)",
         "one cat\r\ntwo cats\r\n",
         "Cat and cat\n",
         {}},
    };
    for (const Case& k : cases) {
        for (int workers : {0, 2}) {
            SCOPED_TRACE(k.held.toStdString() + " workers " + std::to_string(workers));
            // An earlier round may have rewritten a.txt, which would change the counts of this
            // one.
            SetUp();  // the files as they were
            SetReadAheadWorkersForTest(workers);
            WorkerLatch latch(k.held, 1);  // its read in the counting pass goes through
            SetReadFaultForTest(latch.Hook());
            RecordingHost host;
            // Stop waits until the latch holds the file, so it can't fall in the counting pass or
            // before the question.
            host.onYield = [&] {
                if (latch.Holding()) host.stop = true;
            };
            RunRequest r = Request("cat", "dog");
            r.replaceMode = true;
            r.caseSensitive = true;
            RunFindReplace(host, r);
            // Still holding after the return shows that the run did not wait for the file. Only
            // then is the latch released, and the checks below confirm that the abandoned file
            // kept its text.
            EXPECT_TRUE(latch.Holding());
            latch.Release();
            EXPECT_EQ(host.messages,
                      QStringList({"Scrivelmoor|Replace 3 occurences in 2 file(s) ?",
                                   "Scrivelmoor|Replace operation stopped. Any replacements already made will "
                                   "not be undone.",
                                   "Replace Operation Complete|" + k.complete}));
            EXPECT_EQ(Read("a.txt"), k.a);
            EXPECT_EQ(Read("sub/c.txt"), k.c);
            QStringList rows;
            for (const QString& row : k.rows) rows << root + row;
            EXPECT_EQ(host.RowTexts(), rows);
        }
    }
}

// A pattern that hits the engine's limit in a file ends the run with the failure, and the status
// bar no longer names the file it was searching.
TEST_F(HeadlessRun, AnEngineLimitEndsTheRunWithoutLeavingTheFileInTheStatus) {
    RecordingHost host;
    // The closing "b" makes "$" fail after the run of 40 letters, so the nested repeats try a huge
    // number of ways to split it and pass the lowered limit.
    Write("sub/c.txt", QByteArray(40, 'a') + "b");
    RunRequest r = Request("(a+)+$");
    r.regexMode = true;
    RegExp::SetMatchLimit(10000);
    RunFindReplace(host, r);
    // The limit is static and would carry over to later tests, so it is restored before the
    // assertion that could leave the test early.
    RegExp::SetMatchLimit(RegExp::kDefaultMatchLimit);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].startsWith("Scrivelmoor|Error in Find/Replace process!\r\n"));
    // The file's name must have been shown at some point, or the empty last status would prove
    // nothing.
    EXPECT_TRUE(host.statuses.contains("Searching:c.txt"));
    EXPECT_EQ(host.statuses.last(), QString());
}

// A negative EndPrev or MidPrev in the combined preview shows no context, as 0 does, whether a
// worker or the run's thread lays the block out; the run ends as usual.
TEST_F(HeadlessRun, ACombinedBlockWithNegativeLimitsIsLaidOutAsWithZero) {
    for (int workers : {0, 2}) {
        SetReadAheadWorkersForTest(workers);
        RecordingHost host;
        RunRequest r = Request("cat");
        r.startDir = root + "sub/";
        r.previewAll = true;
        r.previewLayout.endPrev = -1;
        r.previewLayout.midPrev = -7;
        RunFindReplace(host, r);
        EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("\n").toStdString();
        EXPECT_EQ(host.RowTexts(), QStringList{root + "sub/c.txt 2 12"}) << workers;
        // With no context kept, the " and " between the two hits shrinks to " ... ".
        EXPECT_TRUE(host.preview.contains(root + "sub/c.txt  (2 Found)\r\n[Cat] ... [cat]\r\n\r\n"))
            << host.preview.toStdString();
    }
}

// An empty find text counts no hit, also with "Whole words only": the run says what it says
// without that box, and a replace neither asks nor writes.
TEST_F(HeadlessRun, AnEmptyFindTextWithWholeWordsFindsNothing) {
    for (bool replace : {false, true}) {
        // Indexed by the whole-words flag: 0 without it, 1 with it.
        QStringList messages[2];
        for (bool whole : {false, true}) {
            RecordingHost host;
            RunRequest r = Request("", "X");
            r.wholeWords = whole;
            r.replaceMode = replace;
            RunFindReplace(host, r);
            EXPECT_TRUE(host.rows.isEmpty()) << replace << whole;
            messages[whole] = host.messages;
        }
        // Equal lists also rule out a replace question that comes with only one of the two
        // settings.
        EXPECT_EQ(messages[1], messages[0]) << replace;
        EXPECT_TRUE(messages[1].contains("Search Complete|No matches found in files.")) << replace;
        EXPECT_EQ(Read("a.txt"), "one cat\r\ntwo cats\r\n");
        EXPECT_EQ(Read("sub/c.txt"), "Cat and cat\n");
    }
}

TEST_F(HeadlessRun, BadInputsEndTheRunWithTheirMessage) {
    struct Case {
        QString find, filter, dir;
        bool regex;
        QString message;
    };
    // An empty dir keeps the fixture's tree as the start folder, so each case has a single bad
    // input.
    const Case cases[] = {
        {"(", "*.txt", "", true, "Scrivelmoor|Regular Expression is invalid - please check syntax."},
        {"cat", "", "", false, "Scrivelmoor|Please enter a valid file type filter (eg. *.txt)"},
        {"cat", "*.txt", "/nonexistent/folder", false, "Scrivelmoor|Missing or invalid start location"},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        RunRequest r = Request(c.find);
        r.regexMode = c.regex;
        r.filter = c.filter;
        if (!c.dir.isEmpty()) r.startDir = c.dir;
        const RunOutcome o = RunFindReplace(host, r);
        // The whole list is compared, so a second message would fail the test as well.
        EXPECT_EQ(host.messages, QStringList{c.message});
        // A run refused for its input returns no pattern at all, rather than an empty one.
        EXPECT_FALSE(o.lastPattern.has_value());
        EXPECT_TRUE(host.rows.isEmpty());
    }
}

}  // namespace
