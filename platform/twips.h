#pragma once
#include "platform/vb_math.h"

// Window geometry is given in twips; the screen has 15 twips to a pixel both ways.
constexpr int kTwipsPerPixelX = 15;
constexpr int kTwipsPerPixelY = 15;
inline int TwipsToPx(double twips) {
    return CInt32(twips / kTwipsPerPixelX);
}
inline int TwipsToPxY(double twips) {
    return CInt32(twips / kTwipsPerPixelY);
}
inline double PxToTwips(int px) {
    return double(px) * kTwipsPerPixelX;
}
