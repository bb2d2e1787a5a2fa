#pragma once
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RichTextBox;

// The expression tester: lists the matches of a pattern in a test text, numbered and coloured,
// with their count, and shows the test text with every match replaced. Modeless; Close hides it,
// the close box unloads it.
class RegExTestFrm : public QWidget {
    Q_OBJECT
public:
    // The one instance, created and loaded on first use (not shown).
    static RegExTestFrm* Instance();
    // The instance if it is loaded, else null.
    static RegExTestFrm* Existing();

    // Shows the window, or brings it to the front when it is already open.
    void ShowModeless();

    // Fills the count label and the match list from the pattern and the test text.
    void TestFind();
    // Fills the replacement pane from the pattern, the replacement and the test text.
    void TestReplace();
    // The test text: a loaded text exactly as loaded until the box is edited; then the box's lines
    // joined by the first line break of the last loaded file (LF for typed text).
    QString TestText() const;
    // Replaces the test text with a plain text, which is tested as it is, every line end kept.
    void SetTestText(const QString& text);

    QCheckBox* CaseChk = nullptr;
    QCheckBox* DynUpdChk = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* FText = nullptr;
    QPushButton* ShowLibBtn = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* RText = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* InText = nullptr;
    QPushButton* LoadTxt = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* foundlbl = nullptr;
    RichTextBox* FRes = nullptr;
    QLabel* Label4 = nullptr;
    RichTextBox* RRes = nullptr;
    QPushButton* UpdateBtn = nullptr;
    QPushButton* ClsBtn = nullptr;

public slots:
    void FText_Change();
    void InText_Change();
    void CaseChk_Click();
    void DynUpdChk_Click();
    void RText_Change();
    void UpdateBtn_Click();
    void LoadTxt_Click();
    void ShowLibBtn_Click();
    void ClsBtn_Click();

protected:
    // The close box unloads the window.
    void closeEvent(QCloseEvent* event) override;

private:
    RegExTestFrm();
    ~RegExTestFrm() override;
    void CreateControls();
    // TestFind, then TestReplace, when "Dynamic Update" is checked.
    void TestBothIfDynamic();

    QString lineBreak_ = QStringLiteral("\n");
    mutable QString testText_;  // TestText() until the box changes
    mutable bool testTextValid_ = false;
    bool settingText_ = false;  // SetTestText is filling the box
    bool centred_ = false;
};
