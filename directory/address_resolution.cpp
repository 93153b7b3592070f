/*
 * Resolves addresses and domain names against the tables of the directory cache, each function
 * holding accountCacheMutex for its whole run. resolveAccount chains the others: it cuts the
 * detail and mailbox parts of the user, makes the domain real with realDomainName, follows
 * forwarders with resolveForwarder and applies one alias with resolveAlias; canonicalAddress wraps
 * it for a text address. These nested calls lock the same mutex again, which works because it is
 * recursive. domainForIp, isList, isGroup and isForwarder are single lookups in per-domain tables.
 */
#include <string_view>

#include "directory/accounts.h"
#include "directory/domains.h"
#include "directory/internal/directory_cache.h"
#include "foundation/log_line.h"

namespace cgp {

using namespace directory_internal;

namespace {

// Forwarders are followed for depths 0 to this one.
constexpr std::uint32_t kLastForwarderDepth = 10;

}  // namespace

std::string& realDomainName(std::string& domain) {
    tmg::MutexLock lock(&accountCacheMutex());
    if (tracing()) tmg::logline() << "Searching real domain name for " << domain;
    // The empty name becomes the main domain without a lookup.
    if (domain.empty()) {
        if (tracing()) tmg::logline() << "Empty string, defaulting to " << mainDomainName();
        domain = mainDomainName();
        return domain;
    }
    // realDomains maps each other name to its domain; a name not in it is returned unchanged.
    if (const std::string* real = directoryCache().realDomains.find(domain)) {
        if (tracing()) tmg::logline() << "Domain found: " << *real;
        domain = *real;
    } else if (tracing()) {
        tmg::logline() << "Domain not found";
    }
    return domain;
}

bool resolveAlias(AddressPair& address) {
    tmg::MutexLock lock(&accountCacheMutex());
    // Aliases are kept per domain, so the domain must already be real for an alias to be found.
    const AliasTable* aliases = directoryCache().accountAliases.find(address.second);
    if (aliases == nullptr) {
        if (tracing()) tmg::logline() << "Account not found in aliases list";
        return false;
    }
    const std::string* account = aliases->find(address.first);
    if (account == nullptr) {
        if (tracing()) tmg::logline() << "Domain found, account is not an alias: " << EMail(address);
        return false;
    }
    address.first = *account;
    if (tracing()) tmg::logline() << "Account found: " << EMail(address);
    return true;
}

bool resolveForwarder(AddressPair& address, std::uint32_t depth) {
    tmg::MutexLock lock(&accountCacheMutex());
    const AddressTable* forwarders = directoryCache().forwarders.find(address.second);
    if (forwarders == nullptr) {
        if (tracing()) tmg::logline() << "Account not found in forwarders list";
        return false;
    }
    const AddressPair* target = forwarders->find(address.first);
    if (target == nullptr) {
        if (tracing()) tmg::logline() << "Domain found, account is not an forwarder: " << EMail(address);
        return false;
    }
    // The target's user always replaces the address's user, but its domain only when it has one.
    address.first = target->first;
    if (!target->second.empty()) address.second = target->second;
    // The return value of the nested call is not used; the replacement already made is what makes
    // this call true. The call at depth 10 replaces once more and then writes the loop line
    // whether or not tracing is on.
    if (depth < kLastForwarderDepth)
        resolveForwarder(address, depth + 1);
    else
        tmg::logline() << "Forwarder loop found, skipping: " << EMail(address);
    if (tracing()) tmg::logline() << "Account found: " << EMail(address);
    return true;
}

AddressPair& resolveAccount(AddressPair& address) {
    tmg::MutexLock lock(&accountCacheMutex());
    if (tracing()) tmg::logline() << "Searching real account name for " << EMail(address);
    std::string& user = address.first;
    // The "+" cut comes first, so "box#bob+tag" becomes "box#bob" and then "bob".
    if (std::string::size_type plus = user.find('+'); plus != std::string::npos) {
        if (tracing()) tmg::logline() << "Removing account detail information (account+detail)";
        user.erase(plus);
    }
    if (std::string::size_type hash = user.find('#'); hash != std::string::npos) {
        if (tracing()) tmg::logline() << "Removing direct mailbox information (mailbox#account)";
        user.erase(0, hash + 1);
    }
    // The domain is made real before the forwarder lookup because both tables are keyed by domain
    // name; the alias is applied after forwarding, to the final address, which may be in another
    // domain.
    realDomainName(address.second);
    resolveForwarder(address, 0);
    resolveAlias(address);
    return address;
}

std::string canonicalAddress(const std::string& address) {
    AddressPair pair = splitAddress(address);
    resolveAccount(pair);
    // The text is rebuilt even when nothing was resolved.
    return pair.first + "@" + pair.second;
}

std::string& domainForIp(std::string& ip) {
    tmg::MutexLock lock(&accountCacheMutex());
    if (tracing()) tmg::logline() << "Trying to match IP " << ip << " with a domain name";
    DirectoryCache& cache = directoryCache();
    // The text must match a table key exactly; no form of the address is normalised first.
    if (const std::string* domain = cache.ipDomains.find(ip)) {
        ip = *domain;
        return ip;
    }
    tmg::logline() << "No explicitely defined entry found, fallback to " << cache.fallbackDomain;
    ip = cache.fallbackDomain;
    return ip;
}

bool isList(const AddressPair& address) {
    tmg::MutexLock lock(&accountCacheMutex());
    const ListNames* lists = directoryCache().lists.find(address.second);
    if (lists == nullptr) return false;
    const std::string_view user = address.first;
    // A user longer than the longest list name cannot be a whole list name, so that lookup is
    // skipped.
    if (user.size() <= lists->longest && lists->names.count(user) != 0) return true;
    // A list's name may hold "-" itself, so every cut at a "-" is a candidate, but none
    // longer than the longest name: so a long user part costs no more than a short one.
    const std::string_view head = user.substr(0, lists->longest + 1);
    // With "my-list" as the longest name (7 characters), user "my-list-subscribe" is cut to the
    // head "my-list-"; the dashes at 2 and 7 try "my" and then "my-list", which is found.
    for (std::size_t dash = head.find('-'); dash != std::string_view::npos; dash = head.find('-', dash + 1))
        if (lists->names.count(head.substr(0, dash)) != 0) return true;
    return false;
}

bool isGroup(const AddressPair& address) {
    tmg::MutexLock lock(&accountCacheMutex());
    const TextMap* groups = directoryCache().groups.find(address.second);
    return groups != nullptr && groups->count(address.first) != 0;
}

bool isForwarder(const AddressPair& address) {
    tmg::MutexLock lock(&accountCacheMutex());
    const AddressTable* forwarders = directoryCache().forwarders.find(address.second);
    return forwarders != nullptr && forwarders->contains(address.first);
}

}  // namespace cgp
