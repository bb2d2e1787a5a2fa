#pragma once
#include <QColor>
#include <cstdint>

// Window colours are 24-bit blue-green-red values (&HFF0000 is blue), or &H8000000F for the
// palette's button face.
constexpr uint32_t kButtonFace = 0x8000000F;
QColor VbColor(uint32_t value);
