#include "engine/file_scan.h"
#include "engine/read_ahead.h"
#include "tests/base/recording_host.h"
#include "tests/base/worker_latch.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a run told its host, and every file's bytes after it.
struct Observed {
    QStringList rows;
    QStringList statuses;
    QStringList messages;
    QString preview;
    QString extracted;
    QMap<QByteArray, QByteArray> files;  // by the raw name under the tree
    bool operator==(const Observed&) const = default;
};

class ReadAheadThreads : public ::testing::Test {
protected:
    void TearDown() override {
        SetReadAheadWorkersForTest(-1);
        SetReadFaultForTest({});
        // The tree holds a read-only file and a name Qt cannot spell back; remove it by its bytes.
        std::system(("rm -rf '" + QFile::encodeName(tmp.path()) + "/tree'").constData());
    }

    QByteArray Raw(const QByteArray& rel) const { return QFile::encodeName(root) + rel; }
    QByteArray ReadRaw(const QByteArray& rel) const {
        QByteArray bytes(4096, 0);
        const int fd = ::open(Raw(rel).constData(), O_RDONLY);
        if (fd < 0) return "<missing>";
        const ssize_t n = ::read(fd, bytes.data(), size_t(bytes.size()));
        ::close(fd);
        return bytes.left(qMax<qsizetype>(n, 0));
    }
    void Write(const QByteArray& rel, const QByteArray& bytes) {
        const QByteArray path = Raw(rel);
        const qsizetype slash = path.lastIndexOf('/');
        QDir().mkpath(QFile::decodeName(path.left(slash)));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << path.constData();
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    }

    // Read faults, an empty file, a large one, a read-only one, a name that is not valid UTF-8,
    // a Windows-1252 file, and enough small files to keep every worker busy.
    void MakeTree() {
        std::system(("rm -rf '" + QFile::encodeName(root) + "'").constData());
        for (int i = 0; i < 80; ++i)
            Write(QStringLiteral("d%1/f%2.txt").arg(i % 5).arg(i).toUtf8(),
                  QByteArray("line one\r\n").repeated(i % 7) + (i % 3 ? "a cat and a dog\r\n" : "nothing\r\n"));
        Write("empty.txt", "");
        Write("fault1.txt", "cat cat\n");
        Write("d2/fault2.txt", "cat\n");
        QByteArray large;
        for (int i = 0; i < 40000; ++i) large += i % 997 ? "filler text without hits\n" : "here a cat sits\n";
        Write("large.txt", large);
        Write("ro.txt", "read-only cat\n");
        ASSERT_EQ(::chmod(Raw("ro.txt").constData(), 0444), 0);
        Write("odd\xff\xfe name.txt", "cat in an odd name\n");
        Write("latin1.txt", "caf\xe9 cat\n");
    }

    void Run(RunRequest r, Observed& o) {
        RecordingHost host;
        RunFindReplace(host, r);
        o.rows << host.RowTexts();
        o.statuses << host.statuses;
        o.messages << host.messages;
        o.preview += host.preview;
        o.extracted += host.extracted;
    }

    Observed RunAll(int workers) {
        SetReadAheadWorkersForTest(workers);
        SetReadFaultForTest([](const QString& path) { return path.contains("fault") ? EIO : 0; });
        MakeTree();
        Observed o;
        RunRequest r;
        r.startDir = root;
        r.filter = QStringLiteral("*.txt");
        r.scanSub = true;
        r.previewHits = 3;  // blocks of the large file show fewer hits than it has
        r.previewLayout = {25, 50, false};

        r.findText = QStringLiteral("cat");
        r.previewAll = true;
        r.showAll = true;
        Run(r, o);

        r.showAll = false;
        r.regexMode = true;
        r.extractMode = true;
        r.findText = QStringLiteral("c[a-z]t|d.g");
        Run(r, o);

        // Queued pairs: the second works on what the first left.
        r.extractMode = false;
        r.previewAll = false;
        r.replaceMode = true;
        r.queueMode = true;
        r.batchFinds = {QStringLiteral("cat"), QStringLiteral("dog")};
        r.batchReps = {QStringLiteral("dog"), QStringLiteral("bird")};
        Run(r, o);

        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            o.files.insert(QFile::encodeName(path.mid(root.size())), f.open(QIODevice::ReadOnly) ? f.readAll() : "?");
        }
        return o;
    }

    QTemporaryDir tmp;
    QString root = tmp.path() + QStringLiteral("/tree/");
};

TEST_F(ReadAheadThreads, OneWorkerAndEightGiveTheSameRun) {
    const Observed one = RunAll(1);
    // The run saw what it had to see.
    const QString fault = "Scrivelmoor|Error reading " + root + "fault1.txt\r" + QString::fromLocal8Bit(strerror(EIO));
    EXPECT_EQ(one.messages.count(fault), 3);
    EXPECT_TRUE(one.preview.contains(root + "large.txt  (41 Found - 3 Shown)\r\nhere a [cat] sits\r\n"));
    EXPECT_TRUE(one.messages.last().contains("Warning! 1 of the above file(s) were Read-Only"));
    EXPECT_EQ(one.files.value("ro.txt"), "read-only cat\n");
    EXPECT_EQ(one.files.value("d1/f1.txt"), "line one\r\na bird and a bird\r\n");
    EXPECT_EQ(one.files.value("latin1.txt"), "caf\xe9 bird\n");
    EXPECT_EQ(ReadRaw("odd\xff\xfe name.txt"), "bird in an odd name\n");
    EXPECT_EQ(one.extracted.count("\r\n"), 2 * 53 + 41 + 3);

    const Observed eight = RunAll(8);
    EXPECT_EQ(one.rows, eight.rows);
    EXPECT_EQ(one.statuses, eight.statuses);
    EXPECT_EQ(one.messages, eight.messages);
    EXPECT_EQ(one.preview, eight.preview);
    EXPECT_EQ(one.extracted, eight.extracted);
    EXPECT_EQ(one.files, eight.files);
    EXPECT_TRUE(one == eight);
}

// Stop while a worker is still busy with a file: the run ends without waiting for it.
TEST_F(ReadAheadThreads, StopDoesNotWaitForAWorker) {
    SetReadAheadWorkersForTest(2);
    for (int i = 0; i < 10; ++i) Write(QStringLiteral("c%1.txt").arg(i).toUtf8(), "cat\n");
    Write("slow.txt", "cat\n");
    // The worker that reads slow.txt is held there until the run has returned.
    WorkerLatch latch("slow.txt");
    SetReadFaultForTest(latch.Hook());
    RecordingHost host;
    host.onYield = [&] {
        if (latch.Holding()) host.stop = true;
    };
    RunRequest r;
    r.startDir = root;
    r.filter = QStringLiteral("*.txt");
    r.findText = QStringLiteral("cat");
    RunFindReplace(host, r);
    EXPECT_TRUE(latch.Holding()) << "the run waited for the worker";
    latch.Release();
    EXPECT_TRUE(host.messages.contains("Scrivelmoor|Search operation stopped."));
    EXPECT_LT(host.rows.size(), 11);
}

}  // namespace
