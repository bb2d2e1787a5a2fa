#pragma once
#include <QPlainTextEdit>

// The rich-text box: a text view of coloured and bold runs with a caret.
class RichTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit RichTextBox(QWidget* parent = nullptr);
};
