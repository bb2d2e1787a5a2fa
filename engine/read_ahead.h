#pragma once

// The number of worker threads that read, decode and count files ahead of a run's window
// thread: the machine's cores minus one, at most 16. 0 means the window's thread does it all.
int ReadAheadWorkerCount();

// Test seam: n >= 0 fixes the number of workers; a negative n restores the default.
void SetReadAheadWorkersForTest(int n);
