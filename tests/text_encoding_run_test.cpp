/*
 * Drives the main form's find, extract, preview and replace over small files in several encodings,
 * and checks that matching works on decoded text while a rewrite keeps each file's own encoding.
 * The first fixture writes a fresh tree for each test, which sets the inputs, clicks a button and
 * reads the outcome from the rows, the preview, the status text or the message boxes. Results of a
 * replace are compared with the disk byte for byte. The later tests cover names that are not valid
 * UTF-8 and a folder that fails to open.
 */
#include "platform/file_name.h"
#include "platform/path_logger.h"
#include "platform/rich_text_box.h"
#include "tests/run_fixture.h"
#include "ui/main/extract_form.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <cerrno>
#include <map>

namespace {

// One file of each kind, each with "café" and "©" where a person sees them.
const std::map<QString, QByteArray> kTree = {
    {"utf8.txt", "un caf\xc3\xa9 \xc2\xa9 2026 \xe2\x82\xac\r\nencore caf\xc3\xa9\n"},
    {"bom.txt",
     "\xef\xbb\xbf"
     "caf\xc3\xa9 \xc2\xa9\n"},
    {"ansi.txt", "un caf\xe9 \xa9 \x93q\x94\r\n"},
    {"ascii.txt", "no accents (c)\n"},
};

class TextEncodingRun : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        for (const auto& [name, bytes] : kTree) WriteFile(P(name), bytes);
    }

    // Row texts as "name=matches", sorted.
    QStringList Rows() const {
        QStringList rows;
        for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = form->ListView1->topLevelItem(i);
            rows << item->text(0) + '=' + item->text(2);
        }
        // Sorted so that the comparison does not depend on the order in which files were listed.
        rows.sort();
        return rows;
    }

    QTreeWidgetItem* Row(const QString& name) const {
        for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i)
            if (form->ListView1->topLevelItem(i)->text(0) == name) return form->ListView1->topLevelItem(i);
        // Null when the file has no row, as for a file without matches.
        return nullptr;
    }

    // Every file's bytes now, against the tree as written with the given changes.
    void ExpectTree(const std::map<QString, QByteArray>& changed) {
        for (const auto& [name, bytes] : kTree) {
            // A file not named in `changed` must still hold its original bytes, so an empty map
            // demands that nothing was rewritten.
            const auto it = changed.find(name);
            EXPECT_EQ(ReadFileBytes(P(name)), it == changed.end() ? bytes : it->second) << name.toStdString();
        }
        // The count, hidden files included, catches anything extra left beside the four, such as a
        // temporary copy.
        EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(kTree.size()));
    }
};

}  // namespace

TEST_F(TextEncodingRun, FindCountsWhatAPersonSeesInEveryEncoding) {
    struct Case {
        QString find;
        QString status;
        QStringList rows;
    };
    // Counts follow from kTree: "café" stands twice in utf8.txt and once each in bom.txt and
    // ansi.txt, so 4 in 3 files. The "é" of UTF-8 is the bytes C3 A9, which a single-byte reading
    // would show as "Ã©"; the last case finds no "Ã" only if that never happens.
    const Case cases[] = {
        {QStringLiteral("caf\u00e9"),
         "4 files processed, 4 occurences found in 3 file(s)",
         {"ansi.txt=1", "bom.txt=1", "utf8.txt=2"}},
        {QStringLiteral("\u00a9"),
         "4 files processed, 3 occurences found in 3 file(s)",
         {"ansi.txt=1", "bom.txt=1", "utf8.txt=1"}},
        {QStringLiteral("\u201cq\u201d"), "4 files processed, 1 occurences found in 1 file(s)", {"ansi.txt=1"}},
        {QStringLiteral("\u00c3"), "4 files processed, 0 occurences found in 0 file(s)", {}},  // no mis-decoded text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.find.toStdString());
        SetInputs(c.find);
        Click(form->FindBtn);
        EXPECT_EQ(form->StatusText(), c.status);
        EXPECT_EQ(Rows(), c.rows);
    }
    ExpectTree({});
}

