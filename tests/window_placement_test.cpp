#include "app/app_state.h"
#include "app/loaded_forms.h"
#include "app/main_mod.h"
#include "platform/control_geometry.h"
#include "platform/reg_api.h"
#include "platform/rich_text_box.h"
#include "platform/twips.h"
#include "platform/window_frame.h"
#include "tests/reg_test_support.h"
#include "tests/test_support.h"
#include "ui/main/extract_form.h"
#include "ui/main/rep_form.h"
#include <QAction>
#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

// The windows' placement by their outer frame. On Qt's offscreen platform the frame is known from
// the start; under a real X server a window manager frames a window only when it maps it. The
// screenshot stage runs these tests under openbox and sets SCRIVELMOOR_WINDOW_MANAGER, and then a
// window must really get a frame.
namespace {

bool UnderWindowManager() {
    return !qEnvironmentVariableIsEmpty("SCRIVELMOOR_WINDOW_MANAGER");
}

// Waits until the window system has framed the shown window.
void WaitFramed(QWidget* window) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    if (UnderWindowManager()) {
        ASSERT_TRUE(WaitUntil([&] { return FrameMargins(window).top() > 0; })) << "no frame from the window manager";
    }
    // Let the window manager's last configure arrive.
    QTest::qWait(UnderWindowManager() ? 300 : 20);
}

struct Placed {
    QRect outer;   // pixels, frame included
    QRect client;  // pixels
    double dragLine;
};

Placed PlacementOf(RepForm* form) {
    return {OuterGeometry(form), form->geometry(), TwipsTop(form->DragLine)};
}

// A saved normal placement (twips), and the outer frame it gives in pixels.
const QList<QPair<QString, QString>> kSaved = {
    {"WinTop", "1500"}, {"WinLeft", "1200"}, {"WinWidth", "11400"}, {"WinHeight", "9750"}, {"WinDragline", "3600"}};
const QRect kSavedOuter(80, 100, 760, 650);

class WindowPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        SetEndProgramHook([] {});
    }

    // Starts the program as a new process would: nothing of the last run kept in memory.
    void Start() {
        RegResetForTest();
        ResetAppState();
        Main({});
        form = RepForm::Existing();
        ASSERT_NE(form, nullptr);
        form->SplashTimer->stop();  // a first run's About splash would wait modally
        ASSERT_NO_FATAL_FAILURE(WaitFramed(form));
    }

    // File > Exit, which saves the settings and unloads every window.
    void Exit() {
        form->mExit->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(RepForm::Existing(), nullptr);
        ASSERT_EQ(LoadedForms::Instance().Count(), 0);
        form = nullptr;
    }

    RepForm* form = nullptr;
};

TEST_F(WindowPlacement, EveryStartPutsTheWindowWhereTheLastExitLeftIt) {
    struct Case {
        const char* name;
        QList<QPair<QString, QString>> seeded;  // the settings the first start finds
    };
    const Case cases[] = {
        {"designed placement, first run", {}},
        {"saved placement", QList<QPair<QString, QString>>{{"WinMax", "0"}} + kSaved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.seeded.isEmpty()) SeedSettings(c.seeded);
        ASSERT_NO_FATAL_FAILURE(Start());
        const Placed first = PlacementOf(form);
        if (!c.seeded.isEmpty()) {
            // The stored values are the outer frame's.
            EXPECT_EQ(first.outer, kSavedOuter);
            EXPECT_EQ(first.dragLine, 3600);
        }
        for (int cycle = 1; cycle <= 3; ++cycle) {
            SCOPED_TRACE(cycle);
            ASSERT_NO_FATAL_FAILURE(Exit());
            ASSERT_NO_FATAL_FAILURE(Start());
            const Placed again = PlacementOf(form);
            EXPECT_EQ(again.outer, first.outer);
            EXPECT_EQ(again.client, first.client);
            EXPECT_EQ(again.dragLine, first.dragLine);
        }
        ASSERT_NO_FATAL_FAILURE(Exit());
        QFile::remove(HiveFilePath());
    }
}

TEST_F(WindowPlacement, AWindowStartedMaximizedIsRestoredToTheSavedPlacement) {
    SeedSettings(QList<QPair<QString, QString>>{{"WinMax", "1"}} + kSaved);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitUntil([&] { return form->windowState() == Qt::WindowMaximized; }));
    form->showNormal();
    ASSERT_TRUE(WaitUntil([&] { return form->windowState() == Qt::WindowNoState; }));
    WaitUntil([&] { return OuterGeometry(form) == kSavedOuter; });
    EXPECT_EQ(OuterGeometry(form), kSavedOuter);
    ASSERT_NO_FATAL_FAILURE(Exit());
    QFile::remove(HiveFilePath());
}

// The controls that a wide window re-arranges across, with their designed left and width.
struct Across {
    const char* name;
    double left, width;
};
const Across kDesignedAcross[] = {
    {"LowerFrame", 60, 10215},
    {"MidFrame", 1680, 8535},
    {"UpperFrame", 1680, 8535},
    {"PrevFrame", 120, 9975},
    {"RTB1", 0, 9855},
    {"ListView1", 120, 9975},
    {"ProgressBar", 120, 9975},
    {"DragLine", 120, 9975},
    {"PreviewLbl", 720, 9135},
    {"FolderButton", 7980, 375},
    {"StartDir", 4680, 3255},
    {"RegExpFind", 6240, 2175},
    {"CaseSensChk", 6240, 1755},
    {"WholeWordsChk", 6240, 1815},
    {"ShowLibBtn", 5760, 375},
    {"FindText", 1020, 4695},
    {"RepText", 1020, 4695},
};

TEST_F(WindowPlacement, ARestoreAfterAMaximizeBringsEveryControlBack) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_LE(OuterWidthTwips(form), 10500);  // the designed size, narrow
    form->showMaximized();
    ASSERT_TRUE(WaitUntil([&] { return form->windowState() == Qt::WindowMaximized && OuterWidthTwips(form) > 10500; }));
    ASSERT_TRUE(WaitUntil([&] { return TwipsWidth(form->FindText) > 4695; }));  // the wide layout
    form->showNormal();
    ASSERT_TRUE(WaitUntil([&] { return form->windowState() == Qt::WindowNoState && OuterWidthTwips(form) <= 10500; }));
    for (const Across& a : kDesignedAcross) {
        SCOPED_TRACE(a.name);
        auto* control = form->findChild<QWidget*>(QLatin1String(a.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(TwipsLeft(control), a.left);
        EXPECT_EQ(TwipsWidth(control), a.width);
        // Inside the window.
        EXPECT_LE(control->mapTo(form, QPoint(control->width(), 0)).x(), form->width());
    }
    ASSERT_NO_FATAL_FAILURE(Exit());
}

TEST_F(WindowPlacement, TheExtractedTextBoxFollowsTheFramedSizeFromTheFirstShow) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ExtractForm* extract = ExtractForm::Instance();
    extract->show();
    ASSERT_NO_FATAL_FAILURE(WaitFramed(extract));
    // The outer size less 500 and 1500 twips, to the nearest pixel.
    EXPECT_EQ(extract->ExtTxt->width(), TwipsToPx(OuterWidthTwips(extract) - 500));
    EXPECT_EQ(extract->ExtTxt->height(), TwipsToPxY(OuterHeightTwips(extract) - 1500));
    EXPECT_EQ(extract->height(), TwipsToPxY(5175));  // the designed client area
    ASSERT_NO_FATAL_FAILURE(Exit());
}

}  // namespace
