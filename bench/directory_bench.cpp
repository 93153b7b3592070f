// Address resolution over 200 domains of 200 aliases and 100 forwarders each, against the
// floor of two bare hash lookups per address (the domain, then the user) on tables of the
// same shape; and a second domain load with no file changed against the first.
// isList of a user part of 1.28 MB of "a-" against one of the same length without "-".
// The search for a missing account and the account count of a folder holding one account
// and two, then three ".sub" links to itself, against the same folder without links.
// An argument runs one part alone: resolve, lists, links2 or links3.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "directory/accounts.h"
#include "directory/domains.h"
#include "formats/string_hash_table.h"
#include "timing.h"

namespace {

const int kDomains = 200;
const int kAliases = 200;
const int kForwarderPairs = 50;  // 100 forwarders: f<k> to g<k> to an account
const int kRounds = 5;

std::string domainName(int d) { return "d" + std::to_string(d) + ".test"; }

void writeBase() {
    std::filesystem::create_directories("Settings");
    std::ofstream("Settings/Main.settings") << "{DomainName = main.test;}";
    for (int d = 0; d < kDomains; ++d) {
        std::string folder = "Domains/" + domainName(d) + "/Settings";
        std::filesystem::create_directories(folder);
        std::ofstream aliases(folder + "/aliases.data");
        aliases << "{";
        for (int a = 0; a < kAliases; ++a) aliases << "account" << a << " = (alias" << a << ");";
        aliases << "}";
        std::ofstream forwarders(folder + "/forwarders.data");
        forwarders << "{";
        for (int f = 0; f < kForwarderPairs; ++f)
            forwarders << "f" << f << " = \"g" << f << "@" << domainName(d) << "\"; g" << f << " = \"account" << f
                       << "@" << domainName(d) << "\";";
        forwarders << "}";
    }
    std::filesystem::create_directories("Domains/" + domainName(0) + "/LISTS");
    std::ofstream("Domains/" + domainName(0) + "/LISTS/news.list");
}

// Alias hits, two-step forwarders and misses, in equal parts.
std::vector<std::string> addresses() {
    std::vector<std::string> list;
    for (int d = 0; d < kDomains; ++d)
        for (int i = 0; i < 30; ++i) {
            std::string domain = "@" + domainName((d * 7 + i) % kDomains);
            list.push_back("alias" + std::to_string((i * 13) % kAliases) + domain);
            list.push_back("f" + std::to_string(i % kForwarderPairs) + domain);
            list.push_back("nobody" + std::to_string(i) + domain);
        }
    return list;
}

// A time in the unit that suits it.
std::string shown(double seconds) {
    char text[32];
    if (seconds < 1e-6)
        std::snprintf(text, sizeof text, "%.0f ns", seconds * 1e9);
    else if (seconds < 1e-3)
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    else if (seconds < 1)
        std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

// Each time is the best of this many runs.
constexpr int kRuns = 3;

void resolve() {
    double firstLoad = secondsFor([] { cgp::loadDomainList(""); });
    double secondLoad = secondsFor([] { cgp::loadDomainList(""); });

    std::vector<std::string> list = addresses();
    std::vector<cgp::AddressPair> pairs;
    for (const std::string& address : list) pairs.push_back(cgp::splitAddress(address));

    // The floor: the same tables as bare hash tables, two lookups per address.
    cgp::StringHashTable<cgp::StringHashTable<std::string>> bare;
    for (int d = 0; d < kDomains; ++d) {
        cgp::StringHashTable<std::string>& users = bare[domainName(d)];
        for (int a = 0; a < kAliases; ++a) users.set("alias" + std::to_string(a), "account" + std::to_string(a));
        for (int f = 0; f < kForwarderPairs; ++f) users.set("f" + std::to_string(f), "g" + std::to_string(f));
    }
    std::size_t found = 0;
    double bareTime = secondsFor([&] {
        for (int r = 0; r < kRounds; ++r)
            for (const cgp::AddressPair& pair : pairs)
                if (const auto* users = bare.find(pair.second))
                    if (users->find(pair.first) != nullptr) ++found;
    });
    std::size_t resolved = 0;
    double resolveTime = secondsFor([&] {
        for (int r = 0; r < kRounds; ++r)
            for (const std::string& address : list) resolved += cgp::canonicalAddress(address).size();
    });

    double lookups = static_cast<double>(list.size()) * kRounds;
    std::printf("canonicalAddress: %.0f lookups/s; bare find pairs: %.0f lookups/s; ratio %.1fx slower (%zu, %zu)\n",
                lookups / resolveTime, lookups / bareTime, resolveTime / bareTime, found, resolved);
    std::printf("loadDomainList: first %.1f ms, second (files unchanged) %.1f ms, ratio %.2f\n", firstLoad * 1e3,
                secondLoad * 1e3, secondLoad / firstLoad);
}

void lists() {
    cgp::loadDomainList("");
    std::string dashes;
    for (int i = 0; i < 640 * 1024; ++i) dashes += "a-";
    const cgp::AddressPair withDashes(dashes, domainName(0));
    const cgp::AddressPair without(std::string(dashes.size(), 'a'), domainName(0));
    bool answers = false;
    double plain = bestSecondsFor([&] { answers = answers || cgp::isList(without); }, kRuns);
    double dashed = bestSecondsFor([&] { answers = answers || cgp::isList(withDashes); }, kRuns);
    std::printf("isList of 1.28 MB: \"a-\" repeated %s, no \"-\" %s, ratio %.1f (%s)\n", shown(dashed).c_str(),
                shown(plain).c_str(), dashed / plain, answers ? "a list" : "no list");
}

// The folder name with one account and the given number of ".sub" links to itself.
std::string linkedFolder(int links) {
    std::string folder = "Linked" + std::to_string(links);
    std::filesystem::create_directories(folder + "/x.macnt");
    for (int i = 0; i < links; ++i)
        std::filesystem::create_directory_symlink(".", folder + "/" + std::string(1, static_cast<char>('a' + i)) + ".sub");
    return folder;
}

void links(int count) {
    const std::string plain = linkedFolder(0);
    const std::string linked = linkedFolder(count);
    std::string out;
    // A new day for each count, so that none is answered from the kept counts.
    static std::int64_t day = 0;
    auto scan = [&](const std::string& folder, std::int64_t& accounts) {
        return bestSecondsFor([&] { accounts = cgp::scanAccountDirectory(folder, (++day) * 86400); }, kRuns);
    };
    double findPlain = bestSecondsFor([&] { cgp::findAccountPath(plain, "missing", out); }, kRuns);
    std::printf("%d links: findAccountPath of a missing account without links %s\n", count, shown(findPlain).c_str());
    std::fflush(stdout);
    double findLinked = bestSecondsFor([&] { cgp::findAccountPath(linked, "missing", out); }, kRuns);
    std::printf("%d links: findAccountPath of a missing account %s, ratio %.1f\n", count, shown(findLinked).c_str(),
                findLinked / findPlain);
    std::fflush(stdout);
    std::int64_t plainAccounts = 0, linkedAccounts = 0;
    double scanPlain = scan(plain, plainAccounts);
    double scanLinked = scan(linked, linkedAccounts);
    std::printf("%d links: scanAccountDirectory %lld accounts in %s; without links %lld in %s, ratio %.1f\n", count,
                static_cast<long long>(linkedAccounts), shown(scanLinked).c_str(), static_cast<long long>(plainAccounts),
                shown(scanPlain).c_str(), scanLinked / scanPlain);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    std::string pattern = (std::filesystem::temp_directory_path() / "directory-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    std::filesystem::current_path(pattern);
    writeBase();
    if (only.empty() || only == "resolve") resolve();
    if (only.empty() || only == "lists") lists();
    if (only.empty() || only == "links2") links(2);
    if (only.empty() || only == "links3") links(3);
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(pattern);
    return 0;
}
