#include "filter/bounded_search.h"

#include <time.h>

#include <cstddef>
#include <exception>
#include <iterator>
#include <limits>

namespace cgp {

namespace {

std::int64_t nanosecondsOn(clockid_t clock) {
    struct timespec now;
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The search running on this thread. Its processor time is first read after
// stepsPerClockCheck steps, so that the many short searches never pay for a clock.
struct Watch {
    std::int64_t stepsLeft = 0;
    std::int64_t processorStart = 0;  // 0 until the first look
    std::int64_t processorLimit = 0;
    std::int64_t deadline = 0;
};

thread_local Watch watch;

// Thrown through Boost's matcher, which unwinds its states and passes on whatever it meets;
// no std::exception, so that nothing in between takes it for the library's own.
struct Cut {
    SearchOutcome outcome;
};

[[gnu::noinline, gnu::cold]] void look() {
    // Once cut, the matcher's own unwinding must not be cut again.
    watch.stepsLeft = std::numeric_limits<std::int64_t>::max();
    if (watch.deadline != 0 && nanosecondsOn(CLOCK_MONOTONIC_COARSE) >= watch.deadline)
        throw Cut{SearchOutcome::PastDeadline};
    std::int64_t now = nanosecondsOn(CLOCK_THREAD_CPUTIME_ID);
    if (watch.processorStart == 0) {
        watch.processorStart = now;
    } else if (now - watch.processorStart >= watch.processorLimit) {
        throw Cut{SearchOutcome::OverBound};
    }
    watch.stepsLeft = stepsPerClockCheck;
}

inline void step() {
    if (--watch.stepsLeft < 0) look();
}

// A const char* that counts what the matcher does with it. Random access, so that Boost
// knows the line's length and keeps its complexity limit as for a pointer.
class CountingIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator() = default;
    explicit CountingIterator(const char* at) : p(at) {}

    reference operator*() const {
        step();
        return *p;
    }
    reference operator[](difference_type n) const {
        step();
        return p[n];
    }
    CountingIterator& operator++() {
        step();
        ++p;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    CountingIterator& operator--() {
        step();
        --p;
        return *this;
    }
    CountingIterator operator--(int) {
        CountingIterator before = *this;
        --*this;
        return before;
    }
    CountingIterator& operator+=(difference_type n) {
        step();
        p += n;
        return *this;
    }
    CountingIterator& operator-=(difference_type n) {
        step();
        p -= n;
        return *this;
    }
    friend CountingIterator operator+(CountingIterator a, difference_type n) { return a += n; }
    friend CountingIterator operator+(difference_type n, CountingIterator a) { return a += n; }
    friend CountingIterator operator-(CountingIterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(CountingIterator a, CountingIterator b) { return a.p - b.p; }
    // Loops that do not move, such as a repeat of something empty, still compare.
    friend bool operator==(CountingIterator a, CountingIterator b) {
        step();
        return a.p == b.p;
    }
    friend bool operator!=(CountingIterator a, CountingIterator b) { return !(a == b); }
    friend bool operator<(CountingIterator a, CountingIterator b) { return a.p < b.p; }
    friend bool operator>(CountingIterator a, CountingIterator b) { return a.p > b.p; }
    friend bool operator<=(CountingIterator a, CountingIterator b) { return a.p <= b.p; }
    friend bool operator>=(CountingIterator a, CountingIterator b) { return a.p >= b.p; }

private:
    const char* p = nullptr;
};

}  // namespace

SearchOutcome searchWithin(const char* first, const char* last, const boost::regex& expression,
                           const SearchLimits& limits, std::string* failure) {
    watch.stepsLeft = stepsPerClockCheck;
    watch.processorStart = 0;
    watch.processorLimit = limits.processorTime.count();
    watch.deadline = limits.deadline;
    try {
        return boost::regex_search(CountingIterator(first), CountingIterator(last), expression)
                   ? SearchOutcome::Found
                   : SearchOutcome::NotFound;
    } catch (const Cut& cut) {
        return cut.outcome;
    } catch (const std::exception& e) {
        if (failure) *failure = e.what();
        return SearchOutcome::Failed;
    } catch (...) {
        if (failure) *failure = "unknown error";
        return SearchOutcome::Failed;
    }
}

}  // namespace cgp
