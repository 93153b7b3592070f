#include "filter/bounded_search.h"

#include <time.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>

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
// its states walk a list of the repeats in progress, as long as the search is deep, and a
// rule of many groups sets or copies all of them at a step. So the steps between looks
// adapt: few at first, twice as many after a look that came soon, and one only after a look
// that came late; and they are fewer for a rule of many groups, in proportion to their
// number. (A long pattern alone does not make a step costly: a class of a hundred thousand
// bytes is tested at the same pace.) A look reads the monotonic clock (no system call); the
// processor clock, which costs one, is read at most once a millisecond, and only once a
// search has run for a few milliseconds, which its bound does not count.
constexpr std::int64_t firstSteps = 4096;
constexpr std::int64_t mostSteps = 1 << 16;
constexpr std::int64_t lightWeight = 64;  // a rule of fewer groups keeps the full steps
constexpr std::int64_t soonNanoseconds = 250'000;
constexpr std::int64_t lateNanoseconds = 1'000'000;
constexpr std::int64_t processorLookAfter = 5'000'000;
constexpr std::int64_t processorLookEvery = 1'000'000;

// Of searchMemoryBound, what the copies of the match results may take: the rest is for
// Boost's own stack (at most BOOST_REGEX_MAX_BLOCKS blocks) and its list of the recursions in
// progress, which the copies' bytes outgrow (an entry holds one).
constexpr std::int64_t copiesBound = static_cast<std::int64_t>(searchMemoryBound) - (std::int64_t{20} << 20);
static_assert(BOOST_REGEX_MAX_BLOCKS * BOOST_REGEX_BLOCKSIZE <= (4 << 20), "Boost's stack outgrows its share");
// A copy of a match result costs about a compare per group: one step per 8 bytes copied.
constexpr std::int64_t bytesPerStep = 8;

// The search running on this thread.
struct Watch {
    std::int64_t steps = 0;              // of the stride running
    std::int64_t mostSteps = 0;          // of this rule
    std::int64_t started = 0;            // monotonic, at the first look; 0 before it
    std::int64_t lastLook = 0;           // monotonic
    std::int64_t lastProcessorLook = 0;  // monotonic
    std::int64_t processorStart = 0;     // 0 until the processor clock was first read
    std::int64_t processorStartedAt = 0;  // monotonic, when it was
    std::int64_t processorLimit = 0;
    std::int64_t deadline = 0;
    std::int64_t bytes = 0;              // held by this search's copies of match results
    bool cut = false;                    // once cut, Boost's unwinding is not cut again
};

thread_local Watch watch;

// Thrown through Boost's matcher, which unwinds its states and passes on whatever it meets;
// no std::exception, so that nothing in between takes it for the library's own.
struct Cut {
    SearchOutcome outcome;
};

[[noreturn]] void cut(SearchOutcome outcome) {
    watch.cut = true;
    throw Cut{outcome};
}

[[gnu::noinline, gnu::cold]] void look() {
    // Once cut, the matcher's own unwinding must not be cut again.
    stepsLeft = std::numeric_limits<std::int64_t>::max();
    if (watch.cut) return;
    const std::int64_t now = nanosecondsOn(CLOCK_MONOTONIC);
    if (watch.started == 0) {
        watch.started = watch.lastLook = now;
    } else {
        const std::int64_t since = now - watch.lastLook;
        watch.lastLook = now;
        if (since > lateNanoseconds) watch.steps = 1;
        else if (since < soonNanoseconds) watch.steps = std::min(watch.steps * 2, watch.mostSteps);
    }
    // On the caller's clock, which may run a few milliseconds behind this one.
    if (watch.deadline != 0 && nanosecondsOn(CLOCK_MONOTONIC_COARSE) >= watch.deadline)
        cut(SearchOutcome::PastDeadline);
    if (now - watch.started >= processorLookAfter && now - watch.lastProcessorLook >= processorLookEvery) {
        watch.lastProcessorLook = now;
        const std::int64_t processor = nanosecondsOn(CLOCK_THREAD_CPUTIME_ID);
        // The few milliseconds before this first look go uncounted: a busy machine may
        // have held the search for all of them, and it must not be cut for that.
        if (watch.processorStart == 0) {
            watch.processorStart = processor;
            watch.processorStartedAt = now;
        }
        if (processor - watch.processorStart >= watch.processorLimit) cut(SearchOutcome::OverBound);
    }
    stepsLeft = watch.steps;
}

