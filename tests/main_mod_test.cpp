/*
 * Runs the program's start and shutdown through Main and checks the start folder box, the shared
 * state behind App() and the register of loaded windows. CommandLineStartDir, which turns the
 * arguments into the box's text, is also tested by itself. A window that Main has loaded stays
 * until it is closed, so the broken-engine test, which expects none, needs a start with nothing
 * loaded.
 */
#include "app/app_state.h"
#include "app/loaded_forms.h"
#include "app/main_mod.h"
#include "platform/reg_exp.h"
#include "tests/test_support.h"
#include "ui/main/rep_form.h"
#include <QComboBox>
#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <optional>

TEST(CommandLine, BecomesTheStartFolderText) {
    struct Case {
        QStringList args;
        std::optional<QString> expected;
    };
    // The arguments are joined with one space and every double quote is dropped, but blanks stay,
    // so the fourth case has two of them between ab and c. No arguments at all give nullopt, which
    // is not the same as an empty text.
    const Case cases[] = {
        {{QStringLiteral("\"/home/user/My Documents\"")}, QStringLiteral("/home/user/My Documents")},
        {{QStringLiteral("/home/user/My Documents")}, QStringLiteral("/home/user/My Documents")},
        {{QStringLiteral("one"), QStringLiteral("two")}, QStringLiteral("one two")},
        {{QStringLiteral("a\"b"), QStringLiteral(" c ")}, QStringLiteral("ab  c ")},
        // Quotes alone, or an empty argument that the shell has taken them from, empty the box.
        {{QStringLiteral("\"\"")}, QString()},
        {{QString()}, QString()},
        {{QString(), QString()}, QStringLiteral(" ")},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(CommandLineStartDir(c.args), c.expected) << c.args.join('|').toStdString();
}

TEST(Startup, CommandLineGoesIntoTheStartFolderBox) {
    // A quoted path split at its blank reaches Main as two arguments and is put together again.
    Main({QStringLiteral("\"/tmp/some"), QStringLiteral("folder\"")});
    RepForm* form = RepForm::Existing();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->StartDir->currentText(), QStringLiteral("/tmp/some folder"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Scrivelmoor"));
    EXPECT_TRUE(App().LibraryChanged);
    EXPECT_FALSE(App().ShuttingDown);
}

TEST(Startup, AnArgumentOfQuotesAloneEmptiesTheStartFolderBox) {
    // The window, once loaded, stays: each start after the first only hands over its command line.
    Main({QStringLiteral("/tmp")});
    RepForm* form = RepForm::Existing();
    ASSERT_NE(form, nullptr);
    // Without arguments there is no text to hand over, so the box keeps /tmp.
    Main({});
    EXPECT_EQ(form->StartDir->currentText(), QStringLiteral("/tmp"));
    Main({QStringLiteral("\"\"")});
    EXPECT_EQ(form->StartDir->currentText(), QString());
    EXPECT_EQ(App().LastDir, QStringLiteral("/"));  // as loaded on a first run, not changed
}

TEST(Startup, BrokenRegexEngineShowsTheCriticalMessageAndTouchesNothing) {
    RegExp::SimulateEngineFailure(true);
    bool ended = false;
    SetEndProgramHook([&] { ended = true; });
    // Has to be in place before Main, since the message box would otherwise wait for an answer.
    BoxAnswerer answers;
    Main({QStringLiteral("/tmp")});
    // The simulated failure stays on until switched off and would break later starts.
    RegExp::SimulateEngineFailure(false);

    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(answers.seen[0].text,
              QStringLiteral("Error starting the Regular Expression Engine.\r\rScrivelmoor requires Windows "
                             "Script. Search for 'Windows script download' in your favourite search engine..."));
    EXPECT_EQ(answers.seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answers.seen[0].title, QStringLiteral("Scrivelmoor"));
    EXPECT_TRUE(ended);
    EXPECT_EQ(RepForm::Existing(), nullptr);
    EXPECT_EQ(LoadedForms::Instance().Count(), 0);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_FALSE(QDir(config + "/Scrivelmoor").exists());
}

TEST(Shutdown, ClosingTheMainWindowUnloadsEveryWindow) {
    Main({});
    QWidget* other = new QWidget;
    other->setAttribute(Qt::WA_DeleteOnClose);
    LoadedForms::Instance().Register(other);
    other->show();
    bool allGone = false;
    QObject watching;  // the connection goes with the test
    QObject::connect(&LoadedForms::Instance(), &LoadedForms::AllUnloaded, &watching, [&] { allGone = true; });
    RepForm::Existing()->close();
    // Closing a window with WA_DeleteOnClose only queues its deletion, and no event loop runs
    // here, so the queued deletes are delivered by hand before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(App().ShuttingDown);
    EXPECT_EQ(RepForm::Existing(), nullptr);
    EXPECT_TRUE(allGone);
    EXPECT_EQ(LoadedForms::Instance().Count(), 0);
}
