/*
 * Tests the open, save and folder dialogs on the real Qt widgets, and then through a hook that
 * takes their place. A dialog call blocks in its own modal loop, so a test first creates a
 * DialogDriver with a list of steps and only then makes the call. The driver's timer fires inside
 * that loop, runs the steps on the dialog one by one and cancels it when they run out, after which
 * the test compares the returned path. Message boxes opened in front of the dialog are left to
 * BoxAnswerer. The files and folders used lie under the home folder, which is also where a start
 * of "C:\" leads.
 */
#include "platform/file_dialog.h"
#include "platform/folder_dialog.h"
#include "platform/vb_error.h"
#include "tests/test_support.h"
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <gtest/gtest.h>
#include <functional>

namespace {

using Step = std::function<void(QFileDialog*)>;

// QFileDialog's own accept() is protected; QDialog's is the same virtual function.
void Accept(QFileDialog* d) {
    static_cast<QDialog*>(d)->accept();
}

// Runs one step on the file dialog each time it is the active modal window (a message box in
// front of it waits for BoxAnswerer); with no step left, cancels it.
class DialogDriver : public QObject {
public:
    // Polling starts at once, but Poll can run only when an event loop does, which is normally the
    // loop of the dialog opened next. The timer is a member, so it stops with the driver.
    explicit DialogDriver(QList<Step> steps) : steps_(std::move(steps)) {
        connect(&timer_, &QTimer::timeout, this, &DialogDriver::Poll);
        timer_.start(10);
    }
    // Counts the steps taken from the list. The closing cancel is not counted, so a dialog that
    // refuses its only step still ends with 1.
    int stepsRun = 0;

private:
    void Poll() {
        // The cast gives null when no dialog is open and also when a message box is in front, so
        // in both cases the steps wait for a later tick.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        // Without this cancel a dialog that refused the last step would stay open and the test
        // would hang.
        if (steps_.isEmpty()) {
            dialog->reject();
            return;
        }
        ++stepsRun;
        // The step is taken off the list as it is run, so the next tick goes on with the one after
        // it.
        steps_.takeFirst()(dialog);
    }
    // Steps still to run, the next one first.
    QList<Step> steps_;
    QTimer timer_;
};

// Types the path into the file name box, as a user would, and accepts.
Step Choose(const QString& path) {
    // The path is captured by value, since the step runs after Choose has returned.
    return [path](QFileDialog* d) {
        // This is the object name Qt gives the line edit in its own dialog, so the step works only
        // with a non-native one.
        auto* name = d->findChild<QLineEdit*>("fileNameEdit");
        // A failure leaves only this lambda. The dialog stays open, and a later poll runs the next
        // step or cancels it.
        ASSERT_NE(name, nullptr);
        name->setText(path);
        Accept(d);
    };
}

Step Cancel() {
    return [](QFileDialog* d) { d->reject(); };
}

// Descriptions and patterns alternate, with a pipe between them; here that makes two pairs.
const QString kRtfFilter = "Rich Text files (*.rtf)|*.rtf|Plain Text files (*.txt)|*.txt";

QString Home() {
    return QDir::homePath();
}

}  // namespace

