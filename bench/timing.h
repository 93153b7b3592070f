#pragma once

#include <time.h>

#include <chrono>

// Wall-clock seconds that one call of f takes.
template <class F>
double secondsFor(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The least wall-clock seconds that one of `runs` calls of f took: the run least disturbed
// by the rest of the machine.
template <class F>
double bestSecondsFor(F&& f, int runs) {
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        const double seconds = secondsFor(f);
        if (seconds < best) best = seconds;
    }
    return best;
}

// Seconds of this thread's processor time that one call of f takes: other work on the
// machine, which the wall clock counts, slows it far less.
template <class F>
double cpuSecondsFor(F&& f) {
    auto now = [] {
        struct timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec + t.tv_nsec * 1e-9;
    };
    double start = now();
    f();
    return now() - start;
}
