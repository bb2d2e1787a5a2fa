/*
 * Checks that a document or web address is launched only when the desktop has a program for it,
 * that the form's help commands open the right targets, and that the welcome text loads from
 * intro.rtf. A ShellOpenRecorder collects what would have been launched, and a lookup function set
 * by the fixture answers whether a program exists and notes the keys asked. The lookup and App()
 * are shared by the whole process, so they are put back for what runs next.
 */
#include "app/main_mod.h"
#include "app/app_state.h"
#include "app/program_folder.h"
#include "platform/click_label.h"
#include "platform/desktop_association.h"
#include "platform/rich_text_box.h"
#include "platform/shell.h"
#include "tests/rep_form_fixture.h"
#include "tests/test_support.h"
#include "ui/main/web_pages.h"
#include <QAction>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Launches nothing; records what would have been opened and what the desktop was asked.
class OpenDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reads associated at the time of the call, so a test can change the answer halfway
        // through.
        SetAssociationLookupForTest([this](const QString& key) {
            asked << key;
            return associated;
        });
    }
    // The lookup set above captures this and must not outlive the fixture; the one put in its
    // place says yes to each key.
    void TearDown() override {
        SetAssociationLookupForTest([](const QString&) { return true; });
    }
    // A new BoxAnswerer per call, so the result holds the boxes of this one call.
    QList<SeenBox> Open(const QString& target) {
        BoxAnswerer boxes;
        OpenDocument(target);
        return boxes.seen;
    }
    ShellOpenRecorder shell;
    // Refers into shell, so shell has to be declared first.
    QStringList& opened = shell.opened;
    QStringList asked;
    bool associated = true;
};

TEST_F(OpenDocumentTest, OpensOnlyWhatTheDesktopHasAProgramFor) {
    QTemporaryDir dir;
    const QString page = dir.path() + "/readme.html";
    WriteFile(page, "<html></html>");
    EXPECT_TRUE(Open(page).isEmpty());
    EXPECT_TRUE(Open(QString::fromLatin1(kMakerWebPage)).isEmpty());
    EXPECT_EQ(opened, QStringList({page, kMakerWebPage}));
    EXPECT_EQ(asked, QStringList({"text/html", "x-scheme-handler/https"}));

    // The page still exists, so a refusal now comes from the lookup's answer alone, and nothing
    // may reach the shell.
    associated = false;
    opened.clear();
    for (const QString& target : {page, QString::fromLatin1(kProductWebPage)}) {
        const QList<SeenBox> boxes = Open(target);
        ASSERT_EQ(boxes.size(), 1) << target.toStdString();
        EXPECT_EQ(boxes[0].text, "Unable to find/view page.");
        EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
        EXPECT_EQ(boxes[0].title, "Scrivelmoor");
    }
    EXPECT_TRUE(opened.isEmpty());

    associated = true;
    asked.clear();
    const QList<SeenBox> missing = Open(dir.path() + "/no-such.html");
    EXPECT_EQ(missing.size(), 1);
    EXPECT_TRUE(asked.isEmpty());  // a missing file is refused before the desktop is asked
}

TEST_F(OpenDocumentTest, TheDesktopsOwnLookUp) {
    const QString xdgMime = QStandardPaths::findExecutable("xdg-mime");
    if (xdgMime.isEmpty()) GTEST_SKIP() << "xdg-mime is not installed";
    // A program for a scheme of our own, in the test's own data folder.
    const QString data = QDir::homePath() + "/.local/share";
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());
    WriteFile(
        data + "/applications/scrivelmoor-test.desktop",
        "[Desktop Entry]\nType=Application\nName=Test\nExec=true %u\nMimeType=x-scheme-handler/scrivelmoortest;\n");
    WriteFile(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/mimeapps.list",
              "[Default Applications]\nx-scheme-handler/scrivelmoortest=scrivelmoor-test.desktop\n");
    // An empty function removes the fixture's lookup, so the desktop files written above decide
    // the answer.
    SetAssociationLookupForTest({});
    EXPECT_TRUE(HasAssociatedProgram(QUrl("scrivelmoortest://page")));
    EXPECT_FALSE(HasAssociatedProgram(QUrl("scrivelmoornone://page")));
    EXPECT_TRUE(Open("scrivelmoornone://page").size() == 1);
    EXPECT_TRUE(Open("scrivelmoortest://page").isEmpty());
    EXPECT_EQ(opened, QStringList{"scrivelmoortest://page"});

    // A machine without the desktop's tools has no program for anything: the same message.
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    // With PATH naming an empty folder, xdg-mime cannot be found. The old value goes back below
    // because the environment belongs to the whole process.
    qputenv("PATH", empty.path().toLocal8Bit());
    EXPECT_FALSE(HasAssociatedProgram(QUrl("scrivelmoortest://page")));
    EXPECT_EQ(Open("scrivelmoortest://page").size(), 1);
    qputenv("PATH", path);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(OpenDocumentTest, KeysForFilesFoldersAndAddresses) {
    QTemporaryDir dir;
    WriteFile(dir.path() + "/a.txt", "text");
    EXPECT_EQ(AssociationKey(QUrl::fromLocalFile(dir.path() + "/a.txt")), "text/plain");
    EXPECT_EQ(AssociationKey(QUrl::fromLocalFile(dir.path())), "inode/directory");
    // QUrl lower-cases the scheme, so the key comes out in lower case too.
    EXPECT_EQ(AssociationKey(QUrl("HTTPS://example.org/")), "x-scheme-handler/https");
    EXPECT_EQ(AssociationKey(QUrl("mailto:someone@example.org")), "x-scheme-handler/mailto");
}