TEST(FileDialog, ConvertsFiltersToQtNameFilters) {
    struct Case {
        QString filter;
        QStringList expected;
    };
    // Brackets already in the description are not doubled when they hold the same patterns, but
    // "Text (*.txt)" with two patterns gets a second pair. The pattern *.* becomes *, because Qt
    // would otherwise demand a dot in the name. A description without a pattern gives no filter,
    // and NUL works as a separator like the pipe.
    const Case cases[] = {
        {kRtfFilter, {"Rich Text files (*.rtf)", "Plain Text files (*.txt)"}},
        {QString(kRtfFilter).replace('|', QChar(0)) + QString(2, QChar(0)),
         {"Rich Text files (*.rtf)", "Plain Text files (*.txt)"}},
        {"Web files|*.htm;*.html; *.css", {"Web files (*.htm *.html *.css)"}},
        {"Applications (*)|*", {"Applications (*)"}},
        {"Text (*.txt)|*.txt;*.text", {"Text (*.txt) (*.txt *.text)"}},
        {"All Files (*.*)|*.*", {"All Files (*)"}},
        {"Every file|*.*", {"Every file (*)"}},
        {"Mixed (*.txt *.*)|*.txt;*.*", {"Mixed (*.txt *)"}},
        {"Lonely description", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertFilter(c.filter), c.expected) << c.filter.toStdString();
}

TEST(FileDialog, SaveDialogStartsAtHomeWithFiltersSuffixAndOverwritePrompt) {
    // The first step only inspects the dialog and leaves it open; the second, on a later tick,
    // names the file and accepts.
    DialogDriver driver(
        {[](QFileDialog* d) {
             EXPECT_EQ(d->objectName(), "SaveFileDialog");
             EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
             EXPECT_EQ(d->nameFilters(), QStringList({"Rich Text files (*.rtf)", "Plain Text files (*.txt)"}));
             EXPECT_EQ(d->selectedNameFilter(), "Rich Text files (*.rtf)");
             EXPECT_EQ(d->defaultSuffix(), "rtf");
             EXPECT_EQ(d->directory().absolutePath(), Home());
             EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
             EXPECT_FALSE(d->testOption(QFileDialog::DontConfirmOverwrite));
         },
         Choose(Home() + "/report")});
    // 2050 is 2048 + 2, the flags for a path that must exist and for the overwrite prompt. The
    // typed name "report" has no extension, so the default suffix completes it to "report.rtf".
    EXPECT_EQ(SaveFileDialog(kRtfFilter, "rtf", "C:\\", 2050, nullptr), Home() + "/report.rtf");
    EXPECT_EQ(driver.stepsRun, 2);
}

TEST(FileDialog, CancelGivesTheEmptyText) {
    WriteFile(Home() + "/a.txt", "x");
    const std::function<QString()> dialogs[] = {
        [] { return SaveFileDialog(kRtfFilter, "rtf", "C:\\", 2050, nullptr); },
        [] { return OpenFileDialog("Text|*.txt", "", Home(), 0, nullptr); },
        [] { return BrowseForFolder("Select Folder:", Home(), false); },
    };
    for (const auto& show : dialogs) {
        // The driver must exist before show() is called, because that call returns only when the
        // dialog has closed.
        DialogDriver driver({Cancel()});
        EXPECT_EQ(show(), QString());
        EXPECT_EQ(driver.stepsRun, 1);
    }
}

TEST(FileDialog, PipeAndNulSeparatedFiltersGiveTheSameDialog) {
    WriteFile(Home() + "/notes.txt", "x");
    // The second filter is the first with NUL for each pipe and one more NUL at the end.
    const QString filters[] = {kRtfFilter, QString(kRtfFilter).replace('|', QChar(0)) + QChar(0)};
    QList<QStringList> seen;
    for (const QString& filter : filters) {
        DialogDriver driver({[&seen](QFileDialog* d) {
                                 EXPECT_EQ(d->objectName(), "OpenFileDialog");
                                 EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
                                 seen << d->nameFilters();
                             },
                             Choose(Home() + "/notes.txt")});
        EXPECT_EQ(OpenFileDialog(filter, "", Home(), 0, nullptr), Home() + "/notes.txt");
    }
    // Both entries must be there before they are indexed.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], ConvertFilter(kRtfFilter));
}

// "All Files (*.*)" lists every file, also one whose name has no dot.
TEST(FileDialog, AllFilesListsNamesWithoutADot) {
    WriteFile(Home() + "/listing/README", "x");
    WriteFile(Home() + "/listing/a.txt", "x");
    // The names the dialog's list shows for its current folder, once it has read the folder.
    const auto listed = [](QFileDialog* d) {
        auto* view = d->findChild<QListView*>("listView");
        QStringList names;
        // With no view the empty list makes the caller's comparison fail, instead of a null
        // pointer being used.
        if (!view) return names;
        // Qt's file system model reads a folder in the background, so the rows may arrive after
        // the dialog is shown.
        WaitUntil([&] { return view->model()->rowCount(view->rootIndex()) > 0; }, 2000);
        for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
            names << view->model()->index(r, 0, view->rootIndex()).data().toString();
        // Sorting removes any dependence on the view's order. Capitals sort before small letters,
        // so README comes before a.txt.
        names.sort();
        return names;
    };
    DialogDriver driver({[&](QFileDialog* d) {
                             EXPECT_EQ(listed(d), QStringList{"a.txt"});
                             // The filter goes by its converted name, with (*) and not (*.*).
                             d->selectNameFilter("All Files (*)");
                             EXPECT_EQ(d->selectedNameFilter(), "All Files (*)");
                             // The wait inside listed() is satisfied by the one row already there,
                             // so the second row needs this outer wait.
                             EXPECT_TRUE(WaitUntil([&] { return listed(d).size() == 2; }, 2000));
                             EXPECT_EQ(listed(d), QStringList({"README", "a.txt"}));
                         },
                         Choose(Home() + "/listing/README")});
    EXPECT_EQ(OpenFileDialog("Text Files (*.txt)|*.txt|All Files (*.*)|*.*", "", Home() + "/listing", 0, nullptr),
              Home() + "/listing/README");
}

// A start that names a file opens its folder with the file already selected, so accepting without
// typing returns it. The backslashes in the start are turned into slashes on the way.
TEST(FileDialog, OpenDialogStartsInTheFolderOfAFileGivenAsStart) {
    WriteFile(Home() + "/tools/editor", "x");
    DialogDriver driver({[](QFileDialog* d) {
        EXPECT_EQ(d->directory().absolutePath(), Home() + "/tools");
        EXPECT_EQ(d->selectedFiles(), QStringList({Home() + "/tools/editor"}));
        Accept(d);
    }});
    EXPECT_EQ(OpenFileDialog("Applications (*)|*", "", Home() + "\\tools\\editor", 0, nullptr),
              Home() + "/tools/editor");
}

// With OFN_OVERWRITEPROMPT an existing file is replaced only after Yes; without it, at once.
TEST(FileDialog, OverwriteIsAskedOnlyWithTheFlag) {
    const QString existing = Home() + "/old.txt";
    WriteFile(existing, "x");
    struct Case {
        int flags;
        QList<QMessageBox::StandardButton> answers;
        int questions;
        QString result;
    };
    // The prompt depends on the bit 2: 2050 has it, while 2048 and 0 do not. After No the driver
    // has no step left and cancels, which gives the empty text.
    const Case cases[] = {
        {2050, {QMessageBox::Yes}, 1, existing},
        {2050, {QMessageBox::No}, 1, QString()},  // the dialog stays open, then is cancelled
        {2048, {}, 0, existing},
        {0, {}, 0, existing},
    };
    for (const Case& c : cases) {
        BoxAnswerer boxes(c.answers);
        DialogDriver driver({Choose(existing)});
        EXPECT_EQ(SaveFileDialog("Text|*.txt", "txt", "C:\\", c.flags, nullptr), c.result) << c.flags;
        // Also protects the access to seen[0] below.
        ASSERT_EQ(boxes.seen.size(), c.questions) << c.flags;
        if (c.questions) {
            EXPECT_TRUE(boxes.seen[0].yesNo);
            EXPECT_TRUE(boxes.seen[0].text.contains("old.txt already exists")) << boxes.seen[0].text.toStdString();
        }
    }
}

// With OFN_PATHMUSTEXIST a name in a missing folder is refused and the dialog stays open.
TEST(FileDialog, MissingFolderIsRefusedOnlyWithTheFlag) {
    const QString missing = Home() + "/missing/out.txt";
    struct Case {
        int flags;
        bool refused;
        QString result;
    };
    // Here the bit 2048 decides. With 2 alone the path is returned as typed, although its folder
    // does not exist.
    const Case cases[] = {{2050, true, QString()}, {2048, true, QString()}, {2, false, missing}};
    for (const Case& c : cases) {
        BoxAnswerer boxes;
        DialogDriver driver({Choose(missing)});
        EXPECT_EQ(SaveFileDialog("Text|*.txt", "txt", "C:\\", c.flags, nullptr), c.result) << c.flags;
        ASSERT_EQ(boxes.seen.size(), c.refused ? 1 : 0) << c.flags;
        if (c.refused) {
            // The message names the folder that is missing, not the whole path that was typed.
            EXPECT_EQ(boxes.seen[0].text,
                      Home() + "/missing\r\nThe folder does not exist.\r\nCheck the path and try again.");
            EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
            EXPECT_EQ(driver.stepsRun, 1);  // then cancelled by the driver
        }
    }
}

// The picker opens in the parent, work, with project selected in it, so accepting at once returns
// the start folder itself.
TEST(FileDialog, FolderPickerStartsWithTheStartFolderSelected) {
    QDir().mkpath(Home() + "/work/project");
    struct Case {
        bool newStyle;
        bool readOnly;
    };
    // The two styles differ in the ReadOnly option: the old one sets it, the new one does not.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        DialogDriver driver({[&c](QFileDialog* d) {
            EXPECT_EQ(d->objectName(), "BrowseForFolder");
            EXPECT_EQ(d->windowTitle(), "Select Folder:");
            EXPECT_EQ(d->fileMode(), QFileDialog::Directory);
            EXPECT_TRUE(d->testOption(QFileDialog::ShowDirsOnly));
            EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_EQ(d->testOption(QFileDialog::ReadOnly), c.readOnly);
            EXPECT_EQ(d->directory().absolutePath(), Home() + "/work");
            EXPECT_EQ(d->selectedFiles(), QStringList({Home() + "/work/project"}));
            Accept(d);
        }});
        const QString start = QString(Home() + "/work/project").replace('/', '\\');
        EXPECT_EQ(BrowseForFolder("Select Folder:", start, c.newStyle), Home() + "/work/project");
        EXPECT_EQ(driver.stepsRun, 1);
    }
}

