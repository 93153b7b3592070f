#include "filter/bounded_search.h"

#include <time.h>

#include <cstddef>
#include <exception>
#include <iterator>
#include <limits>

namespace cgp {

namespace {

// The steps left before the next look at the clocks, counted down at every compare of the
// matcher: the bare loop's hottest place. GCC keeps the count in a register of its own for
// this file, r15, so that a step is a subtraction and a branch with no memory touched; a
// register is the running thread's own, as the count must be. Other functions save r15 and
// give it back to their caller, so only the matcher of this file, look() and searchWithin
// change it, and searchWithin gives its caller's value back. (Not with link-time
// optimisation, which would mix this file with others.) Other compilers keep the count in
// a thread-local variable.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
register std::int64_t stepsLeft asm("r15");
#define CGP_STEPS_IN_REGISTER 1
#else
thread_local std::int64_t stepsLeft;
#endif

std::int64_t nanosecondsOn(clockid_t clock) {
    struct timespec now;
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Between two looks at the clock the matcher may do more than its compares show: some of
// its states walk a list of the repeats in progress, as long as the search is deep. So the
// steps between looks adapt: few at first, twice as many after a look that came soon, and
// one only after a look that came late. A look reads the monotonic clock (no system call);
// the processor clock, which costs one, is read at most once a millisecond, and only once
// a search has run for a few milliseconds, which its bound does not count.
constexpr std::int64_t firstSteps = 4096;
constexpr std::int64_t mostSteps = 1 << 16;
constexpr std::int64_t soonNanoseconds = 250'000;
constexpr std::int64_t lateNanoseconds = 1'000'000;
constexpr std::int64_t processorLookAfter = 5'000'000;
constexpr std::int64_t processorLookEvery = 1'000'000;

// The search running on this thread.
struct Watch {
    std::int64_t steps = 0;            // of the stride running
    std::int64_t started = 0;          // monotonic, at the first look; 0 before it
    std::int64_t lastLook = 0;         // monotonic
    std::int64_t lastProcessorLook = 0;  // monotonic
    std::int64_t processorStart = 0;   // 0 until the processor clock was first read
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
    stepsLeft = std::numeric_limits<std::int64_t>::max();
    const std::int64_t now = nanosecondsOn(CLOCK_MONOTONIC);
    if (watch.started == 0) {
        watch.started = watch.lastLook = now;
    } else {
        const std::int64_t since = now - watch.lastLook;
        watch.lastLook = now;
        if (since > lateNanoseconds) watch.steps = 1;
        else if (since < soonNanoseconds && watch.steps < mostSteps) watch.steps *= 2;
    }
    // On the caller's clock, which may run a few milliseconds behind this one.
    if (watch.deadline != 0 && nanosecondsOn(CLOCK_MONOTONIC_COARSE) >= watch.deadline)
        throw Cut{SearchOutcome::PastDeadline};
    if (now - watch.started >= processorLookAfter && now - watch.lastProcessorLook >= processorLookEvery) {
        watch.lastProcessorLook = now;
        const std::int64_t processor = nanosecondsOn(CLOCK_THREAD_CPUTIME_ID);
        // The few milliseconds before this first look go uncounted: a busy machine may
        // have held the search for all of them, and it must not be cut for that.
        if (watch.processorStart == 0) watch.processorStart = processor;
        if (processor - watch.processorStart >= watch.processorLimit) throw Cut{SearchOutcome::OverBound};
    }
    stepsLeft = watch.steps;
}

inline void step() {
    if (--stepsLeft < 0) look();
}

// A const char* that counts how often the matcher compares it. Every state of Boost's
// matcher that reads, moves or repeats compares its position with the line's end or a
// limit first, and a move back undoes at most what compares took forward, so the compares
// track the work; counting them alone costs the least. Random access, so that Boost knows
// the line's length and keeps its complexity limit as for a pointer.
class CountingIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator() = default;
    explicit CountingIterator(const char* at) : p(at) {}

    reference operator*() const { return *p; }
    reference operator[](difference_type n) const { return p[n]; }
    CountingIterator& operator++() {
        ++p;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    CountingIterator& operator--() {
        --p;
        return *this;
    }
    CountingIterator operator--(int) {
        CountingIterator before = *this;
        --*this;
        return before;
    }
    CountingIterator& operator+=(difference_type n) {
        p += n;
        return *this;
    }
    CountingIterator& operator-=(difference_type n) {
        p -= n;
        return *this;
    }
    [[maybe_unused]] friend CountingIterator operator+(CountingIterator a, difference_type n) { return a += n; }
    [[maybe_unused]] friend CountingIterator operator+(difference_type n, CountingIterator a) { return a += n; }
    [[maybe_unused]] friend CountingIterator operator-(CountingIterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(CountingIterator a, CountingIterator b) { return a.p - b.p; }
    friend bool operator==(CountingIterator a, CountingIterator b) {
        step();
        return a.p == b.p;
    }
    friend bool operator!=(CountingIterator a, CountingIterator b) { return !(a == b); }
    [[maybe_unused]] friend bool operator<(CountingIterator a, CountingIterator b) { return a.p < b.p; }
    [[maybe_unused]] friend bool operator>(CountingIterator a, CountingIterator b) { return a.p > b.p; }
    [[maybe_unused]] friend bool operator<=(CountingIterator a, CountingIterator b) { return a.p <= b.p; }
    [[maybe_unused]] friend bool operator>=(CountingIterator a, CountingIterator b) { return a.p >= b.p; }

private:
    const char* p = nullptr;
};

}  // namespace

SearchOutcome searchWithin(const char* first, const char* last, const boost::regex& expression,
                           const SearchLimits& limits, std::string* failure) {
#ifdef CGP_STEPS_IN_REGISTER
    // The caller's r15, which this function must keep as it found it.
    struct KeepCallersRegister {
        std::int64_t saved = stepsLeft;
        ~KeepCallersRegister() { stepsLeft = saved; }
    } keep;
#endif
    stepsLeft = watch.steps = firstSteps;
    watch.started = watch.lastProcessorLook = 0;
    watch.processorStart = 0;
    watch.processorLimit = limits.processorTime.count();
    watch.deadline = limits.deadline;
    // The results of this thread's last search, reused: Boost's search without them makes
    // and frees a vector of its own every time, a few percent of a short search. With
    // match_any, as that search passes, the answer is the same.
    thread_local boost::match_results<CountingIterator> results;
    try {
        return boost::regex_search(CountingIterator(first), CountingIterator(last), results, expression,
                                   boost::match_default | boost::match_any)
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
