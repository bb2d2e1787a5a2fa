/*
 * Turns a percentage into a band of coloured columns on a strip. DrawProgress compares the new
 * figure with the remembered one, wipes the strip, then redraws from column 0 to the column the
 * percentage reaches. The remembered figure is one per process, shared by all strips, and changes
 * only when a call returns true or on a reset.
 */
#include "platform/progress_bar.h"
#include "platform/control_geometry.h"
#include "platform/progress_strip.h"
#include "platform/twips.h"
#include "platform/vb_math.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
int32_t g_lastPercent = 0;

// A colour component from a gradient value: rounded, then kept within 0 to 255.
uint32_t Component(double v) {
    return uint32_t(std::clamp(RoundHalfEven(v), 0.0, 255.0));
}
}  // namespace

int32_t LastPercent() {
    return g_lastPercent;
}
void ResetLastPercent() {
    g_lastPercent = 0;
}

bool SplitRGB(uint32_t Color, int16_t& R, int16_t& G, int16_t& B) {
    R = int16_t(Color % 256);
    G = int16_t((Color / 256) % 256);
    B = int16_t((Color / 65536) % 256);
    return true;
}

bool DrawProgress(ProgressStrip* Picture, int32_t Percent, uint32_t BackColor, uint32_t ForeColor, int16_t Style) {
    if (!Picture) return false;
    if (g_lastPercent > Percent) Picture->Cls();
    // Zero is exempt, so a repeated 0 still wipes the strip.
    if (g_lastPercent == Percent && Percent > 0) return false;

    // The strip keeps its drawing and works in pixels by nature.
    Picture->SetBackColor(BackColor);
    Picture->SetForeColor(ForeColor);

    const double W = RoundHalfEven(TwipsWidth(Picture) / kTwipsPerPixelX);
    const double H = RoundHalfEven(TwipsHeight(Picture) / kTwipsPerPixelY);
    const float P = float(W / 100);

    if (Style == 3) {
        int16_t R, G, B;
        SplitRGB(ForeColor, R, G, B);
        // Steps per percent, from the fore colour with red and blue swapped to the fore colour
        // itself: with R 55 and B 255, KR is 2, so red is 155 at p 50 and 55 at p 100.
        const float KR = float(B - R) / 100;
        const float KG = float(128 - G) / 100;
        const float KB = float(R - B) / 100;
        // With W 200, P is 2, so 50 percent ends at column 98; 0 percent gives -2 and no column is
        // drawn.
        const double e = RoundHalfEven(double(P) * (double(Percent) - 1));
        // Must precede the cast: converting an out-of-range double to an integer is undefined.
        if (!std::isfinite(e) || std::fabs(e) > std::numeric_limits<int32_t>::max()) return false;
        const int32_t E = int32_t(e);
        if (E >= 0 && P == 0) return false;  // x / P would divide by zero
        // Columns right of the strip's inside would draw nothing, so the loop stops there.
        const int32_t last = std::min(E, int32_t(Picture->Image().width()) - 1);
        const int lineEnd = int(H);
        for (int32_t x = 0; x <= last; ++x) {
            const float p = float(double(x) / P + 1);
            const uint32_t red = Component(B - double(p) * KR);
            const uint32_t green = Component(128 - double(p) * KG);
            const uint32_t blue = Component(R - double(p) * KB);
            Picture->SetForeColor(red | (green << 8) | (blue << 16));
            Picture->DrawLine(x, 0, x, lineEnd);
        }
    }

    g_lastPercent = Percent;
    return true;
}
