#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The options dialog: edits the on/off settings, the preview limits and the preview font, and
// empties the main window's histories. Modal; every way out unloads it.
class frmOptions : public QDialog {
    Q_OBJECT
public:
    // The one instance, created and loaded (filled from the settings) on first use.
    static frmOptions* Instance();
    // The instance if it is loaded, else null.
    static frmOptions* Existing();

    // Fills FontList with the screen font families when it is still empty.
    static void LoadFontList();
    // Copies the controls into the settings and redraws the preview unless PreviewAll is on.
    void ApplyOptions();

    QLabel* Image1 = nullptr;
    QLabel* Label7 = nullptr;
    QFrame* PicFrame = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* ScanSubchk = nullptr;
    QCheckBox* ClearTxtChk = nullptr;
    QLabel* Label2 = nullptr;
    QCheckBox* createBakChk = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* HppTxt = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* EndPrevTxt = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* BetPrevTxt = nullptr;
    QLabel* Label6 = nullptr;
    QCheckBox* LineNosChk = nullptr;
    QLabel* Label8 = nullptr;
    QComboBox* Combo1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QLabel* Label9 = nullptr;
    QPushButton* cmdClearFindHist = nullptr;
    QPushButton* cmdClearRepHist = nullptr;
    QPushButton* cmdClearfolderHist = nullptr;
    QPushButton* CmdOK = nullptr;
    QPushButton* CmdApply = nullptr;
    QPushButton* CmdCancel = nullptr;

public slots:
    void CmdOK_Click();
    void CmdApply_Click();
    void CmdCancel_Click();
    void cmdClearFindHist_Click();
    void cmdClearRepHist_Click();
    void cmdClearfolderHist_Click();
    void HppTxt_Change();
    void EndPrevTxt_Change();
    void BetPrevTxt_Change();
    void Combo1_Change();
    void Combo2_Change();
    void Combo1_Click();
    void Combo2_Click();
    void ScanSubchk_Click();
    void ClearTxtChk_Click();
    void createBakChk_Click();
    void LineNosChk_Click();

    // Cancel, Esc and the close box: unload without applying.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    frmOptions();
    ~frmOptions() override;
    void CreateControls();
    void Form_Load();
    // Unloads the dialog: the next opening creates it afresh.
    void Unload();
    void EnableApply();
};