TEST_F(TextEncodingRun, ExtractGivesTheDecodedMatches) {
    form->RegExpFind->setChecked(true);
    // The dot must take "é" as one character, although UTF-8 stores it in two bytes. The second
    // "café" of utf8.txt ends its line, so no space and visible character follow it: three
    // matches, not four.
    SetInputs(QStringLiteral("caf. \\S"));
    Click(form->ExtrBtn);
    // Existing() is used rather than Instance(), so that the test itself does not create the
    // window it expects the click to have opened.
    ExtractForm* extract = ExtractForm::Existing();
    ASSERT_NE(extract, nullptr);
    QStringList lines = extract->ExtTxt->Text().split("\r\n", Qt::SkipEmptyParts);
    lines.sort();
    EXPECT_EQ(lines, QStringList(3, QStringLiteral("caf\u00e9 \u00a9")));
}

TEST_F(TextEncodingRun, ThePreviewShowsTheDecodedTextWithItsLineNumbers) {
    App().ShowLineNos = true;
    SetInputs(QStringLiteral("caf\u00e9"));
    Click(form->FindBtn);
    for (const char* name : {"utf8.txt", "ansi.txt"}) {
        QTreeWidgetItem* row = Row(name);
        ASSERT_NE(row, nullptr);
        form->ListView1->setCurrentItem(row);
        // The range of hits to show is set by hand before each ShowPreview().
        form->PageFirstHit = 1;
        form->PageLastHit = App().LinePrev;
        form->ShowPreview();
        const QString shown = form->RTB1->Text();
        EXPECT_TRUE(shown.contains(QStringLiteral("un caf\u00e9 \u00a9"))) << name;
        EXPECT_FALSE(shown.contains(QStringLiteral("\u00c3"))) << name;
    }
    // The box still shows ansi.txt, the last file of the loop; its bytes 93 and 94 are curly
    // quotes in Windows-1252.
    EXPECT_TRUE(form->RTB1->Text().contains(QStringLiteral("\u201cq\u201d")));
    form->ListView1->setCurrentItem(Row("utf8.txt"));
    form->PageFirstHit = 1;
    form->PageLastHit = App().LinePrev;
    form->ShowPreview();
    EXPECT_TRUE(form->RTB1->Text().contains("000002 | ")) << form->RTB1->Text().toStdString();  // line 2
}

TEST_F(TextEncodingRun, ReplaceWritesEachFileInItsOwnEncoding) {
    SetInputs(QStringLiteral("caf\u00e9"), QStringLiteral("th\u00e9"));
    // The answers are used in order: Yes to the question, Ok to the report, which is therefore
    // boxes[1].
    const QList<SeenBox> boxes = Click(form->RepBtn, {QMessageBox::Yes, QMessageBox::Ok});
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].text, "4 files processed, 4 occurences changed in 3 file(s)");
    // The same "é" goes out as C3 A9 in the UTF-8 files and as E9 in ansi.txt. The byte order mark
    // and the mix of CR LF and LF must survive.
    ExpectTree({{"utf8.txt", "un th\xc3\xa9 \xc2\xa9 2026 \xe2\x82\xac\r\nencore th\xc3\xa9\n"},
                {"bom.txt",
                 "\xef\xbb\xbf"
                 "th\xc3\xa9 \xc2\xa9\n"},
                {"ansi.txt", "un th\xe9 \xa9 \x93q\x94\r\n"}});
}

TEST_F(TextEncodingRun, AReplacementAFileCannotHoldLeavesOnlyThatFileUnchanged) {
    // The arrow is E2 86 92 in UTF-8 but has no byte in Windows-1252, so only ansi.txt cannot take
    // it.
    SetInputs(QStringLiteral("caf\u00e9"), QStringLiteral("\u2192"));
    const QList<SeenBox> boxes = Click(form->RepBtn, {QMessageBox::Yes, QMessageBox::Ok});
    ASSERT_EQ(boxes.size(), 2);  // no refusal before the run
    EXPECT_EQ(boxes[0].text, "Replace 4 occurences in 3 file(s) ?");
    EXPECT_EQ(boxes[1].title, "Replace Operation Complete");
    // The totals still include ansi.txt; the warning after them tells that one of these files kept
    // its text.
    EXPECT_TRUE(boxes[1].text.startsWith("4 files processed, 4 occurences changed in 3 file(s)"));
    EXPECT_TRUE(boxes[1].text.contains(
        "Warning! 1 of the above file(s) were left unchanged: could not hold the replacement text in its encoding"));
    EXPECT_TRUE(boxes[1].text.contains(P("ansi.txt")));
    EXPECT_FALSE(boxes[1].text.contains(P("utf8.txt")));
    ExpectTree({{"utf8.txt", "un \xe2\x86\x92 \xc2\xa9 2026 \xe2\x82\xac\r\nencore \xe2\x86\x92\n"},
                {"bom.txt", "\xef\xbb\xbf\xe2\x86\x92 \xc2\xa9\n"}});
}

