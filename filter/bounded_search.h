#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include <boost/regex.hpp>

namespace cgp {

// One search of a line by a rule that ends within a bound, whatever the rule and the line.
//
// Boost's own complexity limit grows with the square of a pattern's length, so one search
// by a long rule may run for days, and the filter, which scans one message at a time,
// would hold all mail for as long. A bounded search runs Boost's matcher through an
// iterator that counts its steps; every few tens of thousands of steps it reads this
// thread's processor time and the monotonic clock, and past either limit it unwinds the
// search with an exception of its own, on this thread, leaving nothing running or held.

// The processor time one search may take (measured on real mail, the slowest search of
// the 1,363 spamassassin rules takes a few milliseconds).
constexpr std::chrono::milliseconds searchTimeBound{100};

struct SearchLimits {
    // Of this thread's processor time (CLOCK_THREAD_CPUTIME_ID), from the search's start.
    std::chrono::nanoseconds processorTime = searchTimeBound;
    // A time on CLOCK_MONOTONIC_COARSE, in nanoseconds, past which the search stops
    // whatever processor time it took; 0 for none.
    std::int64_t deadline = 0;
};

enum class SearchOutcome {
    NotFound,
    Found,
    Failed,        // the library threw (its complexity or stack limit, or memory)
    OverBound,     // ran past limits.processorTime
    PastDeadline,  // ran past limits.deadline
};

// Searches [first, last) for expression with the default match flags and answers as
// boost::regex_search(first, last, expression) does: Found or NotFound, or Failed, with
// the library's text in *failure (when failure is not null), where it throws. A search
// that reaches a limit first is cut: OverBound or PastDeadline. The limits are checked
// every stepsPerClockCheck steps of the matcher, so a search ends within a limit plus the
// time of that many steps (well under a millisecond); a search shorter than that never
// reads a clock. Never throws. Safe on any number of threads at once.
SearchOutcome searchWithin(const char* first, const char* last, const boost::regex& expression,
                           const SearchLimits& limits, std::string* failure = nullptr);

// Steps of the matcher (reads, moves and compares of its position) between two looks at
// the clocks.
constexpr std::int64_t stepsPerClockCheck = 1 << 16;

}  // namespace cgp
