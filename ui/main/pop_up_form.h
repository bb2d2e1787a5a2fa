#pragma once
#include <QWidget>

class QAction;
class QMenu;
class QTreeWidgetItem;
class ResultList;

// A window that is never shown: it owns the result list's context menu and carries out the
// menu's commands on the main window's current row.
class PopUpForm : public QWidget {
    Q_OBJECT
public:
    // The one instance, created and loaded on first use.
    static PopUpForm* Instance();
    // The instance if it is loaded, else null.
    static PopUpForm* Existing();

    QMenu* mmuPopUp = nullptr;
    QAction* mmuRun = nullptr;
    QAction* mmuOpenWith = nullptr;
    QAction* mnuOpenWithFN = nullptr;
    QAction* mmuExp = nullptr;
    QAction* mnuDiv1 = nullptr;
    QAction* MnuMarkAll = nullptr;
    QAction* MnuUnmarkAll = nullptr;
    QAction* mmuMark = nullptr;
    QAction* mnuInv = nullptr;

public slots:
    void mmuRun_Click();
    void mmuOpenWith_Click();
    void mnuOpenWithFN_Click();
    void mmuExp_Click();
    void MnuMarkAll_Click();
    void MnuUnmarkAll_Click();
    void mmuMark_Click();
    void mnuInv_Click();

private:
    PopUpForm();
    ~PopUpForm() override;
    // The main window's result list, or null when the main window is gone.
    static ResultList* Results();
    // Its current row, or null.
    static QTreeWidgetItem* CurrentRow();
};
