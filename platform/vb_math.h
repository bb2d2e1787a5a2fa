#pragma once
#include "platform/vb_error.h"
#include <cmath>
#include <cstdint>
#include <limits>

// Real numbers become integers by rounding to the nearest, halves to the even neighbour
// (the default floating-point rounding mode).
inline double RoundHalfEven(double v) {
    return std::nearbyint(v);
}
inline int32_t CInt32(double v) {
    return static_cast<int32_t>(std::nearbyint(v));
}

// The same for a number that may not fit: one outside the 32-bit range (or not finite) throws
// VbError "Overflow".
inline int32_t CInt32Checked(double v) {
    const double r = RoundHalfEven(v);
    if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()))
        throw VbError(VbErr::Overflow);
    return static_cast<int32_t>(r);
}
