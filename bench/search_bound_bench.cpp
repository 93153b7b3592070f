// The bounded search against Boost's own, on the 1,363 regular-expression rules of Debian's
// spamassassin package (replace tags expanded) and a folder of real messages (the first
// argument, by default /tmp/mail-corpus; bash scripts/mail-corpus.sh makes it), roughened as
// scan_bench roughens them. Four measurements, each can be run alone:
//
//   --answers  every line the scan tests against every rule it meets: the answer of the
//              bounded search must be Boost's own (found, not found, or the library's error
//              text), search by search; prints the slowest searches of Boost's own build.
//   --speed    the scan without and with the final prefilter, each through Boost's own
//              build (as before the bound) and through the bounded search, in rounds that
//              run all four back to back: the bare loop's cost of the bound and the
//              prefilter's ratio before and after.
//   --bare library|bounded
//              one bare scan of every message, Boost's own build or the bounded search,
//              and nothing else: for counting instructions (valgrind --tool=callgrind),
//              which a busy machine does not disturb.
//   --bare-cost ROUNDS
//              the bare scan through Boost's own build and through the bounded search, ten
//              messages at a time, each ROUNDS times: the bound's cost alone, without the
//              prefilter's build, and steady to a percent.
//   --hostile  crafted lines against the rules at every stage of the prefilter: the time
//              to answer one message of each, and the answer rate under a stream of
//              messages of 50 such lines.
//
// Fails when an answer differs.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "built_prefilter.h"
#include "filter/bounded_search.h"
#include "filter/ext_filter.h"
#include "filter/filter_settings.h"
#include "filter/message_scan.h"
#include "foundation/read_line.h"
#include "real_mail.h"
#include "spamassassin_rules.h"
#include "timing.h"

