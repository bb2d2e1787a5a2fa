#pragma once
#include <cstdint>
#include <vector>

// One match: its 0-based start in the text and its length, in UTF-16 units.
struct MatchSpan {
    int start = 0;
    int length = 0;
};

// The matches of one pattern in one text: how many there are, and the first of them (as many as
// the caller asked to keep).
struct MatchSpans {
    int64_t count = 0;
    std::vector<MatchSpan> first;
};
