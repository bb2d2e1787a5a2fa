#pragma once
#include <QDialog>

class ClickLabel;
class QLabel;
class QPushButton;

// The About window: logo, the maker's banner, the version and a link to the product's page.
// Shown modally; every way out unloads it, so each showing loads it afresh.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    // The one instance, created and loaded on first use.
    static frmAbout* Instance();
    // The instance if it is loaded, else null.
    static frmAbout* Existing();

    QLabel* Label1 = nullptr;
    ClickLabel* Image2 = nullptr;
    QLabel* Label = nullptr;
    ClickLabel* Image1 = nullptr;
    QLabel* lblVersion = nullptr;
    ClickLabel* Label3 = nullptr;
    QPushButton* CmdOK = nullptr;

public slots:
    void CmdOK_Click();
    void Image1_Click();
    void Image2_Click();
    void Label3_Click();

protected:
    void showEvent(QShowEvent* event) override;
    // OK, Esc and the close box all unload the window.
    void done(int result) override;

private:
    frmAbout();
    ~frmAbout() override;
    void Form_Load();
};
