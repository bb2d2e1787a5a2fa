#include "platform/file_dialog.h"
#include "platform/rich_text_box.h"
#include "platform/rtf_reader.h"
#include "tests/run_fixture.h"
#include "ui/main/rich_text_save.h"
#include <QAction>

namespace {

// Answers every file dialog with `answer`, noting what was asked.
struct DialogAnswerer {
    explicit DialogAnswerer(QString a) : answer(std::move(a)) {
        SetDialogHookForTest([this](const DialogRequest& r) {
            asked.append(r);
            return answer;
        });
    }
    ~DialogAnswerer() { SetDialogHookForTest({}); }
    QString answer;
    QList<DialogRequest> asked;
};

class Exports : public RunTest {
protected:
    // Two files with hits, one of them with a comma in its name.
    void FindTwoFiles() {
        WriteFile(P("a,b.txt"), "lorem\r\n");
        WriteFile(P("Путь/c.txt"), "lorem lorem\r\n");
        SetInputs(QStringLiteral("lorem"));
        Click(form->FindBtn);
        ASSERT_EQ(form->ListView1->topLevelItemCount(), 2);
    }
    QList<SeenBox> Trigger(QAction* item) {
        BoxAnswerer boxes;
        item->trigger();
        return boxes.seen;
    }
    QString out() const { return tmp.path() + "/out"; }
};

TEST_F(Exports, MatchListIsAHeaderAndOneLinePerRowInUtf8WithCrLf) {
    FindTwoFiles();
    DialogAnswerer dialog(out() + ".csv");
    const QList<SeenBox> boxes = Trigger(form->mExportMatch);
    ASSERT_EQ(dialog.asked.size(), 1);
    EXPECT_EQ(dialog.asked[0].kind, DialogRequest::Kind::Save);
    EXPECT_EQ(dialog.asked[0].nameFilters, QStringList({"CSV files (*.csv)", "All files (*)"}));
    EXPECT_EQ(dialog.asked[0].defaultSuffix, "txt");
    EXPECT_EQ(dialog.asked[0].startFolder, QDir::homePath());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, out() + ".csv log file created.");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);

    const QByteArray bytes = ReadFileBytes(out() + ".csv");
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    const QStringList lines = QString::fromUtf8(bytes).split("\r\n");
    ASSERT_EQ(lines.size(), 4);  // three lines and the empty rest after the last CR LF
    EXPECT_EQ(lines[0], "File Name,Path,Matches,File Size,Modified");
    for (int r = 0; r < 2; ++r) {
        const QTreeWidgetItem* row = form->ListView1->topLevelItem(r);
        EXPECT_EQ(lines[r + 1],
                  QStringList({row->text(0), row->text(1), row->text(2), row->text(3), row->text(4)}).join(','));
    }
    EXPECT_TRUE(lines.filter("a,b.txt").value(0).startsWith("a,b.txt," + root + ","));
    EXPECT_EQ(lines.filter("a,b.txt").value(0).count(','), 5);  // six fields
    EXPECT_TRUE(bytes.contains(QStringLiteral("Путь/").toUtf8()));
    EXPECT_FALSE(bytes.contains('\n' + QByteArray("\n")));
}

TEST_F(Exports, MatchListWithoutRowsOrCancelledWritesNothing) {
    {
        DialogAnswerer dialog(out());
        const QList<SeenBox> boxes = Trigger(form->mExportMatch);
        EXPECT_TRUE(dialog.asked.isEmpty());
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, "No Results to Export.");
        EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
    }
    FindTwoFiles();
    DialogAnswerer cancelled{QString()};
    EXPECT_TRUE(Trigger(form->mExportMatch).isEmpty());
    EXPECT_EQ(cancelled.asked.size(), 1);
    EXPECT_FALSE(QFile::exists(out()));
}

TEST_F(Exports, MatchListThatCannotBeWrittenIsReportedAndKeepsTheOldFile) {
    FindTwoFiles();
    WriteFile(out(), "old");
    DialogAnswerer dialog(out() + "/inside-a-file.csv");
    const QList<SeenBox> boxes = Trigger(form->mExportMatch);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Error exporting log file!");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(ReadFileBytes(out()), "old");
}

TEST_F(Exports, PreviewIsRtfOnlyForANameEndingInLowerCaseRtf) {
    FindTwoFiles();
    Click(form->FindBtn);
    const QString shown = form->RTB1->Text();
    ASSERT_FALSE(shown.isEmpty());
    struct Case {
        const char* name;
        bool rtf;
    };
    const Case cases[] = {
        {"report.rtf", true}, {"reportrtf", true}, {"Report.RTF", false}, {"report.txt", false}, {"report.Rtf", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsRtfFileName(c.name), c.rtf);
        const QString path = tmp.path() + "/" + c.name;
        DialogAnswerer dialog(path);
        EXPECT_TRUE(Trigger(form->mExportDetail).isEmpty());  // nothing shown after a save
        ASSERT_EQ(dialog.asked.size(), 1);
        EXPECT_EQ(dialog.asked[0].nameFilters, QStringList({"Rich Text files (*.rtf)", "Plain Text files (*.txt)"}));
        EXPECT_EQ(dialog.asked[0].defaultSuffix, "rtf");
        const QByteArray bytes = ReadFileBytes(path);
        if (c.rtf) {
            EXPECT_TRUE(bytes.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0"));
            EXPECT_EQ(ReadRtf(bytes, {})->text, shown);
        } else {
            EXPECT_EQ(QString::fromUtf8(bytes), shown);  // every character, the non-Latin path too
        }
    }
}

TEST_F(Exports, EmptyPreviewAndFailedPreviewSave) {
    form->RTB1->Clear();
    {
        DialogAnswerer dialog(out());
        const QList<SeenBox> boxes = Trigger(form->mExportDetail);
        EXPECT_TRUE(dialog.asked.isEmpty());
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, "Nothing to Export.");
        EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
    }
    form->RTB1->SetText(QStringLiteral("kept text"));
    const QString path = tmp.path() + "/no such folder/x.rtf";
    DialogAnswerer dialog(path);
    const QList<SeenBox> boxes = Trigger(form->mExportDetail);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains(path)) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains("No such file or directory")) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(form->RTB1->Text(), "kept text");
    EXPECT_TRUE(form->isVisible());
}

}  // namespace
