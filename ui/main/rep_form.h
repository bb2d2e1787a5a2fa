#pragma once
#include <QMainWindow>

class QComboBox;

// The main window.
class RepForm : public QMainWindow {
    Q_OBJECT
public:
    // The one instance, created and loaded on first use.
    static RepForm* Instance();
    // The instance if it is loaded, else null.
    static RepForm* Existing();

    void SetStartDirText(const QString& text);

    QComboBox* StartDir = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    RepForm();
    ~RepForm() override;
    void Form_Load();
};