class HelpCommands : public RepFormTest {
protected:
    ShellOpenRecorder shell;
};

// Picture2 leads to the same page as mweb, so that address appears twice. Once readme.html is
// gone, the same command gives the message instead.
TEST_F(HelpCommands, OpenTheHelpPageAndTheTwoWebPages) {
    WriteFile(ProgramFolder() + "/readme.html", "<html></html>");
    form->mInstructions->trigger();
    form->mweb->trigger();
    form->mweb2->trigger();
    QTest::mouseClick(form->Picture2, Qt::LeftButton);
    EXPECT_EQ(shell.opened,
              QStringList({ProgramFolder() + "/readme.html", kMakerWebPage, kProductWebPage, kMakerWebPage}));
    QFile::remove(ProgramFolder() + "/readme.html");
    BoxAnswerer boxes;
    form->mInstructions->trigger();
    EXPECT_EQ(boxes.Texts(), QStringList{"Unable to find/view page."});
}

// The welcome text, loaded with the window.
TEST(IntroText, LoadedFromTheProgramFolderWhenItIsRichText) {
    // Neither a FIFO nor a device in the file's place, nor a file above the bound, hangs or
    // aborts the start: none is read.
    enum class Special { None, Fifo, DevZero, OverTheBound };
    struct Case {
        const char* name;
        QByteArray file;  // empty: no file
        QString shown;
        Special special = Special::None;
    };
    const Case cases[] = {
        {"present", "{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}\\cf1\\b Welcome\\b0\\par first}", "Welcome\r\nfirst"},
        {"absent", {}, ""},
        {"not rich text", "Welcome, but plain", ""},
        {"corrupt", "{\\rtf1 " + QByteArray(5000, '{'), ""},
        {"a FIFO", {}, "", Special::Fifo},
        {"a link to /dev/zero", {}, "", Special::DevZero},
        {"above 16 MiB", "{\\rtf1 Welcome}", "", Special::OverTheBound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = ProgramFolder() + "/intro.rtf";
        const QByteArray name = QFile::encodeName(path);
        // Clears away the case before: mkfifo and symlink fail on an existing path. For a link
        // this removes the link, not /dev/zero.
        QFile::remove(path);
        if (!c.file.isEmpty()) WriteFile(path, c.file);
        if (c.special == Special::Fifo) {
            ASSERT_EQ(::mkfifo(name.constData(), 0644), 0);
        }
        if (c.special == Special::DevZero) {
            ASSERT_EQ(::symlink("/dev/zero", name.constData()), 0);
        }
        if (c.special == Special::OverTheBound) {
            // Grows the rich text just written with zero bytes to 16,777,217 bytes, one above 16
            // MiB.
            ASSERT_EQ(::truncate(name.constData(), 16 * 1024 * 1024 + 1), 0);
        }
        SetEndProgramHook([] {});
        BoxAnswerer boxes;
        // The form reads intro.rtf as it is made, so the file has to be in place by now.
        RepForm* form = RepForm::Instance();
        form->SplashTimer->stop();
        EXPECT_EQ(form->RTB1->Text(), c.shown);
        if (!c.shown.isEmpty()) {
            // Entry 0 of the colour table is the empty one before the first semicolon; \cf1 picks
            // the next, red 0, green 0, blue 255.
            EXPECT_EQ(form->RTB1->FormatAt(0).color, QColor(0, 0, 255));
            EXPECT_TRUE(form->RTB1->FormatAt(0).bold);
        }
        EXPECT_TRUE(boxes.seen.isEmpty());
        CloseAllForms(false);
        // Deferred deletion waits for an event loop, which does not run here. Sending the events
        // deletes the form now, so that the next case gets a new one that reads its own file.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(RepForm::Existing(), nullptr);
        // The flag outlives the form, so it is cleared for the next one.
        App().ShuttingDown = false;
    }
    QFile::remove(ProgramFolder() + "/intro.rtf");
}

}  // namespace
