#include "tests/run_fixture.h"
#include "tests/test_support.h"
#include "tests/tool_form_support.h"
#include "ui/main/extract_form.h"
#include "ui/main/frm_about.h"
#include "ui/tools/batch_frm.h"
#include "ui/tools/frm_options.h"
#include "ui/tools/reg_ex_lib_frm.h"
#include "ui/tools/reg_ex_test_frm.h"
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <functional>

namespace {

// The program started afresh: a main window that an earlier test of this process left open has
// had its focus moved, so it is closed first.
class FirstFocus : public RunTest {
protected:
    void SetUp() override {
        SetEndProgramHook([] {});
        if (QPointer<RepForm> old = RepForm::Existing()) {
            old->close();
            ASSERT_TRUE(WaitUntil([&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return old.isNull();
            }));
        }
        RunTest::SetUp();
    }
};

// The control that has the focus when `window` has opened and become active.
QString FocusOnOpen(QWidget* window) {
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << window->objectName().toStdString();
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == window ? focus->objectName() : QStringLiteral("<none>");
}

// Every window opens with the focus on the first control of its tab order.
TEST_F(FirstFocus, EveryWindowOpensOnTheFirstControlOfItsTabOrder) {
    EXPECT_EQ(FocusOnOpen(form), "ListView1");  // the frame before it takes no focus

    struct Modeless {
        const char* window;
        std::function<QWidget*()> open;
        const char* focus;
    };
    const Modeless modeless[] = {
        {"RegExTestFrm", [this] { form->mRETest->trigger(); return RegExTestFrm::Existing(); }, "FText"},
        {"ExtractForm", [this] { form->mViewExtrWin->trigger(); return ExtractForm::Existing(); }, "ClearButton"},
    };
    for (const Modeless& m : modeless) {
        QWidget* window = m.open();
        ASSERT_NE(window, nullptr) << m.window;
        EXPECT_EQ(FocusOnOpen(window), m.focus) << m.window;
        window->close();
    }

    struct Modal {
        const char* window;
        std::function<void()> open;
        const char* focus;
        const char* closer;
    };
    const Modal modal[] = {
        {"frmOptions", [this] { QTest::mouseClick(form->OptBtn, Qt::LeftButton); }, "CmdOK", "CmdCancel"},
        {"RegExLibFrm", [this] { QTest::mouseClick(form->ShowLibBtn, Qt::LeftButton); }, "REName", "lvButtons_H3"},
        {"BatchFrm", [this] { form->mBatch->trigger(); }, "CloseBtn", "CloseBtn"},
        {"frmAbout", [this] { form->mAbout->trigger(); }, "CmdOK", "CmdOK"},
    };
    for (const Modal& m : modal) {
        QString focus;
        ModalDriver driver;
        driver.On(m.window, [&](QWidget* w) {
            focus = FocusOnOpen(w);
            QTest::mouseClick(w->findChild<QPushButton*>(m.closer), Qt::LeftButton);
        });
        m.open();
        EXPECT_TRUE(driver.Done()) << m.window;
        EXPECT_EQ(focus, m.focus) << m.window;
    }
}

}  // namespace
