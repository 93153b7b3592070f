// A bounded search answers as Boost's own search does, and one that would run on is cut
// at its bound, on the calling thread.

#include <time.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "filter/bounded_search.h"
#include "tests/filter/hostile_rules.h"
#include "tests/support/processor_time.h"
#include "tests/support/resident_memory.h"
#include "tests/support/sanitizer_build.h"

#if defined(TEST_UNDER_ASAN) || defined(TEST_UNDER_TSAN)
#define TEST_UNDER_ASAN_OR_TSAN true
#else
#define TEST_UNDER_ASAN_OR_TSAN false
#endif

namespace {

using cgp::SearchLimits;
using cgp::SearchOutcome;

// Boost's own build of the matcher, as the scan searched before the bound.
std::string libraryAnswer(const std::string& pattern, const std::string& line) {
    try {
        return boost::regex_search(line.data(), line.data() + line.size(), boost::regex(pattern)) ? "found"
                                                                                                  : "not found";
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::string boundedAnswer(const std::string& pattern, const std::string& line, const SearchLimits& limits = {}) {
    std::string failure;
    switch (cgp::searchWithin(line.data(), line.data() + line.size(), boost::regex(pattern), limits, &failure)) {
        case SearchOutcome::Found: return "found";
        case SearchOutcome::NotFound: return "not found";
        case SearchOutcome::Failed: return failure;
        case SearchOutcome::OverBound: return "over the bound";
        case SearchOutcome::PastDeadline: return "past the deadline";
    }
    return "?";
}

// The nested counted repeats before a negative lookahead that Boost's complexity limit does
// not stop: it runs for minutes on this line.
const std::string nested = "(?:(?:a{2,3}a{2,3}){2,3}(?:a{2,3}a{2,3}){2,3}){2,3}(?!\\D)";
const std::string nestedLine = std::string(110, 'a') + "c";

TEST(BoundedSearchTest, AnswersAsBoostsOwnSearch) {
    const std::string as(40, 'a');
    struct Case {
        std::string pattern, line;
    } cases[] = {
        {"b[aeiou]dy", "somebody"},
        {"^Subject:.*free", "Subject: a free offer"},
        {"^Subject:.*free", "X-Subject: free"},
        {"\\bword\\b", "swordfish"},
        {"(?i)CASE", "in case"},
        {"x*", ""},
        {"$", ""},
        {"a(?=b)", "ab"},
        {"(?<=a)b", "cb"},
        {"(a)\\1", "xaax"},
        {"[\\x80-\\xff]{2}", "caf\xc3\xa9"},
        {"\\Aend\\z", "end"},
        {"(?:^|\\s)your\\s", "to your door"},
        // Boost's own limits throw, and the text is Boost's.
        {"(a+)+$", as + "b a"},
        {"(x+x+)+y", std::string(40, 'x')},
        // The same nested rule, on a line short enough for Boost's limit to stop it.
        {nested, std::string(60, 'a') + "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern + " on " + c.line);
        EXPECT_EQ(boundedAnswer(c.pattern, c.line), libraryAnswer(c.pattern, c.line));
    }
    EXPECT_NE(libraryAnswer("(a+)+$", as + "b a"), "not found") << "the library's limit must throw here";
}

TEST(BoundedSearchTest, ASearchThatWouldRunForMinutesIsCutAtItsBound) {
    SearchLimits limits;
    limits.processorTime = std::chrono::milliseconds(200);
    const double start = testsupport::processorSeconds(CLOCK_THREAD_CPUTIME_ID);
    EXPECT_EQ(boundedAnswer(nested, nestedLine, limits), "over the bound");
    const double took = testsupport::processorSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
    EXPECT_GE(took, 0.2);
    EXPECT_LT(took, 1.0);
    // Nothing is left of it: the next search on the thread answers, and is not cut.
    EXPECT_EQ(boundedAnswer("a+c", nestedLine), "found");
    EXPECT_EQ(boundedAnswer(nested, std::string(32, 'a') + "1"), "found");
}

TEST(BoundedSearchTest, TheDeadlineCutsWhateverProcessorTimeIsLeft) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    SearchLimits limits;
    limits.processorTime = std::chrono::hours(1);
    limits.deadline = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec + 100'000'000;
    const double start = testsupport::processorSeconds(CLOCK_THREAD_CPUTIME_ID);
    EXPECT_EQ(boundedAnswer(nested, nestedLine, limits), "past the deadline");
    EXPECT_LT(testsupport::processorSeconds(CLOCK_THREAD_CPUTIME_ID) - start, 1.0);
    // A deadline passed does not stop a search short enough never to look at a clock.
    EXPECT_EQ(boundedAnswer("b[aeiou]dy", "somebody", limits), "found");
}

// A rule of thousands of groups does at one step what an ordinary rule does in thousands:
// the clocks are looked at all the same, and a search that would hold gigabytes fails.
TEST(BoundedSearchTest, RulesOfManyGroupsKeepTheBoundsOfTimeAndMemory) {
    struct Case {
        std::string rule, line, answer;
        double least;  // processor seconds
    } cases[] = {
        {filter_test::recursionChainRule(3000), filter_test::recursionChainLine(), "over the bound", 0.1},
        {filter_test::recursionChainRule(28000), filter_test::recursionChainLine(), cgp::searchMemoryFailure, 0},
        {filter_test::recursionRowRule(), filter_test::recursionRowLine(), cgp::searchMemoryFailure, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule.substr(0, 40));
        const boost::regex expression(c.rule);
        const double start = testsupport::processorSeconds(CLOCK_THREAD_CPUTIME_ID);
        std::string failure;
        std::chrono::nanoseconds took{0};
        const SearchOutcome outcome = cgp::searchWithin(c.line.data(), c.line.data() + c.line.size(), expression,
                                                        SearchLimits{}, &failure, &took);
        const double spent = testsupport::processorSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
        EXPECT_EQ(outcome == SearchOutcome::Failed ? failure : outcome == SearchOutcome::OverBound ? "over the bound" : "?",
                  c.answer);
        EXPECT_GE(spent, c.least);
        EXPECT_LT(spent, 0.5);
        // It is charged what it took, give or take the clocks' steps.
        EXPECT_GE(took.count() * 1e-9, c.least);
        EXPECT_LT(took.count() * 1e-9, spent + 0.01);
    }
    // A search too short to look at a clock is charged nothing.
    const std::string line = "x somebody";
    std::chrono::nanoseconds took{1};
    EXPECT_EQ(cgp::searchWithin(line.data(), line.data() + line.size(), boost::regex("b[aeiou]dy"), SearchLimits{},
                                nullptr, &took),
              SearchOutcome::Found);
    EXPECT_EQ(took.count(), 0);
}

// The memory a search holds is its own: past the bound it fails and gives it all back, so
// the process's peak stays within the bound however often it happens.
TEST(BoundedSearchTest, ASearchPastTheMemoryBoundGivesItsMemoryBack) {
    if (TEST_UNDER_ASAN_OR_TSAN)
        GTEST_SKIP() << "a sanitizer's allocator keeps freed memory aside, so the peak is not the search's";
    const boost::regex expression(filter_test::recursionRowRule());
    const std::string line = filter_test::recursionRowLine();
    if (!testsupport::resetPeakResident()) GTEST_SKIP() << "no way to reset the peak";
    const long before = testsupport::residentKilobytes();
    for (int i = 0; i < 5; ++i) {
        std::string failure;
        EXPECT_EQ(cgp::searchWithin(line.data(), line.data() + line.size(), expression, SearchLimits{}, &failure),
                  SearchOutcome::Failed);
        EXPECT_EQ(failure, cgp::searchMemoryFailure);
    }
    // Boost alone would have taken 1.5 GB.
    EXPECT_LE(testsupport::peakResidentKilobytes() - before, 64 * 1024) << "peak resident KB over what was resident before";
}

// Values the caller holds across searches, as many as there are registers to keep them in,
// come back unchanged, whether the search answered, was cut or failed in the library: the
// search keeps its count of steps in a register of its own. The searches are called from
// here, with nothing between that would save the registers on its own.
struct Search {
    boost::regex expression;
    std::string line;
};

[[gnu::noinline]] std::int64_t sumAcrossSearches(const volatile std::int64_t* in, const std::vector<Search>& searches,
                                                 const SearchLimits& limits) {
    const std::int64_t a = in[0], b = in[1], c = in[2], d = in[3], e = in[4], f = in[5], g = in[6], h = in[7];
    for (const Search& s : searches)
        cgp::searchWithin(s.line.data(), s.line.data() + s.line.size(), s.expression, limits);
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h;
}

TEST(BoundedSearchTest, TheCallersValuesOutliveTheSearch) {
    const std::vector<Search> searches = {{boost::regex("b[aeiou]dy"), "x somebody"},
                                          {boost::regex(nested), nestedLine},
                                          {boost::regex("(a+)+$"), std::string(40, 'a') + "b a"}};
    SearchLimits limits;
    limits.processorTime = std::chrono::milliseconds(20);
    volatile std::int64_t in[8] = {3, 5, 7, 11, 13, 17, 19, 23};
    EXPECT_EQ(sumAcrossSearches(in, searches, limits), 3 + 10 + 21 + 44 + 65 + 102 + 133 + 184);
}

// Each thread's search has a bound of its own: a search cut on one thread leaves the
// searches of another as they are.
TEST(BoundedSearchThreadTest, SearchesOnOtherThreadsKeepTheirOwnBounds) {
    std::atomic<int> wrong{0};
    std::atomic<bool> stop{false};
    std::thread ordinary([&] {
        while (!stop) {
            if (boundedAnswer("b[aeiou]dy", "x somebody") != "found") ++wrong;
        }
    });
    SearchLimits limits;
    limits.processorTime = std::chrono::milliseconds(100);
    std::vector<std::thread> cut;
    std::atomic<int> cuts{0};
    for (int i = 0; i < 2; ++i)
        cut.emplace_back([&] { cuts += boundedAnswer(nested, nestedLine, limits) == "over the bound"; });
    for (std::thread& t : cut) t.join();
    stop = true;
    ordinary.join();
    EXPECT_EQ(cuts, 2);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
