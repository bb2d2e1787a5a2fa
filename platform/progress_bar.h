#pragma once
#include <cstdint>

class ProgressStrip;

// Paints `Percent` (0 to 100) of a run into the strip as a colour gradient, style 3, one vertical
// line per pixel column. True when it painted; false when it skipped a repeated positive
// percentage or failed (then the last painted percentage is kept).
bool DrawProgress(ProgressStrip* Picture, int32_t Percent, uint32_t BackColor, uint32_t ForeColor, int16_t Style);

// Splits a blue-green-red colour into its components; always true.
bool SplitRGB(uint32_t Color, int16_t& R, int16_t& G, int16_t& B);

// The percentage of the last call that painted; 0 at start.
int32_t LastPercent();
// Puts it back to its value at start.
void ResetLastPercent();
