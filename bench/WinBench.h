#pragma once
// What the benchmarks under Wine share: the time from the performance counter.
#include <windows.h>

namespace pelmora::bench {

// Seconds since an arbitrary start.
inline double Now() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace pelmora::bench
