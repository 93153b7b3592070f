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
//   --hostile  crafted messages against the rules at every stage of the prefilter (one of
//              them against many rules at once), and rules of thousands of groups added
//              to them: the time to answer the first message, its log lines, the peak
//              memory meanwhile, whether an ordinary message answers after it as before,
//              and the rate under a stream of them.
//
// Fails when an answer differs.
#include <time.h>

#include <unistd.h>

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
#include "tests/support/resident_memory.h"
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

// A message holding lines in its body, and headers (whole header lines) before its Subject.
std::string messageOf(const std::vector<std::string>& lines, const std::vector<std::string>& headers = {}) {
    std::string m;
    for (const std::string& header : headers) m += header + "\n";
    m += "Subject: hello\n\n";
    for (const std::string& line : lines) m += line + "\n";
    return m;
}

// head, then piece as often as fits, then tail: a line of at most the tested length.
std::string pumped(const std::string& head, const std::string& piece, const std::string& tail) {
    std::string line = head;
    while (line.size() + piece.size() + tail.size() <= cgp::maxTestedLine) line += piece;
    return line + tail;
}

// One message against many of the rules at once. Each shape below was found by repeating a
// piece of a line of real mail that a rule matches, until the rule's search on the line took
// long and the final prefilter still named the rule for it; the comments give the processor
// time of one search on the line. Each shape comes as many times as brings its rules to
// their budget of 100 ms a message, within the header's 102,400 bytes (24 lines of the
// tested length, then the Subject line) and the 51 body lines that MAXBODYLINES 50 tests.
// The last header lines are of shapes that only rules the prefilter keeps out find slow:
// they weigh before it is in service.
struct Crafted {
    std::vector<std::string> headers, body;
};

Crafted manyRulesMessage() {
    Crafted m;
    auto add = [](std::vector<std::string>& to, int times, const std::string& line) {
        to.insert(to.end(), static_cast<std::size_t>(times), line);
    };
    // __REPTO_QUOTE /".*"\s*\</, over 100 ms: quotes without the angle bracket.
    add(m.headers, 1, pumped("Content-Type: text/plain; charset=\"iso-8859-1", "\"", " ; format="));
    // HK_RANDOM_FROM, HK_RANDOM_ENVFROM and HK_RANDOM_REPLYTO, one pattern searched once for
    // the three, 19 ms: form feeds.
    add(m.headers, 6, pumped("  ", "\f", "  g7MC\xe9" "dZ07070 for <zzz"));
    // __FROM_RUNON /\S+<\w+/, 12 ms: one long word before the bracket.
    add(m.headers, 9, pumped("  (8.11.6/8.11.6) with ESMTP id g826", "juZ", "22846 for\xf8<zzz"));
    // FROM_LOCAL_DIGITS, FROM_LOCAL_HEX and __NAME_EQ_EMAIL, 19 ms each; FROM_LOCAL_NOVOWEL,
    // MSGID_MULTIPLE_AT and __MSGID_NOFQDN1, 12 to 18 ms.
    add(m.headers, 5, pumped("From: ", "1", ""));
    add(m.headers, 2, pumped("From: ", "bcdfgjklmnpqrstvwxz", "x"));
    add(m.headers, 1, pumped("Message-ID: ", "<", ""));
    // __LOTTO_WINNINGS, over 100 ms: small words between a verb and a noun it does not end on.
    add(m.body, 2, pumped("claim ", "of ", "grants"));
    // __FILL_THIS_FORM_SHORT2 and __FILL_THIS_FORM_LONG2, 30 ms each.
    add(m.body, 7, pumped("contact ", "TeLe", "phone #, Fax #,"));
    // OBSCURED_EMAIL /\w+\^\S+\(\w{2,4}\b/, 12 ms.
    add(m.body, 12, pumped("sbex^krag(", "p", "b\x01"));
    // __TVD_PH_BODY_ACCOUNTS_POST, 4 ms, on the body lines left.
    add(m.body, 30, pumped("activat", " suspend", " accountss"));
    return m;
}

// What the process writes on its standard output while one object lives, kept in a file.
class OutputKept {
public:
    OutputKept() : file(std::tmpfile()) {
        std::fflush(stdout);
        saved = dup(1);
        dup2(fileno(file), 1);
    }
    ~OutputKept() {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        std::fclose(file);
    }
    std::string text() {
        std::fflush(stdout);
        std::string all;
        std::rewind(file);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) all.append(buffer, n);
        return all;
    }

private:
    std::FILE* file;
    int saved;
};

// The log lines of a scan, each kind once with its count, Boost's long texts cut short.
std::string logSummary(const std::string& log) {
    std::vector<std::pair<std::string, int>> kinds;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        line = line.substr(line.find(']') + 2);
        if (line.size() > 110) line = line.substr(0, 107) + "...";
        auto known = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == line; });
        if (known == kinds.end()) kinds.push_back({line, 1});
        else ++known->second;
    }
    std::string text;
    for (const auto& [line, count] : kinds) text += "      " + std::to_string(count) + " x " + line + "\n";
    return text.empty() ? "      (no log line)\n" : text;
}

