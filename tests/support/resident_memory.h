#pragma once

// The resident memory of this process, for tests that bound what a reader may hold: the
// current size and the peak since the last reset (Linux's VmRSS and VmHWM; the peak is
// reset by writing "5" to /proc/self/clear_refs). Header-only, so benchmarks may use it.

#include <cstdio>
#include <cstring>

namespace testsupport {

// The "Vm...:" value of /proc/self/status in KiB, or -1 when it cannot be read.
inline long statusKilobytes(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    long value = -1;
    char line[256];
    std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            std::sscanf(line + length + 1, "%ld", &value);
            break;
        }
    }
    std::fclose(status);
    return value;
}

inline long residentKilobytes() { return statusKilobytes("VmRSS"); }
inline long peakResidentKilobytes() { return statusKilobytes("VmHWM"); }

// Makes the peak the current size. False when the system does not allow it (the peak
// then still counts from the start of the process).
inline bool resetPeakResident() {
    std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (refs == nullptr) return false;
    bool written = std::fputs("5", refs) >= 0;
    return std::fclose(refs) == 0 && written;
}

}  // namespace testsupport
