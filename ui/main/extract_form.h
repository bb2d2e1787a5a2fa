#pragma once
#include "engine/extract_sink.h"
#include <QWidget>

class RichTextBox;

// The modeless window that receives the matched texts of an extract run.
class ExtractForm : public QWidget, public ExtractSink {
    Q_OBJECT
public:
    // The one instance, created and loaded on first use (not shown).
    static ExtractForm* Instance();
    // The instance if it is loaded, else null.
    static ExtractForm* Existing();

    // Places the caret at the end of the text and inserts the block there.
    void AppendAtEnd(const QString& block) override;

    RichTextBox* ExtTxt = nullptr;

protected:
    // Closing only hides the window until the program shuts down.
    void closeEvent(QCloseEvent* event) override;

private:
    ExtractForm();
    ~ExtractForm() override;
};

// Makes ExtractMatches write into ExtractForm.
void InstallExtractFormSink();