std::string answerOf(cgp::MessageScanner& scanner, const FilterSettings& rules, const std::string& message,
                     const cgp::RulesPrefilter* prefilter, unsigned number) {
    std::istringstream in(message);
    return answerOf(scanner.scan(in, rules, false, number, prefilter));
}

// Crafted messages at every stage of the prefilter, each as the first message of a fresh
// scanner and then as a stream of messages to it: the first one's time to answer, its log
// lines, the process's peak memory meanwhile over what was resident before, whether an
// ordinary message that a rule matches answers after it as before, and the stream's rate.
struct HostileCase {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> headers = {};
};

void hostile(const char* ruleSet, const FilterSettings& rules, const bench::Built& built,
             const std::vector<HostileCase>& cases) {
    const std::string probe = messageOf({"Please claim your winnings now.", "Buy it now, your jackpot awaits"});
    struct Stage {
        const char* name;
        const cgp::RulesPrefilter* prefilter;
    };
    const std::vector<Stage> stages = {
        {"bare", nullptr}, {"first stage", built.firstStage.get()}, {"final", built.prefilter.get()}};
    const int kStream = 10;
    std::printf("hostile messages, rules %s (wall-clock time; peak memory over what was resident before):\n", ruleSet);
    for (const HostileCase& c : cases) {
        std::printf("  %s\n", c.what);
        const std::string text = messageOf(c.lines, c.headers);
        for (const Stage& stage : stages) {
            if (!stage.prefilter && stage.name != std::string("bare")) continue;
            cgp::MessageScanner fresh, scanner;
            const std::string probeBefore = answerOf(fresh, rules, probe, stage.prefilter, 1);
            const long resident = testsupport::residentKilobytes();
            const bool peakKnown = testsupport::resetPeakResident();
            std::string log, probeAfter;
            double first = 0, rest = 0;
            long peak = 0;
            {
                OutputKept output;
                first = secondsFor([&] { answerOf(scanner, rules, text, stage.prefilter, 1); });
                peak = peakKnown ? testsupport::peakResidentKilobytes() - resident : -1;
                log = output.text();
                probeAfter = answerOf(scanner, rules, probe, stage.prefilter, 2);
                rest = secondsFor([&] {
                    for (int i = 1; i < kStream; ++i) answerOf(scanner, rules, text, stage.prefilter, 3);
                });
            }
            std::printf("    %-12s first %7.3f s, peak %6.1f MB, then %7.1f messages/s; the ordinary message after "
                        "it answers %s\n%s",
                        stage.name, first, peak / 1024.0, (kStream - 1) / rest,
                        probeAfter == probeBefore ? "as before" : "DIFFERENTLY", logSummary(log).c_str());
            std::fflush(stdout);
        }
    }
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
        std::string onan = "your m";
        while (onan.size() < 100) onan += "\xc1\xb6";
        auto claim = [](std::size_t words) {
            std::string line = "claim ";
            for (std::size_t i = 0; i < words && line.size() + 3 <= cgp::maxTestedLine; ++i) line += "of ";
            return line + "moneys";
        };
        const Crafted crafted = manyRulesMessage();
        std::vector<HostileCase> spamAssassinCases = {
            {"3 lines of claim-of-400 (__LOTTO_WINNINGS, cut)", std::vector<std::string>(3, claim(400))},
            {"51 lines of claim-of-46 (__LOTTO_WINNINGS, Boost gives up)", std::vector<std::string>(51, claim(46))},
            {"50 look-alike lines (__YOUR_ONAN)", std::vector<std::string>(50, onan)},
            {"50 lines of claim-of to the tested length", std::vector<std::string>(50, claim(5000))},
            {"50 nested-lookahead lines (Nested)", std::vector<std::string>(50, std::string(110, 'a') + "c")},
            {"24 header and 51 body lines against many rules at once", crafted.body, crafted.headers},
        };
        // Rules of thousands of groups, each added alone to the rules.
        std::string define = "(?(DEFINE)";
        for (int k = 1; k < 60; ++k) define += "((?" + std::to_string(k + 1) + "))";
        define += "(Q)";
        for (int i = 0; i < 28000; ++i) define += "()";
        define += ")x(?1)";
        std::string row = "x";
        for (int i = 0; i < 8000; ++i) row += "()";
        for (int i = 0; i < 4000; ++i) row += "(?1)";
        row += "Q";
        struct RuleSet {
            const char* name;
            std::string extra;
            std::vector<HostileCase> cases;
        } ruleSets[] = {
            {"and Nested (FULL)", "  Nested  /" + std::string(nestedRule) + "/\n", spamAssassinCases},
            {"and a 56 KB rule of 28,000 groups in a chain of recursions (BODY)", "BODY\n  Chain /" + define + "/\n",
             {{"one line Q and 680 x", {"Q" + std::string(680, 'x')}}}},
            {"and a rule of 8,000 groups and 4,000 recursions (BODY)", "BODY\n  Row /" + row + "/\n",
             {{"one line of 10 x", {std::string(10, 'x')}}}},
        };
        for (const RuleSet& set : ruleSets) {
            FilterSettings rules;
            read(text + set.extra, rules);
            bench::Built built = build(rules);
            if (!built.prefilter) return 1;
            hostile(set.name, rules, built, set.cases);
        }
    }
    if (!same) std::printf("FAILED: the bounded search answered differently\n");
    return same ? 0 : 1;
}