TEST(FileDialog, HookAnswersInsteadOfTheDialog) {
    QList<DialogRequest> requests;
    SetDialogHookForTest([&requests](const DialogRequest& r) {
        requests << r;
        return QStringLiteral("/chosen");
    });
    // The hook's answer comes back unchanged: no suffix is added and the path is not checked, even
    // though this request has both a default suffix and pathMustExist.
    EXPECT_EQ(SaveFileDialog(kRtfFilter, "rtf", "C:\\", 2050, nullptr), "/chosen");
    EXPECT_EQ(OpenFileDialog("Text|*.txt", "", "", 0, nullptr), "/chosen");
    EXPECT_EQ(BrowseForFolder("Select Folder:", "\\", false), "/chosen");
    ASSERT_EQ(requests.size(), 3);

    EXPECT_EQ(requests[0].kind, DialogRequest::Kind::Save);
    EXPECT_EQ(requests[0].nameFilters, ConvertFilter(kRtfFilter));
    EXPECT_EQ(requests[0].defaultSuffix, "rtf");
    // A start of "C:\" is replaced by the home folder before the hook sees the request.
    EXPECT_EQ(requests[0].startFolder, Home());
    EXPECT_TRUE(requests[0].options.testFlag(QFileDialog::DontUseNativeDialog));
    EXPECT_FALSE(requests[0].options.testFlag(QFileDialog::DontConfirmOverwrite));
    EXPECT_TRUE(requests[0].pathMustExist);

    EXPECT_EQ(requests[1].kind, DialogRequest::Kind::Open);
    // The flags are 0 here, so the overwrite prompt is off and the path need not exist.
    EXPECT_TRUE(requests[1].options.testFlag(QFileDialog::DontConfirmOverwrite));
    EXPECT_FALSE(requests[1].pathMustExist);

    EXPECT_EQ(requests[2].kind, DialogRequest::Kind::Folder);
    EXPECT_EQ(requests[2].title, "Select Folder:");
    // A lone backslash becomes the root folder.
    EXPECT_EQ(requests[2].startFolder, "/");
    EXPECT_TRUE(requests[2].options.testFlag(QFileDialog::ShowDirsOnly));

    // A failure inside gives the file dialogs the empty text and reaches the folder picker's caller.
    SetDialogHookForTest([](const DialogRequest&) -> QString { throw VbError(VbErr::OutOfMemory, "Out of memory"); });
    EXPECT_EQ(SaveFileDialog(kRtfFilter, "rtf", "C:\\", 2050, nullptr), QString());
    EXPECT_THROW(BrowseForFolder("Select Folder:", "/", false), VbError);
    // An empty function removes the hook, so that later tests get real dialogs again.
    SetDialogHookForTest({});
}
