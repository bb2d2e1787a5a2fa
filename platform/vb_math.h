#pragma once
#include <cmath>
#include <cstdint>

// Real numbers become integers by rounding to the nearest, halves to the even neighbour
// (the default floating-point rounding mode).
inline double RoundHalfEven(double v) { return std::nearbyint(v); }
inline int32_t CInt32(double v) { return static_cast<int32_t>(std::nearbyint(v)); }
