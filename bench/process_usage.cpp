/*
 * Adds user and system time, seconds and microseconds separately: 1 s plus 500000 us gives 1.5.
 */
#include "bench/process_usage.h"
#include <sys/resource.h>

ProcessUsage CurrentProcessUsage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu =
        usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return {cpu, usage.ru_maxrss / 1024.0};  // ru_maxrss is in KB on Linux
}
