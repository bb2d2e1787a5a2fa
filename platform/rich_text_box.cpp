#include "platform/rich_text_box.h"

RichTextBox::RichTextBox(QWidget* parent) : QPlainTextEdit(parent) {}
