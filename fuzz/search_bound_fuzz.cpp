// Random Boost patterns and lines, spelled by the input bytes, some lines repeated up to the
// tested length: every bounded search must end within its bound and a margin of this
// thread's processor time, and every one that answers must answer as Boost's own build of
// the matcher does, the library's error text included.
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <boost/regex.hpp>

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

std::string libraryAnswer(const std::string& line, const boost::regex& expression) {
    try {
        return boost::regex_search(line.data(), line.data() + line.size(), expression) ? "found" : "not found";
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    auto next = [&](unsigned n) { return at < size ? data[at++] % n : 0u; };
    testsupport::RegexGrammar grammar(next);
    std::vector<boost::regex> expressions;
    for (unsigned i = 1 + next(3); i > 0; --i) {
        std::string pattern = grammar.pattern();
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
            const std::int64_t start = processorNanoseconds();
            cgp::SearchOutcome outcome =
                cgp::searchWithin(line.data(), line.data() + line.size(), expression, limits, &failure);
            const std::int64_t took = processorNanoseconds() - start;
            if (took > boundNanoseconds + marginNanoseconds) {
                std::fprintf(stderr, "search of /%s/ took %lld ms\n", expression.str().c_str(),
                             static_cast<long long>(took / 1'000'000));
                std::abort();
            }
            if (outcome == cgp::SearchOutcome::OverBound || outcome == cgp::SearchOutcome::PastDeadline) continue;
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
