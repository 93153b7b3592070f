#include <algorithm>
#include <cstddef>
#include <ctime>
#include <utility>
#include <vector>

#include "directory/accounts.h"
#include "directory/domains.h"
#include "directory/internal/account_folders.h"
#include "directory/internal/directory_cache.h"
#include "directory/internal/folder_visits.h"
#include "directory/internal/folder_walk.h"
#include "foundation/log_line.h"

namespace cgp {

using namespace directory_internal;

namespace {

constexpr std::int64_t kCountLifetime = 86400;

// One count: the cache it keeps counts in, the time, and the folders it has entered.
struct CountWalk {
    DirectoryCache& cache;
    std::int64_t now;
    FolderVisits visits;
};

std::int64_t countFolder(CountWalk& walk, const std::string& folder, int depth, std::size_t& lowest);

// Counts a folder that the walk has not entered, at the given depth below the one asked
// about. Lowers lowest to the place of each folder left out below it because the walk had
// entered it already, and to 0 for a ".sub" folder left out for depth.
std::int64_t walkFolder(CountWalk& walk, const std::string& folder, const FolderKey* key, int depth,
                        std::size_t& lowest) {
    const std::size_t first = walk.visits.entered().size();
    const std::size_t place = first + 1;
    if (key != nullptr) walk.visits.enter(*key);
    std::int64_t count = 0;
    std::size_t lowestHere = static_cast<std::size_t>(-1);
    FolderWalk entries(folder);
    while (entries.next()) {
        std::string name = entries.name();
        if (endsWith(name, ".macnt") || endsWith(name, ".mbox") || endsWith(name, ".mdir")) {
            ++count;
        } else if (endsWith(name, ".sub")) {
            if (depth < kMaxSubFolderDepth)
                count += countFolder(walk, folder + "/" + name, depth + 1, lowestHere);
            else
                lowestHere = 0;
        }
    }
    // A count that left out a folder entered before this one is not what this folder
    // holds by itself, so it is kept only when this is the folder asked about.
    if (lowestHere >= place || depth == 0) {
        const std::vector<FolderKey>& entered = walk.visits.entered();
        std::vector<FolderKey> counted(entered.begin() + static_cast<std::ptrdiff_t>(first), entered.end());
        walk.cache.accountCounts.set(folder, AccountCount{walk.now + kCountLifetime, count, std::move(counted)});
    }
    lowest = std::min(lowest, lowestHere);
    return count;
}

// The count of a folder at the given depth below the one asked about: 0 for one that the
// walk has entered already, else its kept count when the walk has entered none of the
// folders that it counted, else a new count.
std::int64_t countFolder(CountWalk& walk, const std::string& folder, int depth, std::size_t& lowest) {
    FolderKey key;
    const bool known = FolderVisits::keyOf(folder, key);
    if (known) {
        if (std::size_t place = walk.visits.placeOf(key)) {
            lowest = std::min(lowest, place);
            return 0;
        }
    }
    if (const AccountCount* kept = walk.cache.accountCounts.find(folder)) {
        if (walk.now < kept->expiry) {
            bool fresh = true;
            for (const FolderKey& counted : kept->folders) fresh = fresh && walk.visits.placeOf(counted) == 0;
            if (fresh) {
                for (const FolderKey& counted : kept->folders) walk.visits.enter(counted);
                return kept->count;
            }
        } else {
            walk.cache.accountCounts.erase(folder);
        }
    }
    return walkFolder(walk, folder, known ? &key : nullptr, depth, lowest);
}

std::int64_t countTree(DirectoryCache& cache, const std::string& folder, std::int64_t now) {
    CountWalk walk{cache, now, FolderVisits()};
    std::size_t lowest = static_cast<std::size_t>(-1);
    return countFolder(walk, folder, 0, lowest);
}

// Adds the accounts, groups, forwarders and lists of one domain to the total.
void countDomain(DirectoryCache& cache, const std::string& domain, std::int64_t now, bool withGroups,
                 bool withForwarders, bool withLists, std::int64_t& total) {
    const std::string* folder = cache.domainPaths.find(domain);
    total += countTree(cache, folder == nullptr ? std::string() : *folder, now);
    if (withGroups)
        if (const TextMap* groups = cache.groups.find(domain)) total += static_cast<std::int64_t>(groups->size());
    if (tracing()) tmg::logline() << "(" << total << ") Counted Groups";
    if (withForwarders)
        if (const AddressTable* forwarders = cache.forwarders.find(domain))
            total += static_cast<std::int64_t>(forwarders->size());
    if (tracing()) tmg::logline() << "(" << total << ") Counted Forwarders";
    if (withLists)
        if (const ListNames* lists = cache.lists.find(domain))
            total += static_cast<std::int64_t>(lists->names.size());
    if (tracing()) tmg::logline() << "(" << total << ") Counted Lists";
}

}  // namespace

std::int64_t scanAccountDirectory(const std::string& folder, std::int64_t now) {
    tmg::MutexLock lock(&accountCacheMutex());
    return countTree(directoryCache(), folder, now);
}

std::int64_t countAccountsToFilter(const std::set<std::string>& accounts, const std::set<std::string>& domains,
                                   bool withGroups, bool withForwarders, bool withLists) {
    std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    tmg::MutexLock lock(&accountCacheMutex());
    std::int64_t total = static_cast<std::int64_t>(accounts.size());
    if (tracing()) tmg::logline() << total << " accounts in the Accounts To Filter list";
    DirectoryCache& cache = directoryCache();
    for (const std::string& domain : domains)
        countDomain(cache, domain, now, withGroups, withForwarders, withLists, total);
    return total;
}

std::int64_t countAllAccounts(bool withGroups, bool withForwarders, bool withLists) {
    std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    tmg::MutexLock lock(&accountCacheMutex());
    DirectoryCache& cache = directoryCache();
    std::int64_t total = 0;
    for (const std::string& domain : cache.allDomains)
        countDomain(cache, domain, now, withGroups, withForwarders, withLists, total);
    return total;
}

}  // namespace cgp