// What a search is charged: its first milliseconds by the monotonic clock (no more than
// they can have taken, were the thread held meanwhile), then its processor time.
std::int64_t charged() {
    if (watch.started == 0) return 0;
    constexpr std::int64_t mostBeforeProcessor = processorLookAfter + lateNanoseconds;
    if (watch.processorStart == 0)
        return std::min(nanosecondsOn(CLOCK_MONOTONIC) - watch.started, mostBeforeProcessor);
    return std::min(watch.processorStartedAt - watch.started, mostBeforeProcessor) +
           (nanosecondsOn(CLOCK_THREAD_CPUTIME_ID) - watch.processorStart);
}

// What a block of size bytes takes, as the system's allocator rounds it, with its header.
constexpr std::int64_t heldFor(std::size_t size) { return static_cast<std::int64_t>((size + 16 + 15) & ~std::size_t{15}); }

// The bytes of a copy of match results: past copiesBound the search fails as Boost's own
// does when its stack is full; each byte is work, charged as steps. Out of line, as are
// releases, so that the matcher's own code stays as small as without the count.
[[gnu::noinline, gnu::cold]] void holdCopy(std::size_t size) {
    const std::int64_t bytes = heldFor(size);
    watch.bytes += bytes;
    if (watch.bytes > copiesBound && !watch.cut) cut(SearchOutcome::Failed);
    stepsLeft -= bytes / bytesPerStep;
    if (stepsLeft < 0) look();
}

[[gnu::noinline, gnu::cold]] void releaseCopy(std::size_t size) {
    watch.bytes -= heldFor(size);
}

// The allocator of the match results: their copies count against the search's memory, and
// their work against its steps.
template <class T>
struct CopyCounter {
    using value_type = T;
    CopyCounter() = default;
    template <class U>
    CopyCounter(const CopyCounter<U>&) {}
    T* allocate(std::size_t n) {
        holdCopy(n * sizeof(T));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) {
        releaseCopy(n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    friend bool operator==(const CopyCounter&, const CopyCounter&) { return true; }
    friend bool operator!=(const CopyCounter&, const CopyCounter&) { return false; }
};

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

template <class Results>
SearchOutcome searchInto(const char* first, const char* last, const boost::regex& expression, Results& results,
                         std::string* failure) {
    try {
        return boost::regex_search(CountingIterator(first), CountingIterator(last), results, expression,
                                   boost::match_default | boost::match_any)
                   ? SearchOutcome::Found
                   : SearchOutcome::NotFound;
    } catch (const Cut& c) {
        if (c.outcome == SearchOutcome::Failed && failure) *failure = searchMemoryFailure;
        return c.outcome;
    } catch (const std::exception& e) {
        if (failure) *failure = e.what();
        return SearchOutcome::Failed;
    } catch (...) {
        if (failure) *failure = "unknown error";
        return SearchOutcome::Failed;
    }
}

}  // namespace

const char* const searchMemoryFailure = "the search needed more than 64 MB of memory";
static_assert(searchMemoryBound == std::size_t{64} << 20, "searchMemoryFailure names the bound");

SearchOutcome searchWithin(const char* first, const char* last, const boost::regex& expression,
                           const SearchLimits& limits, std::string* failure, std::chrono::nanoseconds* took) {
#ifdef CGP_STEPS_IN_REGISTER
    // The caller's r15, which this function must keep as it found it.
    struct KeepCallersRegister {
        std::int64_t saved = stepsLeft;
        ~KeepCallersRegister() { stepsLeft = saved; }
    } keep;
#endif
    const auto weight = static_cast<std::int64_t>(expression.mark_count());
    if (weight < lightWeight) {
        stepsLeft = watch.steps = firstSteps;
        watch.mostSteps = mostSteps;
    } else {
        stepsLeft = watch.steps = std::max<std::int64_t>(1, firstSteps * lightWeight / (weight + 1));
        watch.mostSteps = std::max<std::int64_t>(1, mostSteps * lightWeight / (weight + 1));
    }
    watch.started = watch.lastProcessorLook = 0;
    watch.processorStart = 0;
    watch.processorLimit = limits.processorTime.count();
    watch.deadline = limits.deadline;
    watch.bytes = 0;
    watch.cut = false;
    // The results of this thread's last search, reused: Boost's search without them makes
    // and frees a vector of its own every time, a few percent of a short search. With
    // match_any, as that search passes, the answer is the same. Only a rule that recurses
    // copies them, so only such a rule's search counts its copies: the others keep the
    // matcher that the library's allocator makes, a little faster.
    SearchOutcome outcome;
    if (expression.get_data().m_has_recursions) {
        thread_local boost::match_results<CountingIterator, CopyCounter<boost::sub_match<CountingIterator>>> counted;
        outcome = searchInto(first, last, expression, counted, failure);
    } else {
        thread_local boost::match_results<CountingIterator> results;
        outcome = searchInto(first, last, expression, results, failure);
    }
    if (took) *took = std::chrono::nanoseconds(charged());
    return outcome;
}

}  // namespace cgp
