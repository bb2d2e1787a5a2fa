#pragma once
#include "engine/extract_sink.h"
#include <QWidget>

class QPushButton;
class QStatusBar;
class RichTextBox;

// The modeless window that receives the matched texts of an extract run; the user can empty it,
// save it and hide it.
class ExtractForm : public QWidget, public ExtractSink {
    Q_OBJECT
public:
    // The one instance, created and loaded on first use (not shown).
    static ExtractForm* Instance();
    // The instance if it is loaded, else null.
    static ExtractForm* Existing();

    // Places the caret at the end of the text and inserts the block there.
    void AppendAtEnd(const QString& block) override;

    QPushButton* ClearButton = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* HideBtn = nullptr;
    RichTextBox* ExtTxt = nullptr;
    QStatusBar* StatusBar1 = nullptr;

public slots:
    void ClearButton_Click();
    void SaveBtn_Click();
    void HideBtn_Click();

protected:
    // Closing only hides the window until the program shuts down.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ExtractForm();
    ~ExtractForm() override;
    void Form_Resize();
};

// Makes ExtractMatches write into ExtractForm.
void InstallExtractFormSink();
