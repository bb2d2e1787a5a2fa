#pragma once

// "Process the pending window messages once". DoEvents always processes; YieldThrottled only when
// a few tens of milliseconds have passed since the last turn, which keeps Stop prompt on long runs
// without paying for a turn per entry.
void DoEvents();
bool YieldThrottled();

// Test seam: the least time between two throttled turns (0: every call takes a turn; a negative
// value: the usual interval again).
void SetYieldIntervalForTest(int ms);
