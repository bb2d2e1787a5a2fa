#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// The About window, shown modally from the main window. Every way out unloads it, so each showing
// loads it afresh.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    // The one instance, created and loaded on first use.
    static frmAbout* Instance();
    // The instance if it is loaded, else null.
    static frmAbout* Existing();

    QLabel* Label1 = nullptr;
    QPushButton* CmdOK = nullptr;

public slots:
    void CmdOK_Click();

private:
    frmAbout();
    ~frmAbout() override;
};
