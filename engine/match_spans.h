#pragma once
#include <cstdint>

// One match: its 0-based start in the text and its length, in UTF-16 units.
struct MatchSpan {
    int start = 0;
    int length = 0;
};