namespace {

const int kMaxBodyLines = 50;

// A rule of nested counted repeats before a negative lookahead, which Boost's own
// complexity limit does not stop on a line of a hundred letters.
const char* const nestedRule = "(?:(?:a{2,3}a{2,3}){2,3}(?:a{2,3}a{2,3}){2,3}){2,3}(?!\\D)";

double nowProcessor() {
    struct timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

std::string outcomeText(cgp::SearchOutcome outcome, const std::string& failure) {
    switch (outcome) {
        case cgp::SearchOutcome::Found: return "found";
        case cgp::SearchOutcome::NotFound: return "not found";
        case cgp::SearchOutcome::Failed: return "failed: " + failure;
        case cgp::SearchOutcome::OverBound: return "cut at the bound";
        case cgp::SearchOutcome::PastDeadline: return "cut at the deadline";
    }
    return "?";
}

struct Slow {
    double measured, least;
    std::string rule, message;
    const boost::regex* pattern;
    std::string line;
};

// The least processor time of a few searches: one measurement may hold a page fault or time
// the machine took from the thread, and the bound must be compared with the search's own cost.
double leastTimeOf(const boost::regex& pattern, const std::string& line) {
    double least = 1e9;
    for (int i = 0; i < 5; ++i) {
        double start = nowProcessor();
        try {
            boost::regex_search(line.data(), line.data() + line.size(), pattern);
        } catch (const std::exception&) {
        }
        least = std::min(least, nowProcessor() - start);
    }
    return least;
}

struct RuleTotal {
    double measured, least;
    const FilterSettings::Rule* rule;
    std::size_t message;
};

bool compareAnswers(const FilterSettings& rules, const std::vector<std::string>& mail,
                    const std::vector<std::string>& names) {
    std::size_t searches = 0, differ = 0, failed = 0, over1ms = 0, over10ms = 0;
    double libraryTotal = 0;
    std::vector<Slow> slow;  // measured over 1 ms
    // By rule, its searches' time on the message at hand; the heaviest totals are timed again.
    std::map<const FilterSettings::Rule*, double> totals;
    std::vector<RuleTotal> heavy;
    for (std::size_t n = 0; n < mail.size(); ++n) {
        totals.clear();
        const std::vector<bench::TestedLine> lines = bench::testedLines(mail[n], kMaxBodyLines);
        for (const bench::TestedLine& line : lines) {
            for (const auto* list : {line.body ? &rules.bodyRules() : &rules.headerRules(), &rules.fullRules()}) {
                for (const FilterSettings::Rule& rule : *list) {
                    const char* first = line.text.data();
                    const char* last = first + line.text.size();
                    std::string library;
                    double start = nowProcessor();
                    try {
                        library = boost::regex_search(first, last, rule.pattern) ? "found" : "not found";
                    } catch (const std::exception& e) {
                        library = std::string("failed: ") + e.what();
                    }
                    double took = nowProcessor() - start;
                    std::string failure;
                    std::string bounded = outcomeText(
                        cgp::searchWithin(first, last, rule.pattern, cgp::SearchLimits{}, &failure), failure);
                    ++searches;
                    libraryTotal += took;
                    totals[&rule] += took;
                    failed += library[0] == 'f';
                    if (took > 0.001) slow.push_back({took, 0, rule.name, names[n], &rule.pattern, line.text});
                    if (bounded != library && ++differ <= 5)
                        std::printf("ANSWER DIFFERS: rule %s on a line of %s: Boost %s, bounded %s\n",
                                    rule.name.c_str(), names[n].c_str(), library.c_str(), bounded.c_str());
                }
            }
        }
        for (const auto& [rule, total] : totals)
            if (total > 0.001) heavy.push_back({total, 0, rule, n});
    }
    // Each line again, the least of 5, for the totals first measured over 1 ms.
    for (RuleTotal& h : heavy) {
        for (const bench::TestedLine& line : bench::testedLines(mail[h.message], kMaxBodyLines)) {
            const auto& own = line.body ? rules.bodyRules() : rules.headerRules();
            const auto& full = rules.fullRules();
            bool meets = (h.rule >= own.data() && h.rule < own.data() + own.size()) ||
                         (h.rule >= full.data() && h.rule < full.data() + full.size());
            if (meets) h.least += leastTimeOf(h.rule->pattern, line.text);
        }
    }
    std::sort(heavy.begin(), heavy.end(), [](const RuleTotal& a, const RuleTotal& b) { return a.least > b.least; });
    for (Slow& s : slow) {
        s.least = leastTimeOf(*s.pattern, s.line);
        over1ms += s.least > 0.001;
        over10ms += s.least > 0.010;
    }
    std::sort(slow.begin(), slow.end(), [](const Slow& a, const Slow& b) { return a.least > b.least; });
    if (slow.size() > 10) slow.resize(10);
    std::printf("answers: %zu searches of %zu messages (%.1f s in Boost's own build), %zu failing in the library;\n"
                "  %zu take over 1 ms, %zu over 10 ms (the least of 5 more tries of those first measured over 1 ms);\n"
                "  bound %lld ms; answers that differ: %zu\n",
                searches, mail.size(), libraryTotal, failed, over1ms, over10ms,
                static_cast<long long>(cgp::searchTimeBound.count()), differ);
    std::printf("  slowest searches of Boost's own build (processor time, least of 5 more / as first measured):\n");
    for (const Slow& s : slow)
        std::printf("    %8.3f ms %8.3f ms  %s on %s\n", s.least * 1e3, s.measured * 1e3, s.rule.c_str(),
                    s.message.c_str());
    std::printf("  the heaviest totals of one rule's searches on one message (each line the least of 5 / as first\n"
                "  measured), of %zu first measured over 1 ms; budget %lld ms:\n",
                heavy.size(), static_cast<long long>(cgp::ruleTimeBudget.count()));
    for (std::size_t i = 0; i < heavy.size() && i < 10; ++i)
        std::printf("    %8.3f ms %8.3f ms  %s on %s\n", heavy[i].least * 1e3, heavy[i].measured * 1e3,
                    heavy[i].rule->name.c_str(), names[heavy[i].message].c_str());
    return differ == 0;
}

std::string answerOf(const cgp::ScanResult& result) {
    std::string text;
    for (const std::string& line : result.lines) text += line + "\n";
    return text;
}

// Processor seconds to scan every message with scanner; the answers go to answers.
double scanAll(cgp::MessageScanner& scanner, const FilterSettings& rules, const cgp::RulesPrefilter* prefilter,
               const std::vector<std::string>& mail, std::vector<std::string>& answers) {
    answers.assign(mail.size(), std::string());
    return cpuSecondsFor([&] {
        for (std::size_t n = 0; n < mail.size(); ++n) {
            std::istringstream message(mail[n]);
            cgp::ExtFilter::skipEnvelope(message);
            answers[n] = answerOf(scanner.scan(message, rules, false, static_cast<unsigned>(n), prefilter));
        }
    });
}

bool compareSpeed(const FilterSettings& rules, const bench::Built& built, const std::vector<std::string>& mail,
                  int rounds) {
    struct Way {
        const char* name;
        bool library;
        const cgp::RulesPrefilter* prefilter;
        std::vector<double> seconds;
        std::vector<std::string> answers;
    };
    std::vector<Way> ways = {{"bare, Boost's own build (before)", true, nullptr, {}, {}},
                             {"bare, bounded search (after)", false, nullptr, {}, {}},
                             {"prefilter, Boost's own build (before)", true, built.prefilter.get(), {}, {}},
                             {"prefilter, bounded search (after)", false, built.prefilter.get(), {}, {}}};
    std::vector<double> bareCost, ratioBefore, ratioAfter;
    for (int round = 0; round < rounds; ++round) {
        for (Way& way : ways) {
            cgp::MessageScanner scanner;
            scanner.setLibrarySearchForBenchmarks(way.library);
            way.seconds.push_back(scanAll(scanner, rules, way.prefilter, mail, way.answers));
        }
        bareCost.push_back(ways[1].seconds.back() / ways[0].seconds.back());
        ratioBefore.push_back(ways[0].seconds.back() / ways[2].seconds.back());
        ratioAfter.push_back(ways[1].seconds.back() / ways[3].seconds.back());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("speed: %zu messages, %d rounds, processor time of the scanning thread (best, median):\n", mail.size(),
                rounds);
    for (const Way& way : ways)
        std::printf("  %-40s %8.1f messages/s  %8.1f messages/s\n", way.name,
                    mail.size() / *std::min_element(way.seconds.begin(), way.seconds.end()),
                    mail.size() / median(way.seconds));
    auto spread = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        char text[64];
        std::snprintf(text, sizeof text, "%.3f (%.3f to %.3f)", v[v.size() / 2], v.front(), v.back());
        return std::string(text);
    };
    std::printf("  bare loop, bounded / Boost's own, median of rounds:   %s\n", spread(bareCost).c_str());
    std::printf("  prefilter's ratio to the bare loop, before:          %s\n", spread(ratioBefore).c_str());
    std::printf("  prefilter's ratio to the bare loop, after:           %s\n", spread(ratioAfter).c_str());
    std::size_t differ = 0;
    for (std::size_t n = 0; n < mail.size(); ++n)
        for (const Way& way : ways) differ += way.answers[n] != ways[0].answers[n];
    std::printf("  answers that differ from the bare loop's before: %zu\n", differ);
    return differ == 0;
}

// The bare loop through Boost's own build and through the bounded search, taking turns
// every few messages, each turn run `rounds` times with the two taking turns to go first.
// Each way's time is the sum over the turns of its least time: the machine may take from a
// thread a hundred milliseconds at a time, counted as the thread's own, and the least of a
// few runs leaves that out, as the clock speed's drift falls on both alike.
bool compareBareCost(const FilterSettings& rules, const std::vector<std::string>& mail, int rounds) {
    const std::size_t kTurn = 10;
    double library = 0, bounded = 0;
    std::vector<std::string> before(mail.size()), after(mail.size());
    cgp::MessageScanner libraryScanner, boundedScanner;
    libraryScanner.setLibrarySearchForBenchmarks(true);
    for (std::size_t from = 0; from < mail.size(); from += kTurn) {
        const std::vector<std::string> turn(mail.begin() + from, mail.begin() + std::min(mail.size(), from + kTurn));
        double leastLibrary = 1e9, leastBounded = 1e9;
        std::vector<std::string> answers;
        for (int round = 0; round < rounds; ++round) {
            const bool libraryFirst = round % 2 == 0;
            for (bool useLibrary : {libraryFirst, !libraryFirst}) {
                double& least = useLibrary ? leastLibrary : leastBounded;
                cgp::MessageScanner& scanner = useLibrary ? libraryScanner : boundedScanner;
                least = std::min(least, scanAll(scanner, rules, nullptr, turn, answers));
                std::copy(answers.begin(), answers.end(), (useLibrary ? before : after).begin() + from);
            }
        }
        library += leastLibrary;
        bounded += leastBounded;
    }
    std::printf("bare loop, %zu messages, each %zu run %d times: Boost's own build %.3f s, bounded search %.3f s\n"
                "  (sums of least times); bounded / Boost's own %.3f; answers that differ: %s\n",
                mail.size(), kTurn, rounds, library, bounded, bounded / library, before == after ? "none" : "SOME");
    return before == after;
}

// A message holding lines, and the answer rate of a stream of such messages.
std::string messageOf(const std::vector<std::string>& lines) {
    std::string m = "Subject: hello\n\n";
    for (const std::string& line : lines) m += line + "\n";
    return m;
}

void hostile(const FilterSettings& rules, const bench::Built& built) {
    std::string onan = "your m";
    while (onan.size() < 100) onan += "\xc1\xb6";
    std::string lotto = "claim ";
    while (lotto.size() + 3 <= cgp::maxTestedLine) lotto += "of ";
    std::string nested = std::string(110, 'a') + "c";
    struct Case {
        const char* what;
        std::vector<std::string> lines;
    };
    std::vector<Case> cases = {
        {"one look-alike line (__YOUR_ONAN)", {onan}},
        {"50 look-alike lines", std::vector<std::string>(50, onan)},
        {"one line of claim-of (__LOTTO_WINNINGS)", {lotto}},
        {"one nested-lookahead line (Nested)", {nested}},
        {"50 lines of each of the three", {}},
    };
    for (int i = 0; i < 50; ++i) cases.back().lines.insert(cases.back().lines.end(), {onan, lotto, nested});
    cases.insert(cases.begin() + 3, {"50 claim-of lines", std::vector<std::string>(50, lotto)});
    cases.insert(cases.begin() + 5, {"50 nested-lookahead lines", std::vector<std::string>(50, nested)});
    struct Stage {
        const char* name;
        const cgp::RulesPrefilter* prefilter;
    };
    const std::vector<Stage> stages = {
        {"bare", nullptr}, {"first stage", built.firstStage.get()}, {"final", built.prefilter.get()}};
    // Each case as a stream of messages to one scanner, as in the filter, so that a rule set
    // aside stays aside: the first message's time, then the answer rate of the others. The
    // scan's log lines come first; the table is printed once they are all written.
    const int kStream = 10;
    std::string table = "hostile messages, wall-clock time: the first message's answer / messages per second after it\n";
    char cell[160];
    std::snprintf(cell, sizeof cell, "  %-40s", "");
    table += cell;
    for (const Stage& stage : stages) {
        std::snprintf(cell, sizeof cell, " %22s", stage.name);
        table += cell;
    }
    table += "\n";
    for (const Case& c : cases) {
        std::snprintf(cell, sizeof cell, "  %-40s", c.what);
        table += cell;
        const std::string text = messageOf(c.lines);
        for (const Stage& stage : stages) {
            if (!stage.prefilter && stage.name != std::string("bare")) {
                std::snprintf(cell, sizeof cell, " %22s", "-");
                table += cell;
                continue;
            }
            cgp::MessageScanner scanner;
            double first = 0;
            double all = secondsFor([&] {
                for (int i = 0; i < kStream; ++i) {
                    double took = secondsFor([&] {
                        std::istringstream in(text);
                        scanner.scan(in, rules, false, static_cast<unsigned>(i + 1), stage.prefilter);
                    });
                    if (i == 0) first = took;
                }
            });
            std::snprintf(cell, sizeof cell, " %9.3f s / %6.1f /s", first, (kStream - 1) / (all - first));
            table += cell;
        }
        table += "\n";
    }
    std::fflush(stdout);
    std::printf("%s", table.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::string mailFolder = "/tmp/mail-corpus";
    bool answers = false, speed = false, hostileToo = false;
    std::string bare;
    int bareCostRounds = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--bare" && i + 1 < argc) bare = argv[++i];
        else if (arg == "--bare-cost" && i + 1 < argc) bareCostRounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--answers") answers = true;
        else if (arg == "--speed") speed = true;
        else if (arg == "--hostile") hostileToo = true;
        else mailFolder = arg;
    }
    if (!answers && !speed && !hostileToo && bare.empty() && bareCostRounds == 0) answers = speed = hostileToo = true;
    if (!std::filesystem::exists(bench::spamAssassinFolder)) {
        std::printf("needs the spamassassin package: apt-get install spamassassin\n");
        return 1;
    }
    std::vector<std::string> names, mail = bench::realMail(mailFolder, names);
    if (mail.empty() && (answers || speed)) {
        std::printf("no real mail in %s: bash scripts/mail-corpus.sh fills it\n", mailFolder.c_str());
        return 1;
    }
    std::size_t count = 0;
    const std::string text = bench::spamAssassinRules(100000, kMaxBodyLines, count);
    auto read = [](const std::string& rulesText, FilterSettings& rules) {
        std::istringstream in(rulesText);
        rules.read(in);
    };
    auto build = [](const FilterSettings& rules) {
        std::fflush(stdout);
        bench::Built built = bench::buildPrefilter(rules);
        if (!built.prefilter) std::printf("the prefilter was not built\n");
        return built;
    };
    std::printf("%zu rules, %zu messages\n", count, mail.size());
    if (!bare.empty()) {
        FilterSettings rules;
        read(text, rules);
        cgp::MessageScanner scanner;
        scanner.setLibrarySearchForBenchmarks(bare == "library");
        std::vector<std::string> answered;
        std::printf("bare scan, %s: %.2f s of processor time\n", bare == "library" ? "Boost's own build" : "bounded search",
                    scanAll(scanner, rules, nullptr, mail, answered));
        return 0;
    }
    if (bareCostRounds > 0) {
        FilterSettings rules;
        read(text, rules);
        return compareBareCost(rules, mail, bareCostRounds) ? 0 : 1;
    }
    bool same = true;
    if (answers || speed) {
        FilterSettings rules;
        read(text, rules);
        if (answers) same = compareAnswers(rules, mail, names) && same;
        if (speed) {
            bench::Built built = build(rules);
            if (!built.prefilter) return 1;
            same = compareSpeed(rules, built, mail, 3) && same;
        }
    }
    if (hostileToo) {
        // In FULL, the last section.
        FilterSettings rules;
        read(text + "  Nested  /" + nestedRule + "/\n", rules);
        bench::Built built = build(rules);
        if (!built.prefilter) return 1;
        hostile(rules, built);
    }
    if (!same) std::printf("FAILED: the bounded search answered differently\n");
    return same ? 0 : 1;
}
