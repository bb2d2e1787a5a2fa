#pragma once

// This process's CPU time and peak resident memory so far (getrusage).
struct ProcessUsage {
    double cpuSeconds;
    double peakRssMb;
};
ProcessUsage CurrentProcessUsage();
