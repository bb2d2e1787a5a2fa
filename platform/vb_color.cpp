#include "platform/vb_color.h"
#include <QApplication>
#include <QPalette>

QColor VbColor(uint32_t value) {
    if (value & 0x80000000u) {
        // Only the button face is used among the system colours.
        return QApplication::palette().color(QPalette::Button);
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}
