#include "engine/file_scan.h"
#include "engine/read_ahead.h"
#include "platform/rich_text_box.h"
#include "tests/base/worker_latch.h"
#include "tests/run_fixture.h"
#include "ui/main/extract_form.h"
#include "ui/main/result_list.h"
#include <QDirIterator>
#include <QLabel>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Everything a user can see of a run, and every file's bytes after it.
struct Observed {
    QStringList rows;  // every column but the time, and the preview caret kept in the row
    QStringList boxes;
    QString status;
    QString preview;
    QString extracted;
    QMap<QString, QByteArray> files;

    bool operator==(const Observed&) const = default;
};

void PrintTo(const Observed& o, std::ostream* os) {
    *os << "rows:\n"
        << o.rows.join("\n").toStdString() << "\nboxes:\n"
        << o.boxes.join("\n").toStdString() << "\nstatus: " << o.status.toStdString()
        << "\npreview: " << o.preview.size() << " chars"
        << "\nextracted: " << o.extracted.size() << " chars";
}

class ReadAheadEquivalence : public RunTest {
protected:
    void TearDown() override {
        SetReadAheadWorkersForTest(-1);
        SetReadFaultForTest({});
    }

    // The same tree every time: faults, an empty file, a large one, a read-only one, a name that
    // is not valid UTF-8, and enough small files to keep every worker busy.
    void MakeTree() {
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        for (int i = 0; i < 60; ++i)
            WriteFile(P(QString("d%1/f%2.txt").arg(i % 4).arg(i)),
                      QByteArray("line one\r\n").repeated(i % 7) + (i % 3 ? "a cat and a dog\r\n" : "nothing\r\n"));
        WriteFile(P("empty.txt"), "");
        WriteFile(P("fault1.txt"), "cat cat\n");
        WriteFile(P("d2/fault2.txt"), "cat\n");
        QByteArray large;
        for (int i = 0; i < 40000; ++i) large += i % 997 ? "filler text without hits\n" : "here a cat sits\n";
        WriteFile(P("large.txt"), large);
        WriteFile(P("ro.txt"), "read-only cat\n");
        ASSERT_EQ(::chmod(QFile::encodeName(P("ro.txt")).constData(), 0444), 0);
        const QByteArray odd = QFile::encodeName(root) + "odd\xff\xfe name.txt";
        const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "cat in an odd name\n", 19), 19);
        ::close(fd);
        WriteFile(P("latin1.txt"), "caf\xe9 cat\n");
    }

    void Capture(Observed& o, const QList<SeenBox>& boxes) {
        QTreeWidget* list = form->ListView1;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            o.rows << QStringList{row->text(0),
                                  row->text(1),
                                  row->text(2),
                                  row->text(3),
                                  row->data(0, kResultTagRole).toString()}
                          .join("|");
        }
        for (const SeenBox& b : boxes) o.boxes << b.title + "|" + b.text;
        o.status = form->StatusText();
        o.preview += form->RTB1->Text();
        o.extracted = ExtractForm::Instance()->ExtTxt->Text();
    }

    Observed RunAll(int workers) {
        SetReadAheadWorkersForTest(workers);
        SetReadFaultForTest([](const QString& path) { return path.contains("fault") ? EIO : 0; });
        MakeTree();
        Observed o;
        AppState& s = App();
        s.ShowAll = true;
        s.PreviewAll = true;
        s.LinePrev = 3;  // blocks of the large file show fewer hits than it has
        SetInputs("cat");
        Capture(o, Click(form->FindBtn));

        s.ShowAll = false;
        form->RegExpFind->setChecked(true);
        SetInputs("c[a-z]t|d.g");
        Capture(o, Click(form->ExtrBtn));

        // Queued pairs: the second works on what the first left.
        s.PreviewAll = false;
        s.BatchFinds = {"cat", "dog"};
        s.BatchReps = {"dog", "bird"};
        form->BatchLbl->show();
        // The two read faults come before the question.
        Capture(o, Click(form->RepBtn, {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Yes}));
        form->BatchLbl->hide();

        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            o.files.insert(path.mid(root.size()), ReadFileBytes(path));
        }
        return o;
    }
};

TEST_F(ReadAheadEquivalence, OneWorkerAndEightGiveTheSameRun) {
    const Observed one = RunAll(1);
    // The run saw what it had to see.
    EXPECT_EQ(one.boxes.count("Scrivelmoor|Error reading " + P("fault1.txt") + "\r" + strerror(EIO)), 3);
    EXPECT_TRUE(one.preview.contains(P("large.txt") + "  (41 Found - 3 Shown)"))
        << one.preview.left(2000).toStdString();
    EXPECT_TRUE(one.boxes.last().contains("Warning! 1 of the above file(s) were Read-Only"));
    EXPECT_EQ(one.files.value("ro.txt"), "read-only cat\n");
    EXPECT_EQ(one.files.value("d1/f1.txt"), "line one\r\na bird and a bird\r\n");
    EXPECT_EQ(one.files.value("latin1.txt"), "caf\xe9 bird\n");

    const Observed eight = RunAll(8);
    EXPECT_EQ(one, eight);
    EXPECT_EQ(one.rows, eight.rows);
    EXPECT_EQ(one.boxes, eight.boxes);
    EXPECT_EQ(one.preview, eight.preview);
    EXPECT_EQ(one.files, eight.files);
}

// Stop pressed while a worker is still busy with a file: the window goes idle without waiting
// for it.
TEST_F(ReadAheadEquivalence, StopDoesNotWaitForAWorker) {
    SetReadAheadWorkersForTest(2);
    for (int i = 0; i < 10; ++i) WriteFile(P(QString("c%1.txt").arg(i)), "cat\n");
    WriteFile(P("slow.txt"), "cat\n");
    WorkerLatch latch("slow.txt");
    SetReadFaultForTest(latch.Hook());
    SetInputs("cat");
    QTimer poll;
    PressStopWhen(poll, [&] { return latch.Holding(); });
    const QList<SeenBox> boxes = Click(form->FindBtn);
    EXPECT_TRUE(latch.Holding()) << "the run waited for the worker";
    latch.Release();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes[0].text, "Search operation stopped.");
    EXPECT_TRUE(form->FindBtn->isEnabled());
}

}  // namespace