class NameRun : public RunTest {};

TEST_F(NameRun, ANameThatIsNotUtf8IsListedWithAMarkSearchedPreviewedAndRewritten) {
    // Built from raw bytes: E9 followed by a slash is not valid UTF-8, so the name cannot come
    // from an ordinary QString conversion.
    const QByteArray folder = QFile::encodeName(root) + "caf\xe9/";
    ASSERT_EQ(mkdir(folder.constData(), 0755), 0);
    const QByteArray bad = folder + "bad\xff.txt";
    RemoveRawPaths removeRaw{{bad, folder}};
    {
        FILE* raw = fopen(bad.constData(), "wb");
        ASSERT_NE(raw, nullptr);
        fputs("a needle here\n", raw);
        fclose(raw);
    }
    // A file whose name a lossy conversion would give: it must not be touched.
    WriteFile(root + QStringLiteral("caf\ufffd/bad\ufffd.txt"), "a needle too\n");
    SetInputs("needle");
    Click(form->FindBtn);
    EXPECT_EQ(form->StatusText(), "2 files processed, 2 occurences found in 2 file(s)");
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i)
        if (HasEscapedBytes(form->ListView1->topLevelItem(i)->text(0))) row = form->ListView1->topLevelItem(i);
    ASSERT_NE(row, nullptr);
    // Folder and name from the row must encode back to the exact bytes on disk, or a later open
    // would miss the file.
    EXPECT_EQ(EncodeFileName(row->text(1) + row->text(0)), bad);

    // The escaped byte draws as the replacement mark.
    const auto draw = [&](const QString& text) {
        QImage image(200, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(form->ListView1->font());
        p.drawText(5, 20, text);
        return image;
    };
    // Pictures are compared because the two strings differ while they should look alike. The
    // second check makes sure the escaped byte is not simply drawn as nothing.
    EXPECT_EQ(draw(row->text(0)), draw(QStringLiteral("bad\ufffd.txt")));
    EXPECT_NE(draw(row->text(0)), draw(QStringLiteral("bad.txt")));

    form->ListView1->setCurrentItem(row);
    form->PageFirstHit = 1;
    form->PageLastHit = App().LinePrev;
    form->ShowPreview();
    EXPECT_TRUE(form->RTB1->Text().contains("a needle here"));

    SetInputs("needle", "pin");
    Click(form->RepBtn, {QMessageBox::Yes, QMessageBox::Ok});
    FILE* raw = fopen(bad.constData(), "rb");
    ASSERT_NE(raw, nullptr);
    char buffer[64] = {};
    // At most 63 bytes are read into the zeroed buffer, so the text stays terminated for the
    // string comparison.
    fread(buffer, 1, sizeof buffer - 1, raw);
    fclose(raw);
    EXPECT_STREQ(buffer, "a pin here\n");
    // This file matches in its own right and gets its own replacement; "a pin here" in it would
    // mean the two names had been mixed up.
    EXPECT_EQ(ReadFileBytes(root + QStringLiteral("caf\ufffd/bad\ufffd.txt")), "a pin too\n");
}

TEST_F(NameRun, AFolderThatCannotBeOpenedIsNamedInTheSearchReport) {
    WriteFile(P("a.txt"), "needle\n");
    WriteFile(P("locked/b.txt"), "needle\n");
    // The error is injected rather than made with permissions, which would not stop a test run as
    // root. Folder paths are compared with their trailing slash.
    SetFolderOpenFaultForTest([&](const QString& folder) { return folder == P("locked/") ? EACCES : 0; });
    SetInputs("needle");
    const QList<SeenBox> boxes = Click(form->FindBtn);
    // Cleared before the first assertion, since a failed ASSERT returns at once and would leave
    // the fault, with its captured references, to later tests.
    SetFolderOpenFaultForTest({});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Search Complete");
    EXPECT_EQ(boxes[0].text,
              "1 files processed, 1 occurences found in 1 file(s)\r\nWarning! 1 folder(s) or file(s) could not be "
              "searched:\r\n" +
                  P("locked/"));
}
