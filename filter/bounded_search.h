#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/regex.hpp>

namespace cgp {

// One search of a line by a rule that ends within a bound of time and memory, whatever the
// rule and the line.
//
// Boost's own complexity limit grows with the square of a pattern's length, so one search
// by a long rule may run for days, and the filter, which scans one message at a time,
// would hold all mail for as long; a rule of thousands of groups that recurses copies them
// all at every step, outside Boost's own limit on its stack. A bounded search runs Boost's
// matcher through an iterator that counts its steps and, for a rule that recurses, through
// match results whose allocator counts the bytes the copies take (charged as steps too). Every so many steps
// it looks at the clocks (this thread's processor time, the monotonic clock); past a limit
// it unwinds the search with an exception of its own, on this thread, leaving nothing
// running or held.

// The processor time one search may take: on 1,500 real messages, the slowest search of
// the 1,363 spamassassin rules takes 3 ms, and all others less than one.
constexpr std::chrono::milliseconds searchTimeBound{100};

// The memory one search may take, its copies of the match results and Boost's own stack
// together; a search that needs more fails.
constexpr std::size_t searchMemoryBound = std::size_t{64} << 20;

// The library's text for a search that failed at searchMemoryBound.
extern const char* const searchMemoryFailure;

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
    Failed,        // the library threw (its complexity or stack limit, or memory), or the
                   // search needed more than searchMemoryBound
    OverBound,     // ran past limits.processorTime
    PastDeadline,  // ran past limits.deadline
};

// Searches [first, last) for expression with the default match flags and answers as
// boost::regex_search(first, last, expression) does: Found or NotFound, or Failed, with
// the library's text in *failure (when failure is not null), where it throws. A search
// that would take more than searchMemoryBound fails, with searchMemoryFailure as its text.
// A search that reaches a time limit first is cut: OverBound or PastDeadline.
//
// The clocks are looked at every so many steps of the matcher, fewer for a rule of many
// groups, spaced to come every millisecond or so, so that a search ends within
// a limit and a few milliseconds; a short search (4,096 steps of an ordinary rule) never
// reads a clock. *took (when took is not null) is the time the search is charged: what the
// clocks measured from its first look on, the monotonic clock for its first milliseconds
// and its processor time after; zero for a search that never looked.
//
// Never throws. Safe on any number of threads at once.
SearchOutcome searchWithin(const char* first, const char* last, const boost::regex& expression,
                           const SearchLimits& limits, std::string* failure = nullptr,
                           std::chrono::nanoseconds* took = nullptr);

}  // namespace cgp
