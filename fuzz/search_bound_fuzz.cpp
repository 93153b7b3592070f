// Random Boost patterns and lines, spelled by the input bytes, some lines repeated up to the
// tested length, some patterns made heavy with thousands of groups and recursions: every
// bounded search must end within its bound and a margin of this thread's processor time,
// hold no more than its memory bound at any moment, and every one that answers must answer
// as Boost's own build of the matcher does, the library's error text included.
#include <time.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <boost/regex.hpp>
#include <sanitizer/allocator_interface.h>

#include "filter/bounded_search.h"
#include "filter/message_scan.h"
#include "filter/regex_compile_hang.h"
#include "tests/support/regex_grammar.h"

namespace {

// Short, so that a run meets many searches that are cut; the margin covers the steps
// between two looks at the clock in a sanitizer build and a look that comes late.
constexpr std::int64_t boundNanoseconds = 20'000'000;
constexpr std::int64_t marginNanoseconds = 500'000'000;

std::int64_t processorNanoseconds() {
    struct timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The bytes held by the process's allocations, and their peak since it was last set: the
// sanitizer's allocator calls these on every allocation and release.
// libFuzzer's own thread allocates now and then too.
std::atomic<std::int64_t> held{0};
std::atomic<std::int64_t> peak{0};

void onAllocate(const volatile void*, std::size_t size) {
    const std::int64_t now = held += static_cast<std::int64_t>(size);
    if (now > peak) peak = now;
}

void onFree(const volatile void* p) {
    held -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(p)));
}

// Thousands of groups and recursions around the grammar's patterns: each step of such a
// rule copies the match results of all its groups.
std::string heavy(testsupport::RegexGrammar& grammar, const std::function<unsigned(unsigned)>& next) {
    std::string empties;
    for (unsigned i = 4u << next(12); i > 0; --i) empties += "()";
    switch (next(3)) {
        case 0: {
            // A chain of recursions through groups of their own, then the groups.
            std::string rule = "(?(DEFINE)";
            const unsigned depth = 1 + next(60);
            for (unsigned k = 1; k < depth; ++k) rule += "((?" + std::to_string(k + 1) + "))";
            return rule + "(" + grammar.pattern() + ")" + empties + ")" + grammar.pattern() + "(?1)";
        }
        case 1: {
            // A row of recursions, each leaving a copy of the groups behind.
            std::string rule = grammar.pattern() + empties;
            for (unsigned i = 1u << next(12); i > 0; --i) rule += "(?1)";
            return rule + grammar.pattern();
        }
        default:
            // A group that recurses into itself.
            return "(" + grammar.pattern() + "(?1)?" + grammar.pattern() + ")" + empties;
    }
}

std::string libraryAnswer(const std::string& line, const boost::regex& expression) {
    try {
        return boost::regex_search(line.data(), line.data() + line.size(), expression) ? "found" : "not found";
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(onAllocate, onFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    auto next = [&](unsigned n) { return at < size ? data[at++] % n : 0u; };
    testsupport::RegexGrammar grammar(next);
    std::vector<boost::regex> expressions;
    for (unsigned i = 1 + next(3); i > 0; --i) {
        std::string pattern = next(4) == 0 ? heavy(grammar, next) : grammar.pattern();
        if (cgp::compileNeverEnds(pattern, boost::regex::perl)) continue;
        try {
            expressions.emplace_back(pattern, boost::regex::perl | (next(2) ? boost::regex::icase : 0));
        } catch (const std::exception&) {
        }
    }
    cgp::SearchLimits limits;
    limits.processorTime = std::chrono::nanoseconds(boundNanoseconds);
    for (int l = 0; l < 6; ++l) {
        std::string line = grammar.line();
        // Long lines of one text repeated are where searches grow costly.
        if (!line.empty() && next(3) == 0) {
            std::size_t length = 64u << next(7);
            while (line.size() < length) line += line;
            line.resize(std::min(length, cgp::maxTestedLine));
        }
        for (const boost::regex& expression : expressions) {
            std::string failure;
            const std::int64_t before = held;
            peak = before;
            const std::int64_t start = processorNanoseconds();
            cgp::SearchOutcome outcome =
                cgp::searchWithin(line.data(), line.data() + line.size(), expression, limits, &failure);
            const std::int64_t took = processorNanoseconds() - start;
            if (took > boundNanoseconds + marginNanoseconds) {
                std::fprintf(stderr, "search of /%.200s/ took %lld ms\n", expression.str().c_str(),
                             static_cast<long long>(took / 1'000'000));
                std::abort();
            }
            if (peak - before > static_cast<std::int64_t>(cgp::searchMemoryBound)) {
                std::fprintf(stderr, "search of /%.200s/ held %lld MB\n", expression.str().c_str(),
                             static_cast<long long>((peak - before) / (1 << 20)));
                std::abort();
            }
            if (outcome == cgp::SearchOutcome::OverBound || outcome == cgp::SearchOutcome::PastDeadline ||
                (outcome == cgp::SearchOutcome::Failed && failure == cgp::searchMemoryFailure))
                continue;
            // It answered within the bound, so Boost's own build answers as fast.
            std::string bounded = outcome == cgp::SearchOutcome::Found      ? "found"
                                  : outcome == cgp::SearchOutcome::NotFound ? "not found"
                                                                            : failure;
            if (bounded != libraryAnswer(line, expression)) {
                std::fprintf(stderr, "/%s/: bounded %s, Boost %s\n", expression.str().c_str(), bounded.c_str(),
                             libraryAnswer(line, expression).c_str());
                std::abort();
            }
        }
    }
    return 0;
}
